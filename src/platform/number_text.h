// Numbers typed into edits or stored as text in files: the leading decimal
// integer of a text, read as the C library's atoi reads it but without its
// undefined overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace ririr {

// Skips leading white space (space, tab, line breaks), takes one optional sign, then the
// decimal digits up to the first other character. No digits give 0. The
// result is limited to -largest … largest (largest >= 0), so a long run of
// digits never overflows.
int64_t ParseLeadingInteger(std::string_view text, int64_t largest);

}  // namespace ririr
