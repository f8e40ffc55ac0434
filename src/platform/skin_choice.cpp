/*
 * Keeps the background choice in one ini section and reads it back, with FLAGS choosing the
 * default image, an image or a plain colour. Each Record function writes FLAGS together with its
 * one companion key in a single WriteIniValues call, so the two are stored together.
 * ReadSkinChoice parses FLAGS first and then reads only the key that FLAGS selects, ignoring the
 * others. Colours travel as "#AARRGGBB" text through FormatArgbColor and ParseArgbColor.
 */
#include "platform/skin_choice.h"

#include <cstdio>

#include "platform/folders.h"
#include "platform/ini_file.h"

namespace ririr {
namespace {

// Accepts one to four decimal digits with no sign or spaces, so the value stays below 10000 and
// cannot overflow; "02" gives 2, while "-1" and "" give nothing.
std::optional<int> ParseFlags(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Returns -1 for anything that is not a hexadecimal digit, which ParseArgbColor treats as a
// rejection.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string SkinChoiceFile() { return UserDataFolder() + kSkinChoiceFileName; }

SkinChangedParam DefaultSkin() { return SkinChangedParam{false, 0, kDefaultSkinImage}; }

bool RecordSkinImage(const std::string& file, std::string_view image) {
  return WriteIniValues(file, kSkinChoiceSection, {{kSkinFlagsKey, "1"}, {kSkinImageKey, std::string(image)}});
}

bool RecordDefaultSkin(const std::string& file) {
  return WriteIniValues(file, kSkinChoiceSection, {{kSkinFlagsKey, "0"}, {kSkinImageKey, kDefaultSkinImage}});
}

bool RecordSkinColor(const std::string& file, uint32_t argb) {
  return WriteIniValues(file, kSkinChoiceSection, {{kSkinFlagsKey, "2"}, {kSkinColorKey, FormatArgbColor(argb)}});
}

std::optional<SkinChangedParam> ReadSkinChoice(const std::string& file) {
  CIniText text;
  if (ReadIniFile(file, text) != FileReadResult::kOk) return std::nullopt;
  const auto flagsText = text.Get(kSkinChoiceSection, kSkinFlagsKey);
  const std::optional<int> flags = flagsText ? ParseFlags(*flagsText) : std::nullopt;
  if (!flags) return std::nullopt;
  // A number outside the enumerators (FLAGS=7, say) matches no case and falls through to the
  // nothing below; with FLAGS 0, any IMAGE is ignored and the built-in default is returned.
  switch (static_cast<SkinFlags>(*flags)) {
    case SkinFlags::kDefault:
      return DefaultSkin();
    case SkinFlags::kImage: {
      const auto image = text.Get(kSkinChoiceSection, kSkinImageKey);
      // An IMAGE key that is present but blank counts as no choice.
      if (!image || image->empty()) return std::nullopt;
      return SkinChangedParam{false, 0, *image};
    }
    case SkinFlags::kColor: {
      const auto colorText = text.Get(kSkinChoiceSection, kSkinColorKey);
      const std::optional<uint32_t> color = colorText ? ParseArgbColor(*colorText) : std::nullopt;
      if (!color) return std::nullopt;
      return SkinChangedParam{true, *color, ""};
    }
  }
  return std::nullopt;
}

std::string FormatArgbColor(uint32_t argb) {
  char text[16];
  // Zero-padded to eight digits, so 0x00FF0000 becomes "#00FF0000" rather than "#FF0000", which
  // would read back as opaque.
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(argb));
  return text;
}

std::optional<uint32_t> ParseArgbColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 8 && text.size() != 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Each digit adds four bits, so eight digits fill exactly 32 bits and cannot overflow.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  // Six digits carry no alpha and are made opaque: "#336699" gives 0xFF336699.
  if (text.size() == 6) value |= 0xFF000000u;
  return value;
}

}  // namespace ririr
