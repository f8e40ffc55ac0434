/*
 * Runs popup menus and carries the chosen command back to the owner window. CMenuWnd::Show first
 * removes any menu already open for the owner, then builds the new one from its layout. It sizes
 * the menu from the layout's window size or from its rows, places it around a point within the
 * screen, and records it in OpenMenus. A click on a named item becomes a MenuCommandRecord;
 * PostMenuCommand parks it in the pending map under its own address and posts kWmMenuCommand to
 * the owner. The receiver claims the record with TakeMenuCommand, and SweepMenuCommands frees
 * records whose target is no longer alive. After a choice or a dismissal, chosen_ blocks further
 * commands and the window deletes itself when closed.
 */
#include "ui/popup_menu.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/debug_log.h"
#include "ui/container.h"

namespace ririr {
namespace {

constexpr int kDefaultMenuWidth = 160;
constexpr int kDefaultRowHeight = 30;

// Constructed minus destroyed records. It is atomic because records are created and freed outside
// PendingMutex (in Choose and in SweepMenuCommands).
std::atomic<size_t> g_liveRecords{0};

// Records on their way to a receiver, by address. The map owns them until
// the receiver takes them, so none is lost when a message is dropped.
struct PendingRecord {
  std::unique_ptr<MenuCommandRecord> record;
  MessageTargetHandle target;
};

std::mutex& PendingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<uintptr_t, PendingRecord>& Pending() {
  // Keyed by the record's address, which is also the posted wParam; a live record's address is
  // unique, so two pending records never share a key.
  static std::map<uintptr_t, PendingRecord> pending;
  return pending;
}

// The open menus, one per owner.
std::vector<std::pair<MessageTargetHandle, QPointer<CMenuWnd>>>& OpenMenus() {
  static std::vector<std::pair<MessageTargetHandle, QPointer<CMenuWnd>>> menus;
  return menus;
}

// One axis: `flagLow` puts the menu's low edge at `at`, `flagHigh` its high
// edge, both centre it.
int PlaceOnAxis(int at, int length, int alignment, int flagLow, int flagHigh) {
  const bool low = (alignment & flagLow) != 0;
  const bool high = (alignment & flagHigh) != 0;
  // Example with at 500 and length 200: only the low flag or neither flag gives 500, only the high
  // flag gives 300, and both flags give 400.
  if (low && high) return at - length / 2;
  if (high) return at - length;
  return at;
}

// Keeps [start, start + length) inside the area, and a menu at least as long as the area starts at
// the area's start. Example: for an area from 0 of length 1080, a length of 300 and a start of 900
// are clamped to 780.
int Fit(int start, int length, int areaStart, int areaLength) {
  if (length >= areaLength) return areaStart;
  return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

MenuCommandRecord::MenuCommandRecord() { ++g_liveRecords; }
MenuCommandRecord::~MenuCommandRecord() { --g_liveRecords; }
size_t MenuCommandRecord::LiveCount() { return g_liveRecords.load(); }

// Removes and returns the record posted under wParam. An unknown or already taken key gives null,
// so each record is handed out at most once.
std::unique_ptr<MenuCommandRecord> TakeMenuCommand(uintptr_t wParam) {
  std::lock_guard lock(PendingMutex());
  auto& pending = Pending();
  const auto it = pending.find(wParam);
  if (it == pending.end()) return nullptr;
  std::unique_ptr<MenuCommandRecord> record = std::move(it->second.record);
  pending.erase(it);
  return record;
}

size_t SweepMenuCommands() {
  // Orphans are moved out under the lock and destroyed when this vector goes out of scope, so
  // record destructors never run while PendingMutex is held.
  std::vector<std::unique_ptr<MenuCommandRecord>> orphans;
  {
    std::lock_guard lock(PendingMutex());
    auto& pending = Pending();
    for (auto it = pending.begin(); it != pending.end();) {
      if (!it->second.target.IsAlive()) {
        orphans.push_back(std::move(it->second.record));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }
  return orphans.size();  // freed here, outside the lock
}

bool PostMenuCommand(const MessageTargetHandle& target, std::unique_ptr<MenuCommandRecord> record) {
  if (!record) return false;
  // Each post first frees records left for targets that are no longer alive, so the map does not
  // keep growing with dead owners.
  SweepMenuCommands();
  // The key is read before the record is moved into the map; moving the unique_ptr does not change
  // the address.
  const auto key = reinterpret_cast<uintptr_t>(record.get());
  {
    std::lock_guard lock(PendingMutex());
    Pending()[key] = PendingRecord{std::move(record), target};
  }
  // The record is in the map before the message is posted, so a receiver that handles it at once
  // can already take it.
  if (PostMessage(target, kWmMenuCommand, key, 0)) return true;
  TakeMenuCommand(key);  // not delivered: freed here
  return false;
}

// --- CMenuElementUI

CMenuElementUI::CMenuElementUI(QWidget* parent) : CButtonUI(parent) {}

std::string CMenuElementUI::GetClass() const { return "MenuElement"; }

CControlUI* CMenuElementUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "MenuElement")) return this;
  return CButtonUI::GetInterface(name);
}

QSize CMenuElementUI::EstimateSize(QSize available) const {
  QSize size = CButtonUI::EstimateSize(available);
  // A row without a height of its own is 30 pixels, the same default that NaturalHeight counts.
  if (size.height() <= 0) size.setHeight(kDefaultRowHeight);
  return size;
}

// --- CMenuWnd

CMenuWnd::CMenuWnd(MessageTargetHandle owner, std::string layout) : owner_(std::move(owner)), layout_(std::move(layout)) {}

// Leaving OpenMenus on every destruction path means MenuOf never returns this menu afterwards.
CMenuWnd::~CMenuWnd() { Forget(); }

CControlUI* CMenuWnd::CreateControl(std::string_view className) {
  if (NameEquals(className, "MenuElement")) return new CMenuElementUI;
  return nullptr;
}

CMenuWnd* CMenuWnd::Show(WindowImplBase& owner, std::string_view layout, QPoint point, int alignment) {
  return Show(owner.GetHandle(), &owner, layout, point, alignment);
}

CMenuWnd* CMenuWnd::Show(const MessageTargetHandle& owner, QWidget* ownerWidget, std::string_view layout,
                         QPoint point, int alignment) {
  // At most one menu per owner: an open one is removed before the new one is built.
  DestroyMenuOf(owner);
  auto* menu = new CMenuWnd(owner, std::string(layout));
  if (!menu->Create(ownerWidget, "", QSize(), true)) {
    DebugLogF("menu %.*s cannot be built", static_cast<int>(layout.size()), layout.data());
    delete menu;
    return nullptr;
  }
  // The size of <Window size>; a height of 0 follows the rows.
  QSize size(kDefaultMenuWidth, 0);
  const auto attributes = CDialogBuilder::WindowAttributes();
  if (const auto it = attributes.find("size"); it != attributes.end()) {
    const Edges wh = ParseEdges(it->second);
    if (wh.left > 0) size.setWidth(wh.left);
    // The second number is taken even when it is 0 or negative, and the line below replaces that
    // with the rows' height; a width of 0 or less keeps 160.
    size.setHeight(wh.top);
  }
  if (size.height() <= 0) size.setHeight(std::max(1, menu->NaturalHeight()));
  menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  menu->SetBaseSize(size);

  QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen at all the area is empty, and PlaceMenu then skips fitting.
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  menu->setGeometry(PlaceMenu(menu->size(), point, alignment, area));
  OpenMenus().emplace_back(owner, menu);
  menu->ShowWindow(true, true);
  return menu;
}

QRect CMenuWnd::PlaceMenu(QSize size, QPoint point, int alignment, const QRect& screen) {
  int x = PlaceOnAxis(point.x(), size.width(), alignment, kMenuAlignLeft, kMenuAlignRight);
  int y = PlaceOnAxis(point.y(), size.height(), alignment, kMenuAlignTop, kMenuAlignBottom);
  if (!screen.isEmpty()) {
    x = Fit(x, size.width(), screen.left(), screen.width());
    y = Fit(y, size.height(), screen.top(), screen.height());
  }
  return QRect(QPoint(x, y), size);
}

CMenuWnd* CMenuWnd::MenuOf(const MessageTargetHandle& owner) {
  for (const auto& [handle, menu] : OpenMenus()) {
    // Entries whose menu was already deleted (null QPointer) are passed over.
    if (handle == owner && !menu.isNull()) return menu.data();
  }
  return nullptr;
}

void CMenuWnd::DestroyMenuOf(const MessageTargetHandle& owner) {
  CMenuWnd* menu = MenuOf(owner);
  if (menu == nullptr) return;
  menu->Forget();
  menu->chosen_ = true;  // no command from a menu on its way out
  menu->hide();
  // busy_ is non-zero while Notify runs, and deleting the window then would destroy it under the
  // running handler, so deletion goes to the event loop.
  if (menu->busy_ > 0) {
    menu->destroyPending_ = true;
    menu->deleteLater();
  } else {
    delete menu;
  }
}

void CMenuWnd::Forget() {
  auto& menus = OpenMenus();
  // Also drops entries whose menu is already gone, so OpenMenus does not fill up with dead
  // pointers.
  menus.erase(std::remove_if(menus.begin(), menus.end(),
                             [this](const auto& entry) { return entry.second.isNull() || entry.second == this; }),
              menus.end());
}

// Example: with an inset of 2 at the top and bottom, three visible rows without a fixed height or
// padding, and a child padding of 1, the height is 4 + 90 + 2 = 96.
int CMenuWnd::NaturalHeight() const {
  auto* root = qobject_cast<CContainerUI*>(GetRoot());
  if (root == nullptr) return kDefaultRowHeight;
  const Edges& inset = root->GetInset();
  int height = inset.top + inset.bottom;
  int rows = 0;
  for (int i = 0; i < root->GetCount(); ++i) {
    CControlUI* item = root->GetItemAt(i);
    if (item == nullptr || !item->IsVisible() || item->IsFloat()) continue;
    const int fixed = item->GetFixedHeight();
    height += (fixed > 0 ? fixed : kDefaultRowHeight) + item->GetPadding().top + item->GetPadding().bottom;
    ++rows;
  }
  if (rows > 1) height += root->GetChildPadding() * (rows - 1);
  return height;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  // Clicks on unnamed controls never produce a command.
  if (msg.sType != notify::kClick || msg.pSender == nullptr || msg.pSender->GetName().empty()) return;
  // Marks a handler as running, so that a DestroyMenuOf called from within it defers deletion.
  ++busy_;
  Choose(msg.pSender);
  --busy_;
}

void CMenuWnd::Choose(CControlUI* item) {
  // The first choice wins; later clicks, Escape or closing send nothing more.
  if (chosen_ || item == nullptr) return;
  chosen_ = true;
  auto record = std::make_unique<MenuCommandRecord>();
  record->name = item->GetName();
  record->text = item->GetText();
  record->userData = item->GetUserData();
  record->menuFile = layout_;
  // When posting fails, PostMenuCommand has already freed the record, and the menu still closes.
  if (!PostMenuCommand(owner_, std::move(record))) DebugLogF("menu item %s: the owner is gone", item->GetName().c_str());
  close();
}

void CMenuWnd::Dismiss() {
  // Dismissing posts no command.
  chosen_ = true;
  close();
}

void CMenuWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    Dismiss();
    return;
  }
  WindowImplBase::keyPressEvent(event);
}

void CMenuWnd::closeEvent(QCloseEvent* event) {
  WindowImplBase::closeEvent(event);
  // A refused close leaves the menu open and still registered.
  if (!event->isAccepted()) return;
  chosen_ = true;
  Forget();
  // Prevents a second deleteLater when DestroyMenuOf has already scheduled one.
  if (!destroyPending_) {
    destroyPending_ = true;
    deleteLater();
  }
}

}  // namespace ririr
