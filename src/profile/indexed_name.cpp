/*
 * Splits a numbered control name into its prefix and index.
 */
#include "profile/indexed_name.h"

#include <charconv>

namespace ririr {

std::optional<IndexedName> SplitIndexedName(std::string_view name) {
  const size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(underscore + 1);
  // At most nine digits, so the value (999999999 at most) always fits in an int and from_chars
  // cannot overflow; "DPI_slider_2" gives "DPI_slider_" and 2.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int index = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), index);
  return IndexedName{std::string(name.substr(0, underscore + 1)), index};
}

}  // namespace ririr
