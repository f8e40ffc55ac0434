/*
 * Implements the list and its two kinds of rows. The list keeps the shared item look in info_, set
 * from layout attributes, and the selected index in curSel_. Each row holds a pointer to its
 * owner, which AddAt sets and RemoveAt clears, and reads the owner's ListInfo when painting and
 * sizing. Mouse and key input on rows goes through the shared Row* helpers, which call the owner's
 * SelectItem and send item click, activate and menu notifications. SelectItem in turn sets the
 * selected look of the old and new rows and scrolls the new row into view.
 */
#include "ui/list.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {

// ---------------------------------------------------------------- shared

bool ListInfo::SetAttribute(std::string_view name, std::string_view value) {
  // Every colour attribute counts as handled even when its value does not parse; the field then
  // keeps its old colour.
  auto colour = [&](uint32_t& field) {
    if (const auto parsed = ParseColour(value)) field = *parsed;
    return true;
  };
  if (NameEquals(name, "itemheight")) {
    // An unparsable height keeps the current one. itemfont instead falls back to -1, which means
    // no item font.
    itemHeight = ParseInt(value, itemHeight);
    return true;
  }
  if (NameEquals(name, "itemfont")) {
    itemFont = ParseInt(value, -1);
    return true;
  }
  if (NameEquals(name, "itemtextpadding")) {
    itemTextPadding = ParseEdges(value);
    return true;
  }
  if (NameEquals(name, "itemalign")) {
    // Vertical centring is always set. Any value other than center or right, including an empty
    // one, means left.
    itemAlign = Qt::AlignVCenter;
    if (NameEquals(value, "center")) itemAlign |= Qt::AlignHCenter;
    else if (NameEquals(value, "right")) itemAlign |= Qt::AlignRight;
    else itemAlign |= Qt::AlignLeft;
    return true;
  }
  if (NameEquals(name, "itemtextcolor")) return colour(itemTextColor);
  if (NameEquals(name, "itembkcolor")) return colour(itemBkColor);
  if (NameEquals(name, "selecteditemtextcolor")) return colour(selectedItemTextColor);
  // selectedbkcolor and hotbkcolor are accepted as other names for the same fields.
  if (NameEquals(name, "selecteditembkcolor") || NameEquals(name, "selectedbkcolor")) return colour(selectedItemBkColor);
  if (NameEquals(name, "hotitemtextcolor")) return colour(hotItemTextColor);
  if (NameEquals(name, "hotitembkcolor") || NameEquals(name, "hotbkcolor")) return colour(hotItemBkColor);
  if (NameEquals(name, "disableditemtextcolor")) return colour(disabledItemTextColor);
  if (NameEquals(name, "itemlinecolor")) return colour(lineColor);
  // False tells CListUI::SetAttribute to pass the attribute on to the layout.
  return false;
}

namespace list_detail {

IListItemUI* AsListItem(CControlUI* control) { return dynamic_cast<IListItemUI*>(control); }

uint32_t RowBkColor(const IListItemUI& row, const CControlUI& control) {
  const IListOwnerUI* owner = row.GetOwner();
  if (owner == nullptr) return 0;
  const ListInfo& info = owner->GetListInfo();
  // The order is selected, then hot (only when enabled), then the plain item colour. A list colour
  // of 0 means unset and falls to the next case. The item colour is skipped when the row has its
  // own background colour, so that colour shows instead.
  if (row.IsSelected() && info.selectedItemBkColor != 0) return info.selectedItemBkColor;
  if (row.IsHot() && control.IsEnabled() && info.hotItemBkColor != 0) return info.hotItemBkColor;
  return control.GetBkColor() != 0 ? 0 : info.itemBkColor;
}

uint32_t RowTextColor(const IListItemUI& row, const CControlUI& control) {
  const IListOwnerUI* owner = row.GetOwner();
  if (owner == nullptr) return control.GetTextColor();
  const ListInfo& info = owner->GetListInfo();
  // A disabled row prefers its own disabled colour, then the list's. If both are 0, it falls
  // through to the selected, hot and normal colours like an enabled row.
  if (!control.IsEnabled()) {
    if (control.GetDisabledTextColor() != 0) return control.GetDisabledTextColor();
    if (info.disabledItemTextColor != 0) return info.disabledItemTextColor;
  }
  if (row.IsSelected() && info.selectedItemTextColor != 0) return info.selectedItemTextColor;
  if (row.IsHot() && info.hotItemTextColor != 0) return info.hotItemTextColor;
  // The row's own text colour wins over the list's item colour; 0 means none is set.
  return control.GetTextColor() != 0 ? control.GetTextColor() : info.itemTextColor;
}

}  // namespace list_detail

