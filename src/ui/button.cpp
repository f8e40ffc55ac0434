/*
 * Three clickable controls built on the label control. CButtonUI tracks hot (pointer over), pushed
 * and captured (press began here) states from Qt events. It paints the image and colour of the
 * current state, and it turns a completed click or a key press into Activate, which sends kClick.
 * COptionUI adds a selected state: Activate selects or toggles it, and Selected switches a bound
 * tab, notifies kSelectChanged and deselects same-group options found under a common root.
 * CCheckBoxUI is an option whose SetGroup does nothing, so it always toggles. Across these
 * controls, a colour of 0 means "not set" and falls back to the next state's colour.
 */
#include "ui/button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "ui/container.h"
#include "ui/paint_manager.h"

namespace ririr {

// ---------------------------------------------------------------- button

CButtonUI::CButtonUI(QWidget* parent) : CLabelUI(parent) {
  SetDefaultAlign(Qt::AlignHCenter | Qt::AlignVCenter);
  // Strong focus lets the control take keyboard focus, which the Space and Enter handling in
  // keyPressEvent relies on.
  setFocusPolicy(Qt::StrongFocus);
}

std::string CButtonUI::GetClass() const { return "Button"; }

// Matches this class's own name, then defers to the label's chain, so a button also answers to the
// label's interface names.
CControlUI* CButtonUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Button")) return this;
  return CLabelUI::GetInterface(name);
}

// The single activation path shared by mouse release and key press; COptionUI overrides it to add
// selection.
void CButtonUI::Activate() { SendNotify(notify::kClick); }

// Each setter stores a copy of the string and schedules a repaint.
void CButtonUI::SetNormalImage(std::string_view image) { normalImage_ = std::string(image); update(); }
void CButtonUI::SetHotImage(std::string_view image) { hotImage_ = std::string(image); update(); }
void CButtonUI::SetPushedImage(std::string_view image) { pushedImage_ = std::string(image); update(); }
void CButtonUI::SetFocusedImage(std::string_view image) { focusedImage_ = std::string(image); update(); }
void CButtonUI::SetDisabledImage(std::string_view image) { disabledImage_ = std::string(image); update(); }
void CButtonUI::SetHotForeImage(std::string_view image) { hotForeImage_ = std::string(image); update(); }
void CButtonUI::SetHotTextColor(uint32_t argb) { hotTextColor_ = argb; update(); }
void CButtonUI::SetPushedTextColor(uint32_t argb) { pushedTextColor_ = argb; update(); }
void CButtonUI::SetFocusedTextColor(uint32_t argb) { focusedTextColor_ = argb; update(); }
void CButtonUI::SetHotBkColor(uint32_t argb) { hotBkColor_ = argb; update(); }
void CButtonUI::SetPushedBkColor(uint32_t argb) { pushedBkColor_ = argb; update(); }

// A colour value that ParseColour rejects leaves the old colour in place. Unknown names are passed
// on to the label.
void CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  auto colour = [&](void (CButtonUI::*setter)(uint32_t)) {
    if (const auto parsed = ParseColour(value)) (this->*setter)(*parsed);
  };
  if (NameEquals(name, "normalimage")) SetNormalImage(value);
  else if (NameEquals(name, "hotimage")) SetHotImage(value);
  else if (NameEquals(name, "pushedimage")) SetPushedImage(value);
  else if (NameEquals(name, "focusedimage")) SetFocusedImage(value);
  else if (NameEquals(name, "disabledimage")) SetDisabledImage(value);
  else if (NameEquals(name, "hotforeimage")) SetHotForeImage(value);
  else if (NameEquals(name, "hottextcolor")) colour(&CButtonUI::SetHotTextColor);
  else if (NameEquals(name, "pushedtextcolor")) colour(&CButtonUI::SetPushedTextColor);
  else if (NameEquals(name, "focusedtextcolor")) colour(&CButtonUI::SetFocusedTextColor);
  else if (NameEquals(name, "hotbkcolor")) colour(&CButtonUI::SetHotBkColor);
  else if (NameEquals(name, "pushedbkcolor")) colour(&CButtonUI::SetPushedBkColor);
  else CLabelUI::SetAttribute(name, value);
}

