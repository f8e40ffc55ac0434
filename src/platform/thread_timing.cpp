#include "platform/thread_timing.h"

#include <sys/prctl.h>

#include <algorithm>

namespace ririr {

bool SetThreadTimerSlack(std::chrono::nanoseconds slack) {
  // 0 would restore the process default rather than mean "no slack".
  const auto value = static_cast<unsigned long>(std::max<std::chrono::nanoseconds::rep>(slack.count(), 1));
  return prctl(PR_SET_TIMERSLACK, value, 0, 0, 0) == 0;
}

}  // namespace ririr