namespace {

void PaintRowBackground(QPainter& painter, const IListItemUI& row, const CControlUI& control) {
  const uint32_t colour = list_detail::RowBkColor(row, control);
  // Only the top byte is tested, so a colour with alpha 0 paints nothing.
  if ((colour >> 24) != 0) painter.fillRect(control.rect(), ColourOf(colour));
  const IListOwnerUI* owner = row.GetOwner();
  if (owner != nullptr && (owner->GetListInfo().lineColor >> 24) != 0) {
    const QRect r = control.rect();
    // The separator is one pixel high and lies on the row's bottom pixel row, inside its
    // rectangle.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ColourOf(owner->GetListInfo().lineColor));
  }
}

int IndexInOwner(const IListItemUI& row, const CControlUI* control) {
  // The owner is cast to a container to find the row's position; an owner that is not a container
  // gives -1.
  const auto* container = dynamic_cast<const CContainerUI*>(row.GetOwner());
  return container != nullptr ? container->GetItemIndex(control) : -1;
}

QSize RowEstimate(const IListItemUI& row, QSize own) {
  // A row with no height of its own (0 or less) takes the list's itemheight. This is why AddAt
  // sets the owner before the insertion's layout.
  if (own.height() <= 0 && row.GetOwner() != nullptr) own.setHeight(row.GetOwner()->GetListInfo().itemHeight);
  return own;
}

// What a row does with the mouse, shared by both kinds of rows. Returns true
// when the event was used.
bool RowPress(IListItemUI& row, CControlUI* control, QMouseEvent* event, bool& pressed) {
  IListOwnerUI* owner = row.GetOwner();
  if (owner == nullptr || !control->IsEnabled()) return false;
  const int index = IndexInOwner(row, control);
  if (event->button() == Qt::LeftButton) {
    pressed = true;
    // A left press selects the row with focus and a notification, and marks it pressed so that the
    // matching release can send the click.
    owner->SelectItem(index, true, true);
    return true;
  }
  if (event->button() == Qt::RightButton) {
    // SelectItem sends a notification whose handler may delete this row. The QPointer shows
    // whether the row still exists before the menu notification uses it.
    QPointer<CControlUI> guard(control);
    owner->SelectItem(index, true, true);
    if (!guard.isNull() && owner->IsContextMenuUsed()) {
      const QPoint global = event->globalPosition().toPoint();
      // The global x travels in the first parameter, cast through intptr_t so that a negative
      // screen coordinate keeps its value; y goes in the second parameter.
      control->SendNotify(notify::kMenu, static_cast<uintptr_t>(static_cast<intptr_t>(global.x())), global.y());
    }
    return true;
  }
  return false;
}

bool RowRelease(CControlUI* control, QMouseEvent* event, bool& pressed) {
  // Only a release that follows a press on this row counts. The click is sent only if the pointer
  // is still inside the row, so dragging out cancels it, but the release is consumed either way.
  if (event->button() != Qt::LeftButton || !pressed) return false;
  pressed = false;
  if (control->rect().contains(event->position().toPoint()) && control->IsEnabled()) {
    control->SendNotify(notify::kItemClick);
  }
  return true;
}

bool RowDoubleClick(CControlUI* control, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !control->IsEnabled()) return false;
  control->SendNotify(notify::kItemActivate);
  return true;
}