// Priority is pushed, then hot, then focused, skipping colours left at 0. A return of 0, which is
// also the result whenever the control is disabled, makes PaintText use the label's effective
// colour.
uint32_t CButtonUI::StateTextColor() const {
  if (!IsEnabled()) return 0;
  if (pushed_ && pushedTextColor_ != 0) return pushedTextColor_;
  if (hot_ && hotTextColor_ != 0) return hotTextColor_;
  if (hasFocus() && focusedTextColor_ != 0) return focusedTextColor_;
  return 0;
}

// Unlike text colour, there is no focused background.
uint32_t CButtonUI::StateBkColor() const {
  if (!IsEnabled()) return 0;
  if (pushed_ && pushedBkColor_ != 0) return pushedBkColor_;
  if (hot_ && hotBkColor_ != 0) return hotBkColor_;
  return 0;
}

// The label's background is painted first. The state colour goes on top only when its alpha byte
// is non-zero, so 0x00FF0000 is skipped. It follows the border's rounding when that is above 0.
void CButtonUI::PaintBkColor(QPainter& painter) {
  CLabelUI::PaintBkColor(painter);
  const uint32_t state = StateBkColor();
  if ((state >> 24) == 0) return;
  if (GetBorderRound() > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColourOf(state));
    painter.drawRoundedRect(QRectF(rect()), GetBorderRound(), GetBorderRound());
    painter.restore();
  } else {
    painter.fillRect(rect(), ColourOf(state));
  }
}

void CButtonUI::PaintStatusImage(QPainter& painter) {
  // The image of the current state, else the normal one.
  if (!IsEnabled() && DrawImage(painter, disabledImage_)) return;
  // Pushed, hot and focused images apply only while enabled; each falls through when it cannot be
  // drawn.
  if (IsEnabled()) {
    if (pushed_ && DrawImage(painter, pushedImage_)) return;
    if (hot_ && DrawImage(painter, hotImage_)) return;
    if (hasFocus() && DrawImage(painter, focusedImage_)) return;
  }
  DrawImage(painter, normalImage_);
}

void CButtonUI::PaintText(QPainter& painter) {
  const uint32_t state = StateTextColor();
  DrawLabelText(painter, DisplayText(), state != 0 ? state : EffectiveTextColor());
}

void CButtonUI::PaintForeImage(QPainter& painter) {
  if (hot_ && IsEnabled() && DrawImage(painter, hotForeImage_)) return;
  CLabelUI::PaintForeImage(painter);
}

// Ignored presses (other buttons, disabled control) propagate to the parent. captured_ lets the
// move and release handlers react only to presses that began here.
void CButtonUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !IsEnabled() || !IsMouseEnabled()) {
    event->ignore();
    return;
  }
  captured_ = true;
  pushed_ = true;
  if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
  update();
  event->accept();
}

void CButtonUI::mouseMoveEvent(QMouseEvent* event) {
  if (!captured_) {
    event->ignore();
    return;
  }
  // While captured, pushed_ follows the pointer: dragging out releases the pushed look and
  // dragging back in restores it.
  const bool inside = rect().contains(event->position().toPoint());
  if (inside != pushed_) {
    pushed_ = inside;
    update();
  }
  event->accept();
}

// State is reset and the event accepted before Activate, so the handler sees an unpushed button. A
// release outside the rectangle cancels the click.
void CButtonUI::mouseReleaseEvent(QMouseEvent* event) {
  if (!captured_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  captured_ = false;
  pushed_ = false;
  update();
  event->accept();
  if (rect().contains(event->position().toPoint()) && IsEnabled()) Activate();
}

void CButtonUI::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press like any other: the
  // release that follows clicks again.
  mousePressEvent(event);
}

void CButtonUI::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Only unmodified Space, Return or Enter activate. Auto-repeat presses are accepted but do not
  // activate again, so holding the key clicks once. Other keys go to the label.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    if (!event->isAutoRepeat() && IsEnabled()) Activate();
    event->accept();
    return;
  }
  CLabelUI::keyPressEvent(event);
}

