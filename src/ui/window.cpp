/*
 * Implements the skinned window base: a frameless QWidget whose controls come from a layout built
 * through CDialogBuilder and whose notifications the paint manager sends to it. Create builds and
 * attaches the layout, sizes the window from a 96-dpi base size scaled by the manager, lays the
 * root out and queues "windowinit" for the event loop; resizes and DPI changes rerun the same
 * layout. Messages posted to the window's message target, including those the named-message bus
 * routes by title, and window-timer ticks all pass through RouteMessage to HandleCustomMessage.
 * Closing goes through closeEvent, which tells Close(code) apart from a window-manager request and
 * ends a running ShowModal loop with the close code.
 */
#include "ui/window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/debug_log.h"
#include "platform/qt/named_messages.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/popup_menu.h"
#include "ui/window_registry.h"

namespace ririr {

// The message target calls back into RouteMessage on this object, which is why the destructor
// resets it before the rest of teardown.
WindowImplBase::WindowImplBase()
    : QWidget(nullptr),
      manager_(this),
      target_(std::make_unique<CMessageTarget>(
          [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return RouteMessage(msg, wParam, lParam); })) {
  detail::AddToWindowRegistry(this);
}

WindowImplBase::~WindowImplBase() {
  detail::RemoveFromWindowRegistry(this);
  // No message may reach the half-destroyed window; queued ones are dropped.
  DropNamedRegistration();
  // Resetting the target here, before timers and the manager go, keeps posted messages from
  // reaching RouteMessage during the rest of teardown.
  target_.reset();
  for (auto& [id, timer] : timers_) delete timer;
  timers_.clear();
  // A window destroyed while its ShowModal runs ends that loop with 0 so the caller's exec
  // returns.
  if (modalLoop_ != nullptr) modalLoop_->exit(0);
  // The window stops receiving the manager's notifications before its controls are deleted below.
  manager_.RemoveNotifier(this);
  // The controls go before the manager they report to.
  delete manager_.GetRoot();
}

bool WindowImplBase::Create(QWidget* owner, std::string_view title, QSize size, bool toolWindow) {
  // A second Create reports success without doing anything, even with a different title or size.
  if (IsCreated()) return true;
  // The flags set next include Qt::Window, so an owned window stays a top-level window rather than
  // a child widget.
  if (owner != nullptr) setParent(owner, windowFlags());
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (toolWindow) flags |= Qt::Tool;
  setWindowFlags(flags);
  setObjectName(QString::fromStdString(GetWindowClassName()));
  SetWindowText(title);
  manager_.AddNotifier(this);

  // The window is passed as the builder's callback, whose CreateControl it implements, and its
  // manager receives the built controls.
  CControlUI* root = CDialogBuilder::Create(GetSkinFile(), this, &manager_, nullptr);
  // On failure the window stays uncreated, so Create can be tried again.
  if (root == nullptr) {
    DebugLogF("window %s: layout %s cannot be built: %s", GetWindowClassName().c_str(),
              GetSkinFile().c_str(), CDialogBuilder::LastError().c_str());
    return false;
  }
  const auto attributes = CDialogBuilder::WindowAttributes();
  if (size.isEmpty()) {
    const auto it = attributes.find("size");
    if (it != attributes.end()) {
      // The size 'w,h' is read with the edge parser, so width lands in left and height in top:
      // size='400,300' gives 400 by 300.
      const Edges wh = ParseEdges(it->second);
      size = QSize(wh.left, wh.top);
    }
  }
  if (const auto it = attributes.find("caption"); it != attributes.end()) caption_ = ParseEdges(it->second);
  // With neither a caller size nor a layout size the base is 800 by 600.
  baseSize_ = size.isEmpty() ? QSize(800, 600) : size;

  root->setParent(this);
  manager_.AttachRoot(root);
  // SetWindowText above ran before the root was attached and so did not register the title; it is
  // registered here.
  UpdateNamedRegistration();
  root->show();
  // Scale turns the 96-dpi base into pixels at the current scale; at 192 dpi (200 %) a 400 by 300
  // base becomes about 800 by 600.
  resize(manager_.Scale(baseSize_.width()), manager_.Scale(baseSize_.height()));
  LayoutRoot();
  InitWindow();
  // "windowinit" follows the first layout, once the caller has finished setting up.
  initPending_ = true;
  // A zero-delay timer runs it on the next turn of the event loop, after the code that called
  // Create; FlushWindowInit may send it sooner, and the two flags allow only one send.
  QTimer::singleShot(0, this, [this] { SendWindowInit(); });
  return true;
}

void WindowImplBase::FlushWindowInit() { SendWindowInit(); }

void WindowImplBase::SendWindowInit() {
  if (!initPending_ || initSent_) return;
  initPending_ = false;
  initSent_ = true;
  manager_.SendNotify(GetRoot(), notify::kWindowInit);
}

void WindowImplBase::LayoutRoot() {
  CControlUI* root = GetRoot();
  if (root == nullptr) return;
  root->setGeometry(rect());
  // A hidden window gets no resize events until it is shown: lay out now.
  if (auto* container = qobject_cast<CContainerUI*>(root)) container->DoLayout();
}

void WindowImplBase::SetWindowText(std::string_view title) {
  setWindowTitle(ToQString(title));
  if (IsCreated()) UpdateNamedRegistration();
}

std::string WindowImplBase::GetWindowText() const { return windowTitle().toStdString(); }

void WindowImplBase::CenterWindow() {
  QRect area;
  // A visible owner wins over the screen, so a window with a shown owner centers on that owner.
  if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen()) {
    // The monitor the window is on, so that it stays where the user put it.
    area = screen->availableGeometry();
  }
  // Without a visible owner or any screen the window stays where it is.
  if (area.isEmpty()) return;
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void WindowImplBase::ShowWindow(bool show, bool activate) {
  if (!show) {
    hide();
    return;
  }
  // The attribute is set for this one show and cleared right after, so later shows activate as
  // usual.
  if (!activate) setAttribute(Qt::WA_ShowWithoutActivating, true);
  QWidget::show();
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (activate) {
    raise();
    activateWindow();
  }
}

int WindowImplBase::ShowModal() {
  // A window already inside ShowModal returns -1 at once instead of nesting a second loop.
  if (modalLoop_ != nullptr) return -1;
  setWindowModality(Qt::ApplicationModal);
  closeCode_ = 0;
  QEventLoop loop;
  // The loop lives on this stack frame; modalLoop_ points at it only while exec runs, and
  // closeEvent, Escape and the destructor end it through that pointer.
  modalLoop_ = &loop;
  ShowWindow(true, true);
  const int code = loop.exec();
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
  return code;
}

void WindowImplBase::Close(int code) {
  closeCode_ = code;
  // The flag tells closeEvent the close comes from code, so OnCloseRequest is not asked and the
  // given code is kept.
  closingFromCode_ = true;
  QWidget::close();
  closingFromCode_ = false;
}

void WindowImplBase::closeEvent(QCloseEvent* event) {
  if (!closingFromCode_) {
    if (!OnCloseRequest()) {
      event->ignore();
      return;
    }
    // A close requested by the window manager always ends with code 0.
    closeCode_ = 0;
  }
  event->accept();
  // Closing only hides the window; nothing here destroys it, so it can be shown again.
  hide();
  if (modalLoop_ != nullptr) modalLoop_->exit(closeCode_);
}

void WindowImplBase::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && modalLoop_ != nullptr) {
    event->accept();
    // close() rather than Close() leaves closingFromCode_ false, so OnCloseRequest decides and the
    // code is 0.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool WindowImplBase::SetDPI(int dpi) {
  // A DPI the manager refuses leaves the window unchanged; before Create only the manager's value
  // changes, and Create applies it when sizing.
  if (!manager_.SetDPI(dpi)) return false;
  if (!IsCreated()) return true;
  resize(manager_.Scale(baseSize_.width()), manager_.Scale(baseSize_.height()));
  LayoutRoot();
  return true;
}

