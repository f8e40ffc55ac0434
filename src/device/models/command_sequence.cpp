#include "device/models/command_sequence.h"

namespace ririr {

bool PassesOnlineCheck(CDeviceChannel& channel) { return !channel.Wireless() || channel.IsOnline(); }

int RunCommandSequence(CDeviceChannel& channel, std::initializer_list<CommandStep> steps) {
  if (!channel.Opened()) return kResultNoResponse;
  // The whole sequence holds the channel's command lock, so that nothing
  // else on the wire splits it.
  std::lock_guard<std::recursive_mutex> sequence(channel.CommandLock());
  if (!PassesOnlineCheck(channel)) return kResultNoResponse;
  const int begun = channel.CmdBegin();
  if (begun != kResultSuccess) {
    channel.CmdEnd();
    return begun;
  }
  int result = kResultSuccess;
  for (const CommandStep& step : steps) {
    result = PassesOnlineCheck(channel) ? step(channel) : kResultNoResponse;
    if (result != kResultSuccess) break;
  }
  if (result != kResultSuccess) {
    // Closed even after a failure; its own result no longer matters.
    channel.CmdEnd();
    return result;
  }
  if (!PassesOnlineCheck(channel)) {
    // Closed all the same: the check may fail on a receiver that lost the
    // device for a moment only.
    channel.CmdEnd();
    return kResultNoResponse;
  }
  return channel.CmdEnd();
}

}  // namespace ririr
