#include "profile/indexed_name.h"

#include <gtest/gtest.h>

namespace ririr {
namespace {

TEST(SplitIndexedName, SplitsAtTheLastUnderscore) {
  struct Case {
    const char* name;
    std::optional<IndexedName> expected;
  };
  const Case cases[] = {
      {"key_12", IndexedName{"key_", 12}},
      {"DPI_slider_2", IndexedName{"DPI_slider_", 2}},
      {"DPI_color_option_2", IndexedName{"DPI_color_option_", 2}},
      {"color_option_0", IndexedName{"color_option_", 0}},
      {"_7", IndexedName{"_", 7}},
      {"closebtn", std::nullopt},
      {"key_", std::nullopt},              // nothing after the "_"
      {"key_a1", std::nullopt},            // not a number
      {"bullet_x_eidt", std::nullopt},     // a word, not an index
      {"key_-3", std::nullopt},
      {"key_99999999999", std::nullopt},   // too long to be an index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitIndexedName(c.name), c.expected);
  }
}

TEST(SplitIndexedName, PrefixMatchIsExact) {
  // "DPI_color_option_2" must not be routed as "color_option_" 2.
  const auto split = SplitIndexedName("DPI_color_option_2");
  ASSERT_TRUE(split.has_value());
  EXPECT_NE(split->prefix, "color_option_");
}

}  // namespace
}  // namespace ririr
