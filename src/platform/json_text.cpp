#include "platform/json_text.h"

#include <exception>
#include <memory>
#include <utility>

namespace ririr {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::unique_ptr<Json::CharReader> NewReader() {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  builder["allowTrailingCommas"] = false;
  // ParseJson skips one byte order mark itself; the reader skips none.
  builder["skipBom"] = false;
  // The reader counts the value it reads plus every container around it
  // and throws past the limit: a value at level kJsonNestingLimit is the
  // deepest that passes.
  builder["stackLimit"] = kJsonNestingLimit + 1;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

}  // namespace

JsonParseResult ParseJson(std::string_view text, Json::Value& out, std::string* error) {
  out = Json::Value();
  if (error != nullptr) error->clear();
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  if (text.size() > kJsonTextLimit) {
    if (error != nullptr) *error = "the text is larger than " + std::to_string(kJsonTextLimit) + " bytes";
    return JsonParseResult::kTooLarge;
  }
  try {
    const std::unique_ptr<Json::CharReader> reader = NewReader();
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
      if (error != nullptr) *error = errors.empty() ? std::string("not JSON") : std::move(errors);
      return JsonParseResult::kMalformed;
    }
    out = std::move(parsed);
    return JsonParseResult::kOk;
  } catch (const std::exception& e) {
    // The reader throws when the nesting passes its stack limit (and
    // std::bad_alloc when memory runs out).
    out = Json::Value();
    if (std::string_view(e.what()).find("stackLimit") != std::string_view::npos) {
      if (error != nullptr) *error = "nested deeper than " + std::to_string(kJsonNestingLimit) + " levels";
      return JsonParseResult::kTooDeep;
    }
    if (error != nullptr) *error = e.what();
    return JsonParseResult::kMalformed;
  } catch (...) {
    out = Json::Value();
    if (error != nullptr) *error = "the JSON reader failed";
    return JsonParseResult::kMalformed;
  }
}

const char* Describe(JsonParseResult result) {
  switch (result) {
    case JsonParseResult::kOk:
      return "ok";
    case JsonParseResult::kTooLarge:
      return "too large";
    case JsonParseResult::kTooDeep:
      return "nested too deeply";
    case JsonParseResult::kMalformed:
      return "not JSON";
  }
  return "unknown";
}

}  // namespace ririr