// Hot is set only while enabled, but leaving always clears it.
void CButtonUI::enterEvent(QEnterEvent* event) {
  if (IsEnabled()) {
    hot_ = true;
    update();
  }
  CLabelUI::enterEvent(event);
}

void CButtonUI::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  CLabelUI::leaveEvent(event);
}

// Repaints so the focused image and text colour appear or disappear.
void CButtonUI::focusInEvent(QFocusEvent* event) {
  update();
  CLabelUI::focusInEvent(event);
}

void CButtonUI::focusOutEvent(QFocusEvent* event) {
  update();
  CLabelUI::focusOutEvent(event);
}

void CButtonUI::changeEvent(QEvent* event) {
  // Disabling clears every state, so a re-enabled button shows no stale look, and a pending
  // release cannot click because captured_ is false.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    hot_ = false;
    pushed_ = false;
    captured_ = false;
  }
  CLabelUI::changeEvent(event);
}

// ---------------------------------------------------------------- option

COptionUI::COptionUI(QWidget* parent) : CButtonUI(parent) {}

std::string COptionUI::GetClass() const { return "Option"; }

CControlUI* COptionUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Option")) return this;
  return CButtonUI::GetInterface(name);
}

void COptionUI::Activate() {
  // QPointer detects destruction of this option by the click handler. A grouped option that is
  // already selected stays selected; an ungrouped one toggles.
  QPointer<COptionUI> self(this);
  CButtonUI::Activate();
  // The "click" handler may have destroyed or disabled the option.
  if (self.isNull() || !IsEnabled()) return;
  if (!group_.empty()) {
    if (!selected_) Selected(true, true);
  } else {
    Selected(!selected_, true);
  }
}

bool COptionUI::Selected(bool select, bool sendNotify) {
  // Returns false, with no notification, when the state does not change. The bound tab is switched
  // before the notification. Partners are cleared with sendNotify false and select false, so they
  // neither notify nor recurse into the group.
  if (selected_ == select) return false;
  selected_ = select;
  update();
  QPointer<COptionUI> self(this);
  if (select) {
    if (CTabLayoutUI* tab = FindBoundTab()) tab->SelectItem(bindTabIndex_);
  }
  if (sendNotify) SendNotify(notify::kSelectChanged);
  // The partners are cleared after the notification, and only when the
  // handler left this option selected.
  if (select && !group_.empty() && !self.isNull() && selected_) {
    for (COptionUI* other : GroupMembers()) {
      if (other != this && other->IsSelected()) other->Selected(false, false);
    }
  }
  return true;
}

void COptionUI::SetGroup(std::string_view group) { group_ = std::string(group); }

// The search root is the manager's root when this option lies under it; otherwise it is the
// outermost control ancestor. The root itself counts when it is a same-group option. The list
// includes this option.
std::vector<COptionUI*> COptionUI::GroupMembers() const {
  std::vector<COptionUI*> members;
  if (group_.empty()) return members;
  QWidget* root = nullptr;
  if (GetManager() != nullptr) root = GetManager()->GetRoot();
  if (root == nullptr || (root != this && !root->isAncestorOf(this))) {
    // Not under a window root (yet): the outermost control above this one.
    root = const_cast<COptionUI*>(this);
    while (auto* up = qobject_cast<CControlUI*>(root->parentWidget())) root = up;
  }
  if (auto* self = qobject_cast<COptionUI*>(root); self != nullptr && self->group_ == group_) members.push_back(self);
  for (COptionUI* option : root->findChildren<COptionUI*>()) {
    if (option->group_ == group_) members.push_back(option);
  }
  return members;
}

void COptionUI::SetBindTab(std::string_view tabLayoutName, int index) {
  bindTabName_ = std::string(tabLayoutName);
  bindTabIndex_ = index;
}

