// The leading integer of a text, as edits and files give numbers.
#include <gtest/gtest.h>

#include "platform/number_text.h"

namespace ririr {
namespace {

TEST(NumberText, TakesTheLeadingIntegerAndLimitsIt) {
  struct Case {
    const char* text;
    int64_t largest;
    int64_t expected;
  };
  // Leading spaces, tabs, CR, LF and a plus sign are skipped, but a blank after '-' gives 0. The
  // limit caps both signs, so -70000 becomes -65535, and an overflowing text gives the largest
  // value. A negative largest gives 0.
  for (const Case& c : {Case{"300", 1000, 300}, Case{"0050", 1000, 50}, Case{"12ab", 1000, 12}, Case{"", 1000, 0},
                        Case{"abc", 1000, 0}, Case{"  7", 1000, 7}, Case{"\n\r 9", 1000, 9}, Case{"\t+7", 1000, 7}, Case{"-5", 1000, -5},
                        Case{"- 5", 1000, 0}, Case{"70000", 65535, 65535}, Case{"-70000", 65535, -65535},
                        Case{"99999999999999999999999999", 1000000, 1000000}, Case{"5", -3, 0}}) {
    EXPECT_EQ(ParseLeadingInteger(c.text, c.largest), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace ririr