void WindowImplBase::SetBaseSize(QSize size) {
  // An empty size is ignored, so baseSize_ stays a usable size.
  if (size.isEmpty()) return;
  baseSize_ = size;
  resize(manager_.Scale(baseSize_.width()), manager_.Scale(baseSize_.height()));
  LayoutRoot();
}

MessageTargetHandle WindowImplBase::GetHandle() const { return target_->Handle(); }

intptr_t WindowImplBase::RouteMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  bool handled = false;
  const intptr_t result = HandleCustomMessage(msg, wParam, lParam, handled);
  // A menu record the handler did not take is freed here, so that it is
  // freed exactly once whatever the handler does.
  if (msg == kWmMenuCommand) TakeMenuCommand(wParam);
  if (handled) return result;
  // An unhandled kWmClose goes through QWidget::close, so closeEvent asks OnCloseRequest as for
  // the window manager's button.
  if (msg == kWmClose) QWidget::close();
  return 0;
}

intptr_t WindowImplBase::HandleCustomMessage(uint32_t, uintptr_t, intptr_t, bool& handled) {
  handled = false;
  return 0;
}

bool WindowImplBase::SetTimer(uint32_t id, uint32_t elapseMs) {
  // operator[] inserts a null entry for a new id, so the first call makes the QTimer and later
  // calls only restart it.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    // Ticks enter RouteMessage directly, not through the message target.
    connect(timer, &QTimer::timeout, this, [this, id] { RouteMessage(kWmTimer, id, 0); });
  }
  // QTimer takes an int, so intervals longer than 0x7FFFFFFF ms are clamped to that.
  timer->start(static_cast<int>(std::min<uint32_t>(elapseMs, 0x7FFFFFFF)));
  return true;
}

