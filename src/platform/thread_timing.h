// How precisely the calling thread's timed waits end.
#pragma once

#include <chrono>

namespace ririr {

// Sets how late the kernel may end the calling thread's timed waits (its
// timer slack; 50 µs by default) so that it can merge their wake-ups with
// others. A thread that paces reports on a link lowers it: every late
// wake-up adds to the time of each report. True on success.
bool SetThreadTimerSlack(std::chrono::nanoseconds slack);

}  // namespace ririr
