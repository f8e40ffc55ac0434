#include "platform/problem_report.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/debug_log.h"

namespace ririr {

void ReportProblem(std::string_view text) {
  const std::string line(text);
  std::fprintf(stderr, "ririr-ezudoror: %s\n", line.c_str());
  std::fflush(stderr);
  if (isatty(STDERR_FILENO) == 0) {
    openlog("ririr-ezudoror", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "%s", line.c_str());
    closelog();
  }
  DebugLog(line);
}

}  // namespace ririr
