// The main window's background and how the user's choice of it is kept.
//
// A choice travels from the skin frame to the main window as a
// SkinChangedParam through the process-wide SkinObserver; the main window is
// a SkinReceiver. The choice is kept in "main.ini" in the user data folder,
// section "SKINIMAGE":
//
//   FLAGS=0   the default image ("common/background.png"), IMAGE names it
//   FLAGS=1   an image: IMAGE is a skin image or the full path of the user's file
//   FLAGS=2   a plain colour: COLOR is "#AARRGGBB"
//
// Keys other than these are left as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/observer.h"

namespace ririr {

struct SkinChangedParam {
  bool bColor = false;    // true: a plain colour, false: an image
  uint32_t bkcolor = 0;   // the colour (ARGB) when bColor
  std::string bgimage;    // a skin image or a file path when !bColor
  bool operator==(const SkinChangedParam&) const = default;
};

using SkinObserver = ObserverImpl<int, SkinChangedParam>;
using SkinReceiver = ReceiverImpl<int, SkinChangedParam>;

inline constexpr const char* kDefaultSkinImage = "common/background.png";
inline constexpr const char* kSkinChoiceFileName = "main.ini";
inline constexpr const char* kSkinChoiceSection = "SKINIMAGE";
inline constexpr const char* kSkinFlagsKey = "FLAGS";
inline constexpr const char* kSkinImageKey = "IMAGE";
inline constexpr const char* kSkinColorKey = "COLOR";

enum class SkinFlags : int { kDefault = 0, kImage = 1, kColor = 2 };

// "main.ini" in the user data folder.
std::string SkinChoiceFile();

// The default background.
SkinChangedParam DefaultSkin();

// Records FLAGS 1 and the image, or FLAGS 0 and the default image. False
// when the file could not be written (see WriteIniValues).
bool RecordSkinImage(const std::string& file, std::string_view image);
bool RecordDefaultSkin(const std::string& file);
// Records FLAGS 2 and the colour.
bool RecordSkinColor(const std::string& file, uint32_t argb);

// The recorded choice; nothing when the file is missing or unreadable, or
// records no choice this program understands (an unknown FLAGS, FLAGS 1
// without an image, FLAGS 2 without a colour).
std::optional<SkinChangedParam> ReadSkinChoice(const std::string& file);

// "#AARRGGBB" in upper case, and back: "#AARRGGBB" or "#RRGGBB" (opaque),
// hexadecimal digits of either case.
std::string FormatArgbColor(uint32_t argb);
std::optional<uint32_t> ParseArgbColor(std::string_view text);

}  // namespace ririr
