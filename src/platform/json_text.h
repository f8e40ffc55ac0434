// The one place where JSON text becomes a Json::Value. Every JSON document
// the program reads (the settings store, the language list, profiles and the
// other data files) is parsed here, so all of them follow the same rules:
// a leading UTF-8 byte order mark is skipped, comments are allowed, trailing
// commas are not, text over a size limit is refused, and so is nesting
// deeper than a limit, which keeps the parser's recursion small whatever a
// file holds. No exception ever leaves ParseJson.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ririr {

// The most text ParseJson accepts (after the byte order mark): the limit of
// the largest kind of JSON file the program reads.
inline constexpr size_t kJsonTextLimit = 64 * 1024 * 1024;

// The deepest a value may sit: a value inside N arrays or objects is at
// level N, the top value at level 0. Our deepest files (profiles) use fewer
// than ten levels.
inline constexpr int kJsonNestingLimit = 256;

enum class JsonParseResult {
  kOk,         // the text parsed; the value is in `out`
  kTooLarge,   // the text is longer than kJsonTextLimit; not parsed
  kTooDeep,    // a value sits deeper than kJsonNestingLimit
  kMalformed,  // the text is not JSON (or the parser failed in another way)
};

// Parses `text` into `out`. On every result but kOk `out` is null and
// `error` (when given) says what went wrong, in words for a log line.
JsonParseResult ParseJson(std::string_view text, Json::Value& out, std::string* error = nullptr);

// A short lower-case description of the result for log lines.
const char* Describe(JsonParseResult result);

}  // namespace ririr