void WindowImplBase::KillTimer(uint32_t id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();  // may be the timer whose handler is running
  // Erasing at once makes HasTimer false and lets SetTimer with the same id make a fresh timer.
  timers_.erase(it);
}

void WindowImplBase::UpdateNamedRegistration() {
  const std::string title = GetWindowText();
  // An unchanged title keeps its registration; any other title drops the old one first, so a
  // window holds at most one title.
  if (title == namedTitle_) return;
  DropNamedRegistration();
  CNamedMessageBus* bus = CNamedMessageBus::Default();
  // No bus, an empty title or an opted-out window leaves namedTitle_ empty.
  if (bus == nullptr || title.empty() || !ReceivesNamedMessages()) return;
  if (bus->RegisterWindow(title, *target_) == CNamedMessageBus::Registration::kRejected) {
    // Another window of this process has the title; it keeps it.
    DebugLogF("window %s: title \"%s\" is taken for named messages", GetWindowClassName().c_str(), title.c_str());
    return;
  }
  // Recorded only on success, so a rejected title is tried again when the title next changes.
  namedTitle_ = title;
}

void WindowImplBase::DropNamedRegistration() {
  if (namedTitle_.empty()) return;
  if (CNamedMessageBus* bus = CNamedMessageBus::Default()) bus->UnregisterWindow(namedTitle_);
  namedTitle_.clear();
}

void WindowImplBase::Notify(TNotifyUI&) {}

CControlUI* WindowImplBase::CreateControl(std::string_view) { return nullptr; }

void WindowImplBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutRoot();
  if (GetRoot() != nullptr) manager_.SendNotify(GetRoot(), notify::kWindowSize);
}

QRect WindowImplBase::CaptionRect() const {
  // caption_.bottom is the caption's height from the top; a right of 0 reaches the window's right
  // edge, otherwise it is an inset from it. At 96 dpi, caption='0,0,90,30' in a 400-wide window
  // spans x 0 to 309 and y 0 to 29.
  if (caption_.bottom <= 0) return QRect();
  const int left = manager_.Scale(caption_.left);
  const int top = manager_.Scale(caption_.top);
  const int right = caption_.right > 0 ? width() - manager_.Scale(caption_.right) : width();
  return QRect(QPoint(left, top), QPoint(right - 1, manager_.Scale(caption_.bottom) - 1));
}

void WindowImplBase::mousePressEvent(QMouseEvent* event) {
  // Presses that no control took: the caption drags the window.
  if (event->button() == Qt::LeftButton && CaptionRect().contains(event->position().toPoint())) {
    if (QWindow* handle = windowHandle()) {
      // startSystemMove hands the drag to the window system; without a native window handle the
      // press falls through to QWidget.
      handle->startSystemMove();
      event->accept();
      return;
    }
  }
  QWidget::mousePressEvent(event);
}

bool WindowImplBase::OnCaptionButton(std::string_view name) {
  if (NameEquals(name, "minbtn")) {
    showMinimized();
  } else if (NameEquals(name, "maxbtn")) {
    showMaximized();
  } else if (NameEquals(name, "restorebtn")) {
    showNormal();
  } else {
    return false;
  }
  return true;
}

void WindowImplBase::FollowMaximisedState() {
  for (const char* name : {"maxbtn", "restorebtn"}) {
    // Enabled only if one of the pair is visible at the time of the call, and never turned off.
    if (CControlUI* button = FindControl(name); button != nullptr && button->IsVisible()) swapsMaximiseButtons_ = true;
  }
}

void WindowImplBase::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only window state changes matter, and only once FollowMaximisedState has enabled the swap.
  if (event->type() != QEvent::WindowStateChange || !swapsMaximiseButtons_) return;
  const bool maximised = isMaximized();
  if (CControlUI* restore = FindControl("restorebtn")) restore->SetVisible(maximised);
  if (CControlUI* maximise = FindControl("maxbtn")) maximise->SetVisible(!maximised);
}

}  // namespace ririr
