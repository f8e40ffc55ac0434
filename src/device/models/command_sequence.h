// A write to a product as one sequence: Begin, the steps, End. Through the
// receiver each command waits for a passed online check. The sequence stops
// at the first command (or check) that fails, but a Begin that went out is
// always closed with one End (sent without a check of its own when something
// failed), so the product never stays in the middle of a write. The result
// is the first failure (0 for a failed online check), or End's own result
// when everything before it succeeded.
#pragma once

#include <functional>
#include <initializer_list>

#include "device/device_channel.h"

namespace ririr {

// One step: a command on the channel, returning its result code.
using CommandStep = std::function<int(CDeviceChannel&)>;

int RunCommandSequence(CDeviceChannel& channel, std::initializer_list<CommandStep> steps);

// The receiver's online check before a command: passes at once by cable.
bool PassesOnlineCheck(CDeviceChannel& channel);

}  // namespace ririr
