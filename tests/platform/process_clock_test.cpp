/*
 * Checks ProcessStartTicks, which takes one line of a process stat record and yields the start
 * time (field 22) as a tick count, or nothing when the line cannot give one, and
 * MillisecondsSinceProcessStart for the running test process. The name field may hold spaces and
 * parentheses, so the cases expect counting to start after the last ")" in the line. A missing
 * parenthesis, a line cut short, and a start time that is non-numeric, negative or beyond 64 bits
 * all give nothing.
 */
#include "platform/process_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ririr {
namespace {

// Fields 3 to 21 of a stat line, then the start time (field 22) and the
// fields after it.
std::string FieldsAfterName(const std::string& startTime) {
  // Only the start time passed in differs between cases; the fields around it stay the same.
  return "S 1 1234 1234 0 -1 4194560 5730 0 0 0 12 3 0 0 20 0 4 0 " + startTime +
         " 245760000 10000 18446744073709551615 1 1 0 0 0 0 0 4096 16387 0 0 0 17 1 0 0 0 0 0\n";
}

struct StatCase {
  const char* name;
  std::string line;
  std::optional<uint64_t> ticks;
};

TEST(ProcessClock, StartTicksComeFromField22AfterTheLastParenthesis) {
  // Stops at field 21, so appending " 55" gives a line whose last field is the start time.
  const std::string cutAtField21 = "9 (n) S 1 1234 1234 0 -1 4194560 5730 0 0 0 12 3 0 0 20 0 4 0";
  // "18446744073709551615" is UINT64_MAX and must parse, while one more must give nullopt rather
  // than wrap around.
  const StatCase cases[] = {
      {"plain name", "4242 (ririr-ezudoror) " + FieldsAfterName("987654"), 987654},
      {"name with spaces and parentheses", "4242 (a) b ) (c d) " + FieldsAfterName("31337"), 31337},
      {"name that ends in \") \"", "4242 (x) ) " + FieldsAfterName("7"), 7},
      {"empty name", "1 () " + FieldsAfterName("0"), 0},
      {"largest tick count", "9 (n) " + FieldsAfterName("18446744073709551615"), UINT64_MAX},
      {"start time ends the line", cutAtField21 + " 55", 55},
      {"line cut before field 22", cutAtField21, std::nullopt},
      {"line cut right after the name", "9 (n)", std::nullopt},
      {"no parenthesis", "9 n " + FieldsAfterName("55"), std::nullopt},
      {"start time not a number", "9 (n) " + FieldsAfterName("12x"), std::nullopt},
      {"negative start time", "9 (n) " + FieldsAfterName("-5"), std::nullopt},
      {"start time too large", "9 (n) " + FieldsAfterName("18446744073709551616"), std::nullopt},
      {"empty line", "", std::nullopt},
  };
  for (const StatCase& c : cases) {
    // Tags any failure inside the loop with the case name, since all cases share one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcessStartTicks(c.line), c.ticks);
  }
}

TEST(ProcessClock, ThisProcessStartedAMomentAgo) {
  const long long elapsed = MillisecondsSinceProcessStart();
  // elapsed is signed, so a clock read backwards would show here as a negative value.
  EXPECT_GE(elapsed, 0);
  // The test program has run for seconds at most; the bound is generous for
  // slow sanitizer builds.
  EXPECT_LT(elapsed, 10LL * 60 * 1000);
}

}  // namespace
}  // namespace ririr
