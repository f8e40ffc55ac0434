/*
 * Checks ParseJson, which accepts JSON with comments and one leading byte order mark and reports
 * results other than kOk for text over kJsonTextLimit, nesting beyond kJsonNestingLimit or
 * malformed input, without throwing. On failure the value is set to null and the error text is
 * filled; on success the error text is emptied, and Describe gives each result a different text.
 */
#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ririr {
namespace {

// `levels` arrays around `inner`.
std::string Nested(int levels, const std::string& inner) {
  return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

struct ParseCase {
  const char* name;
  std::string text;
  JsonParseResult result;
};

TEST(ParseJson, AcceptsOurJsonAndRefusesTheRestWithoutThrowing) {
  const ParseCase cases[] = {
      {"object with comments", "// settings\n{ \"a\" : 1, /* b */ \"b\" : [true] }\n", JsonParseResult::kOk},
      {"byte order mark", "\xEF\xBB\xBF{\"a\":2}", JsonParseResult::kOk},
      {"scalar at the nesting limit", Nested(kJsonNestingLimit, "1"), JsonParseResult::kOk},
      {"scalar past the nesting limit", Nested(kJsonNestingLimit + 1, "1"), JsonParseResult::kTooDeep},
      {"1200 open brackets", std::string(1200, '['), JsonParseResult::kTooDeep},
      {"100000 open braces", std::string(100000, '{'), JsonParseResult::kMalformed},
      {"deep objects", [] {
         std::string text;
         for (int i = 0; i < 5000; ++i) text += "{\"a\":";
         return text + "1" + std::string(5000, '}');
       }(), JsonParseResult::kTooDeep},
      {"empty", "", JsonParseResult::kMalformed},
      {"cut short", "{\"Device\":[{\"KeyList\":[", JsonParseResult::kMalformed},
      {"trailing comma", "[1,]", JsonParseResult::kMalformed},
      {"not JSON", "not json at all", JsonParseResult::kMalformed},
      {"a second byte order mark", "\xEF\xBB\xBF\xEF\xBB\xBF{}", JsonParseResult::kMalformed},
      {"over the size limit", "[" + std::string(kJsonTextLimit, ' ') + "]", JsonParseResult::kTooLarge},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The value starts at 42 and the error at "old" so the checks show that both are reset,
    // whichever the result.
    Json::Value value(42);
    std::string error = "old";
    JsonParseResult result = JsonParseResult::kOk;
    EXPECT_NO_THROW(result = ParseJson(c.text, value, &error));
    EXPECT_EQ(result, c.result) << Describe(result) << ": " << error;
    EXPECT_EQ(value.isNull(), c.result != JsonParseResult::kOk);
    EXPECT_EQ(error.empty(), c.result == JsonParseResult::kOk) << error;
  }
}

TEST(ParseJson, KeepsTheValuesOfTheText) {
  Json::Value value;
  ASSERT_EQ(ParseJson("\xEF\xBB\xBF/* c */ {\"a\": [1, \"two\", null], \"b\": {\"c\": -3.5}}", value),
            JsonParseResult::kOk);
  EXPECT_EQ(value["a"][1].asString(), "two");
  EXPECT_TRUE(value["a"][2].isNull());
  EXPECT_EQ(value["b"]["c"].asDouble(), -3.5);

  ASSERT_EQ(ParseJson(Nested(kJsonNestingLimit, "7"), value), JsonParseResult::kOk);
  const Json::Value* inner = &value;
  // Following the first element kJsonNestingLimit times reaches the innermost scalar, proving that
  // every level of nesting was kept.
  for (int i = 0; i < kJsonNestingLimit; ++i) inner = &(*inner)[0];
  EXPECT_EQ(inner->asInt(), 7);
}

TEST(ParseJson, EachResultHasItsOwnText) {
  const JsonParseResult results[] = {JsonParseResult::kOk, JsonParseResult::kTooLarge, JsonParseResult::kTooDeep,
                                     JsonParseResult::kMalformed};
  for (const JsonParseResult a : results) {
    for (const JsonParseResult b : results) {
      if (a != b) {
        EXPECT_STRNE(Describe(a), Describe(b));
      }
    }
  }
}

}  // namespace
}  // namespace ririr