bool RowContextMenu(IListItemUI& row, CControlUI* control, QContextMenuEvent* event) {
  // Right clicks are handled on the press; this is the menu key.
  if (event->reason() == QContextMenuEvent::Mouse) return true;
  // A menu-key request opens a menu only on an enabled row whose owner uses context menus. The
  // position sent is the global position Qt gives the event.
  if (row.GetOwner() == nullptr || !row.GetOwner()->IsContextMenuUsed() || !control->IsEnabled()) return false;
  const QPoint global = event->globalPos();
  control->SendNotify(notify::kMenu, static_cast<uintptr_t>(static_cast<intptr_t>(global.x())), global.y());
  return true;
}

}  // namespace

// ---------------------------------------------------------------- label row

CListLabelElementUI::CListLabelElementUI(QWidget* parent) : CLabelUI(parent) {}

std::string CListLabelElementUI::GetClass() const { return "ListLabelElement"; }

CControlUI* CListLabelElementUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "ListLabelElement") || NameEquals(name, "ListItem")) return this;
  return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetVisible(bool visible) {
  // Visibility is compared before the change, so the owner hears only of real changes.
  const bool changed = visible != IsVisible();
  CLabelUI::SetVisible(visible);
  if (changed && owner_ != nullptr) owner_->ItemChanged(this);
}

void CListLabelElementUI::SetSelectedLook(bool selected) {
  selected_ = selected;
  update();
}

int CListLabelElementUI::GetIndex() const { return IndexInOwner(*this, this); }

QSize CListLabelElementUI::EstimateSize(QSize available) const {
  return RowEstimate(*this, CLabelUI::EstimateSize(available));
}

void CListLabelElementUI::OnTextChanged() {
  CLabelUI::OnTextChanged();
  if (owner_ != nullptr) owner_->ItemChanged(this);
}

void CListLabelElementUI::PaintBkColor(QPainter& painter) {
  CLabelUI::PaintBkColor(painter);
  PaintRowBackground(painter, *this, *this);
}

void CListLabelElementUI::PaintText(QPainter& painter) {
  if (owner_ == nullptr) {
    CLabelUI::PaintText(painter);
    return;
  }
  // The row's own font, padding and alignment win over the owner's item look.
  const ListInfo& info = owner_->GetListInfo();
  // Padding that is all zero means the row set none, so the list's item padding applies. Any
  // non-zero edge keeps the row's own padding.
  const bool ownPadding = !(GetTextPadding() == Edges{});
  QRect box = TextRect();
  if (!ownPadding) {
    const Edges pad = info.itemTextPadding;
    box = rect().adjusted(Scaled(pad.left), Scaled(pad.top), -Scaled(pad.right), -Scaled(pad.bottom));
  }
  QFont font = ControlFont();
  // A font id of -1 means the row set none, so the list's itemfont is used when it has one.
  if (GetFont() == -1 && info.itemFont != -1) {
    font = CResourceManager::Instance().Font(info.itemFont, GetManager() != nullptr ? GetManager()->GetDPI() : 96);
  }
  // An alignment of 0 means none is set, so the list's itemalign applies. DrawTextBox still fills
  // any missing part from the default.
  const int align = GetTextAlign() != 0 ? GetTextAlign() : info.itemAlign;
  DrawTextBox(painter, DisplayText(), list_detail::RowTextColor(*this, *this), box, font, align);
}

void CListLabelElementUI::mousePressEvent(QMouseEvent* event) {
  if (!RowPress(*this, this, event, pressed_)) CLabelUI::mousePressEvent(event);
}

void CListLabelElementUI::mouseReleaseEvent(QMouseEvent* event) {
  if (!RowRelease(this, event, pressed_)) CLabelUI::mouseReleaseEvent(event);
}

void CListLabelElementUI::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!RowDoubleClick(this, event)) CLabelUI::mouseDoubleClickEvent(event);
}

void CListLabelElementUI::contextMenuEvent(QContextMenuEvent* event) {
  if (!RowContextMenu(*this, this, event)) CLabelUI::contextMenuEvent(event);
}

