/*
 * Checks how one macro event moves between a JSON object as stored in files, the in-memory
 * MacroEvent and the four bytes sent to the device. EventToDevice packs the delay little-endian
 * into the first two bytes, clamped at 65535. It puts the type, with bit 7 set for a press, into
 * the third byte and the button into the fourth. Delays are read from decimal text or JSON
 * integers, and EventToJson writes them back as text, so a written object reads back as the same
 * event.
 */
#include "macro/macro_event.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "profile/json_file.h"

namespace ririr::macro {
namespace {

using Bytes = std::array<uint8_t, 4>;

// A parse failure is reported with its text, but the test goes on with whatever value the parser
// left.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJsonText(text, value)) << text;
  return value;
}

// Worked example for the first case: delay 300 is 0x012C, giving 0x2C then 0x01. Type 10 with
// "down" is 0x0A | 0x80 = 0x8A, and button 4 stays 0x04.
TEST(EventToDevice, KeyAndMoveEventsFromFileObjects) {
  struct Case {
    const char* json;
    Bytes bytes;
  };
  const Case cases[] = {
      {R"({"Type":10,"Button":4,"Action":"down","Delay":"300"})", {0x2C, 0x01, 0x8A, 0x04}},
      {R"({"Type":10,"Button":4,"Action":"up","Delay":"300"})", {0x2C, 0x01, 0x0A, 0x04}},
      // A mouse move 20 counts to the left.
      {R"({"Type":4,"Button":20,"Action":"down","Delay":"50"})", {0x32, 0x00, 0x84, 0x14}},
      // Anything but exactly "down" leaves bit 7 clear.
      {R"({"Type":1,"Button":1,"Action":"Down","Delay":"0"})", {0x00, 0x00, 0x01, 0x01}},
      {R"({"Type":1,"Button":1,"Action":1,"Delay":"0"})", {0x00, 0x00, 0x01, 0x01}},
      // Type and button are taken modulo 256.
      {R"({"Type":266,"Button":513,"Action":"up","Delay":"1"})", {0x01, 0x00, 0x0A, 0x01}},
      {R"({"Type":4294967306,"Button":-1,"Action":"up","Delay":"1"})", {0x01, 0x00, 0x0A, 0xFF}},
      // The largest delay the device holds, and one above it: clamped, not
      // cut to its low 16 bits (70000 would become 0x1170, 4.5 s).
      {R"({"Type":9,"Button":2,"Action":"down","Delay":"65535"})", {0xFF, 0xFF, 0x89, 0x02}},
      {R"({"Type":9,"Button":2,"Action":"down","Delay":"70000"})", {0xFF, 0xFF, 0x89, 0x02}},
      {R"({"Type":9,"Button":2,"Action":"down","Delay":"99999999999999999999"})", {0xFF, 0xFF, 0x89, 0x02}},
      // A recording in progress holds the integer 0.
      {R"({"Type":10,"Button":30,"Action":"down","Delay":0})", {0x00, 0x00, 0x8A, 0x1E}},
      {R"({"Type":10,"Button":30,"Action":"down","Delay":258})", {0x02, 0x01, 0x8A, 0x1E}},
      // Members of the wrong type read as 0; so does a value that is not an object.
      {R"({"Type":"10","Button":[4],"Action":"down","Delay":{"a":1}})", {0x00, 0x00, 0x80, 0x00}},
      {R"({})", {0x00, 0x00, 0x00, 0x00}},
      {R"([10,4,"down","300"])", {0x00, 0x00, 0x00, 0x00}},
      {R"("down")", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(EventToDevice(Parse(c.json)), c.bytes);
  }
}

// Leading spaces and a plus sign are skipped and reading stops at the first non-digit. A minus
// sign gives 0, and values past 32 bits saturate at 4294967295 instead of wrapping.
TEST(ParseDelayText, LeadingDigitsOrZero) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  const Case cases[] = {
      {"50", 50},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"  42", 42},
      {"+7", 7},
      {"-5", 0},
      {"3.9", 3},
      {"0050", 50},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},
      {"123456789012345678901234567890", 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDelayText(c.text), c.value);
  }
}

// The event keeps a 32-bit delay, so "70000" stays 70000 here. Negative, fractional, boolean or
// null values read as 0, and a number above 32 bits saturates.
TEST(EventFromJson, ReadsDelaysOfEitherForm) {
  struct Case {
    const char* delay;
    uint32_t value;
  };
  const Case cases[] = {
      {R"("300")", 300},     {R"("70000")", 70000}, {R"("x")", 0},  {"0", 0},
      {"300", 300},          {"-300", 0},           {"2.5", 0},     {"true", 0},
      {"18446744073709551615", 4294967295u},       {"null", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    // Each case is spliced in as raw JSON, so a quoted case is a string delay and an unquoted one
    // a number.
    const MacroEvent event = EventFromJson(Parse(std::string(R"({"Type":10,"Delay":)") + c.delay + "}"));
    EXPECT_EQ(event.delay, c.value);
  }
}

TEST(EventToJson, WritesTheDelayAsDecimalTextAndReadsBackTheSameEvent) {
  const MacroEvent events[] = {
      {kEventKey, 4, true, 300},
      {kEventMouseMoveY, 20, false, 0},
      {kEventModifierKey, 0x02, true, 70000},
  };
  for (const MacroEvent& event : events) {
    const Json::Value object = EventToJson(event);
    ASSERT_TRUE(object["Delay"].isString());
    EXPECT_EQ(object["Delay"].asString(), std::to_string(event.delay));
    EXPECT_EQ(object["Action"].asString(), event.down ? "down" : "up");
    EXPECT_EQ(object["Type"].asInt(), event.type);
    EXPECT_EQ(object["Button"].asInt(), event.button);
    // The delay is clamped only when packed, so the device bytes agree whether they are packed
    // from the object or from the event.
    EXPECT_EQ(EventFromJson(object), event);
    EXPECT_EQ(EventToDevice(object), EventToDevice(event));
  }
}

}  // namespace
}  // namespace ririr::macro
