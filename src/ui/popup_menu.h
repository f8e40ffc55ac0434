// Popup menus built from layout files.
//
// A menu layout is an ordinary layout whose rows are controls; a row the user
// clicks (any control that sends "click" and has a name) is the chosen item.
// The class "MenuElement" (CMenuElementUI) is the usual row: a button that
// fills the menu's width and lights up under the mouse. Buttons and options
// work as rows too; controls without a name (separators, labels) are never
// chosen. For example:
//
//   <Window size="180,0">
//     <VerticalLayout name="menu_root" bkcolor="#FF1E1F24" inset="1,4,1,4">
//       <MenuElement name="setwnd_menu" text="menu_settings" resourcetext="true" height="30"/>
//       <Control height="1" bkcolor="#FF3A3C44"/>
//       <MenuElement name="exit" text="menu_exit" resourcetext="true" height="30"/>
//     </VerticalLayout>
//   </Window>
//
// A height of 0 in <Window size> makes the menu as tall as its rows: the
// root's vertical inset plus the fixed heights, paddings and gaps of its
// visible direct children (rows without a fixed height count as 30).
//
// Placement. The alignment flags name the side of the menu that lies at the
// given point: kMenuAlignLeft (2) puts the menu's left edge at the point's x,
// so the menu extends to the right; kMenuAlignRight (8) puts its right edge
// there (extends to the left); kMenuAlignTop (4) puts its top edge at the
// point's y (extends downwards); kMenuAlignBottom (16) puts its bottom edge
// there (extends upwards). Left and right together centre the menu on x, top
// and bottom together on y; neither means left (or top). So 6 (left | top)
// is the usual context menu below and to the right of the cursor, 24
// (right | bottom) opens above and to the left of a point near a bottom-right
// tray, 12 below and to the left, 18 above and to the right. The menu is then
// moved as little as needed to lie wholly on the screen that holds the point.
//
// A menu closes when an item is chosen, on Escape, on a click outside it, or
// when another menu of the same owner opens. Choosing an item posts
// kWmMenuCommand to the owner's message target with wParam pointing to a
// MenuCommandRecord; the receiver takes it with TakeMenuCommand. A record is
// freed exactly once: by its taker, by the window base when a window's
// handler did not take it, or — when the message could not be delivered or
// the owner died before handling it — by the menu code itself.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/qt/window_messages.h"
#include "ui/button.h"
#include "ui/window.h"

namespace ririr {

inline constexpr uint32_t kWmMenuCommand = 0x0479;

inline constexpr int kMenuAlignLeft = 2;
inline constexpr int kMenuAlignTop = 4;
inline constexpr int kMenuAlignRight = 8;
inline constexpr int kMenuAlignBottom = 16;

// What a kWmMenuCommand carries: the chosen row.
struct MenuCommandRecord {
  MenuCommandRecord();
  ~MenuCommandRecord();
  MenuCommandRecord(const MenuCommandRecord&) = delete;
  MenuCommandRecord& operator=(const MenuCommandRecord&) = delete;

  std::string name;      // the row's control name
  std::string text;      // its displayed text
  std::string userData;  // its user data
  std::string menuFile;  // the layout of the menu it came from

  // Records that exist now (tests check that none is lost or freed twice).
  static size_t LiveCount();
};

// Takes ownership of the record that a kWmMenuCommand's wParam points to.
// Null when wParam is not a record waiting for its receiver (taken already,
// or not from a menu).
std::unique_ptr<MenuCommandRecord> TakeMenuCommand(uintptr_t wParam);

// Posts a record to `target` as kWmMenuCommand; when it cannot be posted the
// record is freed at once. The menu calls this; code that raises menu
// commands of its own may too.
bool PostMenuCommand(const MessageTargetHandle& target, std::unique_ptr<MenuCommandRecord> record);

// Frees the records whose receiver is gone without having handled them;
// returns how many. Runs by itself whenever a record is posted.
size_t SweepMenuCommands();

// The usual menu row.
class CMenuElementUI : public CButtonUI {
  Q_OBJECT

 public:
  explicit CMenuElementUI(QWidget* parent = nullptr);
  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  QSize EstimateSize(QSize available) const override;
};

class CMenuWnd : public WindowImplBase {
  Q_OBJECT

 public:
  // Builds the menu from `layout` and shows it at `point` (screen pixels)
  // with the alignment flags. A menu of the same owner that is still open is
  // destroyed first. `ownerWidget` (may be null) is the window the menu
  // belongs to. Returns the menu, which deletes itself when it closes, or
  // nullptr when the layout cannot be built.
  static CMenuWnd* Show(const MessageTargetHandle& owner, QWidget* ownerWidget, std::string_view layout,
                        QPoint point, int alignment);
  static CMenuWnd* Show(WindowImplBase& owner, std::string_view layout, QPoint point, int alignment);

  // The open menu of an owner, or nullptr.
  static CMenuWnd* MenuOf(const MessageTargetHandle& owner);
  // Closes and destroys the open menu of an owner (an owner's destructor).
  static void DestroyMenuOf(const MessageTargetHandle& owner);

  // Where a menu of `size` goes for `point` and `alignment` on `screen`.
  static QRect PlaceMenu(QSize size, QPoint point, int alignment, const QRect& screen);

  std::string GetWindowClassName() const override { return "MenuWnd"; }
  std::string GetSkinFile() const override { return layout_; }
  CControlUI* CreateControl(std::string_view className) override;
  void Notify(TNotifyUI& msg) override;

  // Posts the row as the chosen item and closes the menu.
  void Choose(CControlUI* item);
  // Closes the menu without a command.
  void Dismiss();

 protected:
  bool ReceivesNamedMessages() const override { return false; }
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CMenuWnd(MessageTargetHandle owner, std::string layout);
  ~CMenuWnd() override;
  int NaturalHeight() const;
  void Forget();

  MessageTargetHandle owner_;
  std::string layout_;
  bool chosen_ = false;
  int busy_ = 0;               // notifications of this menu on the stack
  bool destroyPending_ = false;
};

}  // namespace ririr