CTabLayoutUI* COptionUI::FindBoundTab() const {
  // The search starts at the nearest parent and widens outward, so the closest tab with that name
  // wins before the manager-wide lookup. There is no binding while the name is empty or the index
  // negative.
  if (bindTabName_.empty() || bindTabIndex_ < 0) return nullptr;
  for (CControlUI* scope = GetParentControl(); scope != nullptr; scope = scope->GetParentControl()) {
    if (auto* tab = qobject_cast<CTabLayoutUI*>(CPaintManagerUI::FindSubControlByName(scope, bindTabName_))) return tab;
  }
  if (GetManager() != nullptr) return qobject_cast<CTabLayoutUI*>(GetManager()->FindControl(bindTabName_));
  return nullptr;
}

void COptionUI::SetSelectedImage(std::string_view image) { selectedImage_ = std::string(image); update(); }
void COptionUI::SetSelectedHotImage(std::string_view image) { selectedHotImage_ = std::string(image); update(); }
void COptionUI::SetSelectedForeImage(std::string_view image) { selectedForeImage_ = std::string(image); update(); }
void COptionUI::SetSelectedTextColor(uint32_t argb) { selectedTextColor_ = argb; update(); }
void COptionUI::SetSelectedBkColor(uint32_t argb) { selectedBkColor_ = argb; update(); }

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  auto colour = [&](void (COptionUI::*setter)(uint32_t)) {
    if (const auto parsed = ParseColour(value)) (this->*setter)(*parsed);
  };
  // "selected" sets the state without notifying, but still switches the bound tab and clears
  // partners. An unparsable "bindtabindex" becomes −1, which disables the binding.
  if (NameEquals(name, "group")) SetGroup(value);
  else if (NameEquals(name, "selected")) Selected(ParseBool(value), false);
  else if (NameEquals(name, "selectedimage")) SetSelectedImage(value);
  else if (NameEquals(name, "selectedhotimage")) SetSelectedHotImage(value);
  else if (NameEquals(name, "selectedforeimage")) SetSelectedForeImage(value);
  else if (NameEquals(name, "selectedtextcolor")) colour(&COptionUI::SetSelectedTextColor);
  else if (NameEquals(name, "selectedbkcolor")) colour(&COptionUI::SetSelectedBkColor);
  else if (NameEquals(name, "bindtabindex")) bindTabIndex_ = ParseInt(value, -1);
  else if (NameEquals(name, "bindtablayoutname")) bindTabName_ = std::string(value);
  else CButtonUI::SetAttribute(name, value);
}

uint32_t COptionUI::StateTextColor() const {
  // The selected text colour outranks pushed, hot and focused colours, but only while enabled.
  if (selected_ && IsEnabled() && selectedTextColor_ != 0) return selectedTextColor_;
  return CButtonUI::StateTextColor();
}

uint32_t COptionUI::StateBkColor() const {
  // A selected option keeps its selected colour under the mouse: colour
  // swatches show their colour in that slot.
  if (selected_ && selectedBkColor_ != 0) return selectedBkColor_;
  return CButtonUI::StateBkColor();
}

void COptionUI::PaintStatusImage(QPainter& painter) {
  if (selected_) {
    // Selected-hot first (enabled only), then selected, then the button's state images.
    if (IsHot() && IsEnabled() && DrawImage(painter, selectedHotImage_)) return;
    if (DrawImage(painter, selectedImage_)) return;
  }
  CButtonUI::PaintStatusImage(painter);
}

void COptionUI::PaintForeImage(QPainter& painter) {
  if (selected_ && DrawImage(painter, selectedForeImage_)) return;
  CButtonUI::PaintForeImage(painter);
}

// ---------------------------------------------------------------- check box

CCheckBoxUI::CCheckBoxUI(QWidget* parent) : COptionUI(parent) {}

std::string CCheckBoxUI::GetClass() const { return "CheckBox"; }

CControlUI* CCheckBoxUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "CheckBox")) return this;
  return COptionUI::GetInterface(name);
}

// group_ stays empty, so Activate always toggles and Selected never clears partners.
void CCheckBoxUI::SetGroup(std::string_view) {}

}  // namespace ririr
