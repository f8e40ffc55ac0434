// Problems the user must hear of even with the debug log off: said on
// standard error and, when standard error is no terminal (a start from the
// desktop or the session), also to the system log (the journal), where
// nobody would otherwise find it.
#pragma once

#include <string_view>

namespace ririr {

// Writes "ririr-ezudoror: TEXT" to standard error (and the system log, as
// above) and to the debug log.
void ReportProblem(std::string_view text);

}  // namespace ririr
