// Numbered control names ("key_12", "DPI_slider_2", "color_option_0"): the
// main window routes their notifications by prefix and index.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ririr {

struct IndexedName {
  std::string prefix;  // up to and including the last "_"
  int index = 0;
  bool operator==(const IndexedName&) const = default;
};

// Splits a name at its last "_" into the prefix (with the "_") and the
// decimal number after it. Nothing when the name has no "_", or when what
// follows the last "_" is not a decimal number ("key_" alone, "key_a1"),
// so that such names are never taken for index 0.
std::optional<IndexedName> SplitIndexedName(std::string_view name);

}  // namespace ririr