void CListLabelElementUI::enterEvent(QEnterEvent* event) {
  // The hot state changes the row's colours, so the row repaints at once on entering and leaving.
  hot_ = true;
  update();
  CLabelUI::enterEvent(event);
}

void CListLabelElementUI::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  CLabelUI::leaveEvent(event);
}

// ---------------------------------------------------------------- container row

CListContainerElementUI::CListContainerElementUI(QWidget* parent) : CHorizontalLayoutUI(parent) {}

std::string CListContainerElementUI::GetClass() const { return "ListContainerElement"; }

CControlUI* CListContainerElementUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "ListContainerElement") || NameEquals(name, "ListItem")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CListContainerElementUI::SetVisible(bool visible) {
  const bool changed = visible != IsVisible();
  CHorizontalLayoutUI::SetVisible(visible);
  if (changed && owner_ != nullptr) owner_->ItemChanged(this);
}

void CListContainerElementUI::SetSelectedLook(bool selected) {
  selected_ = selected;
  update();
}

int CListContainerElementUI::GetIndex() const { return IndexInOwner(*this, this); }

QSize CListContainerElementUI::EstimateSize(QSize available) const {
  return RowEstimate(*this, CHorizontalLayoutUI::EstimateSize(available));
}

// Paints the same row background as the label row; the row's children draw its contents.
void CListContainerElementUI::PaintBkColor(QPainter& painter) {
  CHorizontalLayoutUI::PaintBkColor(painter);
  PaintRowBackground(painter, *this, *this);
}

void CListContainerElementUI::mousePressEvent(QMouseEvent* event) {
  if (!RowPress(*this, this, event, pressed_)) CHorizontalLayoutUI::mousePressEvent(event);
}

void CListContainerElementUI::mouseReleaseEvent(QMouseEvent* event) {
  if (!RowRelease(this, event, pressed_)) CHorizontalLayoutUI::mouseReleaseEvent(event);
}

void CListContainerElementUI::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!RowDoubleClick(this, event)) CHorizontalLayoutUI::mouseDoubleClickEvent(event);
}

void CListContainerElementUI::contextMenuEvent(QContextMenuEvent* event) {
  if (!RowContextMenu(*this, this, event)) CHorizontalLayoutUI::contextMenuEvent(event);
}

void CListContainerElementUI::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  CHorizontalLayoutUI::enterEvent(event);
}

void CListContainerElementUI::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  CHorizontalLayoutUI::leaveEvent(event);
}

// ---------------------------------------------------------------- list

CListUI::CListUI(QWidget* parent) : CVerticalLayoutUI(parent) {
  // Strong focus lets the list take keyboard focus by click or tab, so arrow keys reach
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  EnableScrollBar(true);
}

std::string CListUI::GetClass() const { return "List"; }

CControlUI* CListUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "List")) return this;
  return CVerticalLayoutUI::GetInterface(name);
}

bool CListUI::AddAt(CControlUI* control, int index) {
  // Only controls that are list rows can be added; anything else is refused.
  IListItemUI* row = list_detail::AsListItem(control);
  if (row == nullptr) return false;
  // The row's height may be the list's item height: it has its owner before
  // the one layout of the insertion.
  IListOwnerUI* const previousOwner = row->GetOwner();
  row->SetOwner(this);
  // If the insertion fails, the previous owner is put back, so a refused row is left as it was.
  if (!CVerticalLayoutUI::AddAt(control, index)) {
    row->SetOwner(previousOwner);
    return false;
  }
  // The new row starts unselected. Inserting at or before the selection shifts it to keep the same
  // row selected: with curSel_ at 3, adding at 2 or at 3 moves it to 4.
  row->SetSelectedLook(false);
  if (curSel_ >= 0 && index <= curSel_) ++curSel_;
  return true;
}

bool CListUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  if (control == nullptr) return false;
  // The owner is cleared before the removal. Afterwards the selection is dropped if the selected
  // row went, and moves down by one if an earlier row did.
  if (IListItemUI* row = list_detail::AsListItem(control)) row->SetOwner(nullptr);
  if (!CVerticalLayoutUI::RemoveAt(index)) return false;
  if (index == curSel_) curSel_ = -1;
  else if (index < curSel_) --curSel_;
  return true;
}

