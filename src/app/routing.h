// The main window's dispatch tables: which notification of which control
// goes to which part of the program. Names compare without regard to case;
// an entry marked `numbered` matches the prefix of a name that ends in "_"
// and a number (see SplitIndexedName).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ririr {

// Where a notification goes.
enum class RouteTarget {
  kWindow,        // handled by the main window itself
  kDeviceList,    // the device selector (CDeviceManager)
  kDevice,        // the selected device's page
  kProfilePanel,  // profile list and management
  kKeyPanel,      // key assignment
  kMacroPanel,    // macro editor and recording
  kLightPanel,    // lighting panel
  kMusicLight,    // music-reactive lighting
  kShootPanel,    // recoil tables
  kAudioPanel,    // headset equaliser, microphone, voice effects
  kNoAction,      // looked up, deliberately without effect
};

struct Route {
  RouteTarget target;
  const char* owner;  // the part that owns the control, for the log
};

// The route of a notification type from a control name; nothing when the
// pair is not in the tables.
std::optional<Route> FindRoute(std::string_view type, std::string_view name);

// The name of a target, for the log.
const char* RouteTargetName(RouteTarget target);

}  // namespace ririr
