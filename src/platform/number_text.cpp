#include "platform/number_text.h"

#include <algorithm>

namespace ririr {

int64_t ParseLeadingInteger(std::string_view text, int64_t largest) {
  largest = std::max<int64_t>(largest, 0);
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), largest);
  }
  return negative ? -value : value;
}

}  // namespace ririr