void CListUI::RemoveAll() {
  const BatchUpdate batch(this);
  CVerticalLayoutUI::RemoveAll();
  // No row is left, so the selection and the scroll position are reset.
  curSel_ = -1;
  SetScrollPos(0);
}

bool CListUI::SelectItem(int index, bool takeFocus, bool sendNotify) {
  // -1 is a valid index that means no selection; any other index out of range is refused. Focus is
  // taken even when the index is already selected.
  if (index < -1 || index >= GetCount()) return false;
  if (takeFocus) setFocus(Qt::OtherFocusReason);
  if (index == curSel_) return true;
  const int old = curSel_;
  if (IListItemUI* row = list_detail::AsListItem(GetItemAt(old))) row->SetSelectedLook(false);
  curSel_ = index;
  if (IListItemUI* row = list_detail::AsListItem(GetItemAt(index))) row->SetSelectedLook(true);
  EnsureVisible(index);
  // The notification carries the new index and the old one, with the index cast the same way as
  // the menu coordinates.
  if (sendNotify) SendNotify(notify::kItemSelect, static_cast<uintptr_t>(static_cast<intptr_t>(index)), old);
  return true;
}

// A change in a row's visibility or text only repaints the list here.
void CListUI::ItemChanged(CControlUI*) { update(); }

void CListUI::EnsureVisible(int index) {
  if (CControlUI* row = GetItemAt(index)) ScrollIntoView(row);
}

void CListUI::UserSelect(CControlUI* row) {
  const int index = GetItemIndex(row);
  if (index >= 0) SelectItem(index, true, true);
}

void CListUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "menu")) {
    SetContextMenuUsed(ParseBool(value));
  } else if (info_.SetAttribute(name, value)) {
    NeedLayout();
    update();
    for (CControlUI* item : items_) item->update();
  } else {
    CVerticalLayoutUI::SetAttribute(name, value);
  }
}

CControlUI* CListUI::RowAt(const QPoint& pos) const {
  for (CControlUI* item : items_) {
    // Returns the first visible row whose geometry holds the point, with the point in the list's
    // coordinates.
    if (item->IsVisible() && item->geometry().contains(pos)) return item;
  }
  return nullptr;
}

void CListUI::mousePressEvent(QMouseEvent* event) {
  // Rows that take no mouse input let their clicks through to here.
  if (IsMouseEnabled() && IsEnabled() && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
    if (CControlUI* row = RowAt(event->position().toPoint())) {
      if (row->IsEnabled()) UserSelect(row);
      event->accept();
      return;
    }
  }
  CVerticalLayoutUI::mousePressEvent(event);
}

void CListUI::keyPressEvent(QKeyEvent* event) {
  auto step = [this](int from, int direction) {
    // Walks from `from` in `direction`, skipping hidden and disabled rows; gives -1 when no row is
    // left.
    for (int i = from + direction; i >= 0 && i < GetCount(); i += direction) {
      CControlUI* row = GetItemAt(i);
      if (row->IsVisible() && row->IsEnabled()) return i;
    }
    return -1;
  };
  int target = -1;
  switch (event->key()) {
    case Qt::Key_Up:
      // With no selection, Up starts past the last row and so picks the last selectable row, and
      // Down starts from -1 and picks the first.
      target = step(curSel_ < 0 ? GetCount() : curSel_, -1);
      break;
    case Qt::Key_Down:
      target = step(curSel_, 1);
      break;
    case Qt::Key_Home:
      target = step(-1, 1);
      break;
    case Qt::Key_End:
      target = step(GetCount(), -1);
      break;
    default:
      CVerticalLayoutUI::keyPressEvent(event);
      return;
  }
  // Keyboard selection does not move focus but still notifies. When no row qualifies, the key is
  // still accepted and the selection stays.
  if (target >= 0) SelectItem(target, false, true);
  event->accept();
}

}  // namespace ririr
