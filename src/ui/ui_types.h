// Small value types and parsers shared by the skin layer: notifications,
// colours written as "#AARRGGBB" / "0xAARRGGBB", rectangles written as
// "l,t,r,b", booleans, and image strings such as
// "file='common/base1.png' source='0,0,20,20' corner='2,2,2,2'".
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ririr {

class CControlUI;

// One notification: a type string ("click", "selectchanged", "timer" ...),
// the control it comes from and two parameters.
struct TNotifyUI {
  std::string sType;
  CControlUI* pSender = nullptr;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Receives every notification of a window, synchronously on the UI thread.
class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Notification type strings.
namespace notify {
inline constexpr const char* kClick = "click";
inline constexpr const char* kSelectChanged = "selectchanged";
inline constexpr const char* kValueChanged = "valuechanged";
inline constexpr const char* kMoveValueChanged = "movevaluechanged";
inline constexpr const char* kItemSelect = "itemselect";
inline constexpr const char* kItemActivate = "itemactivate";
inline constexpr const char* kItemClick = "itemclick";
inline constexpr const char* kSetFocus = "setfocus";
inline constexpr const char* kKillFocus = "killfocus";
inline constexpr const char* kTextChanged = "textchanged";
inline constexpr const char* kReturn = "return";
inline constexpr const char* kWindowInit = "windowinit";
inline constexpr const char* kWindowSize = "windowsize";
inline constexpr const char* kTimer = "timer";
inline constexpr const char* kColorChanged = "colorchanged";
inline constexpr const char* kClickSelectEnd = "click_select_end";
inline constexpr const char* kMenu = "menu";
inline constexpr const char* kDbClick = "dbclick";
inline constexpr const char* kMouseEnter = "msenter";
inline constexpr const char* kMouseLeave = "msleave";
inline constexpr const char* kCheckClick = "checkclick";
}  // namespace notify

// Case-insensitive comparison of ASCII names (control names, classes, attributes).
bool NameEquals(std::string_view a, std::string_view b);

// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB", "0xRRGGBB" written with six
// digits (opaque) or a plain number; nothing for text that is not a colour.
std::optional<uint32_t> ParseColour(std::string_view text);
// "0xAARRGGBB" with upper-case digits.
std::string FormatColour(uint32_t argb);

// "l,t,r,b" (missing parts are 0); nothing when no number can be read.
std::optional<QRect> ParseRectLTRB(std::string_view text);
// Four numbers as edge widths (padding, inset): left, top, right, bottom.
struct Edges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Edges&) const = default;
};
Edges ParseEdges(std::string_view text);
bool ParseBool(std::string_view text);
int ParseInt(std::string_view text, int fallback = 0);

// An image reference: a file plus an optional source rectangle and
// nine-patch corners. A bare "file.png" is accepted as well. A text that
// starts with "/" is an absolute path (a picture of the user's own) and is
// taken whole, whatever characters it holds.
struct ImageSpec {
  std::string file;
  std::optional<QRect> source;  // in image pixels, as left, top, right, bottom
  Edges corner;
  bool empty() const { return file.empty(); }
};
ImageSpec ParseImageSpec(std::string_view text);

QString ToQString(std::string_view utf8);
std::string ToStdString(const QString& text);

}  // namespace ririr
