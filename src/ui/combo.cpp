/*
 * Implements a drop-down list whose items are CListLabelElementUI controls parented to a hidden
 * store widget, so they carry text, font, tooltip and enabled state but are never painted in
 * place. curSel_ is the selected index (-1 for none) and is kept in step with insertions and
 * removals; the closed control paints only the selected item's text over a status image or a
 * chevron. The drop-down is a popup frame created on first opening, holding a QListWidget that
 * FillDropDown rebuilds from the visible items. A click or activation in that list, or an arrow
 * key on the control, goes through UserChoose, which closes the popup and then selects with
 * notification.
 */
#include "ui/combo.h"

#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {

CComboUI::CComboUI(QWidget* parent) : CContainerUI(parent), store_(new QWidget(this)) {
  // Items live under a widget that is never shown: they carry data, the
  // drop-down shows them.
  store_->setObjectName("ririr_combo_items");
  store_->hide();
  setFocusPolicy(Qt::StrongFocus);
  // The wide right padding keeps the text clear of the chevron drawn near the right edge.
  SetTextPadding(Edges{6, 0, 22, 0});
}

CComboUI::~CComboUI() {
  // Deleting the popup also deletes dropList_, its child.
  delete popup_;
  // The items go with the store; they must not report back meanwhile.
  for (CControlUI* item : items_) {
    if (IListItemUI* row = list_detail::AsListItem(item)) row->SetOwner(nullptr);
  }
  items_.clear();
}

std::string CComboUI::GetClass() const { return "Combo"; }

CControlUI* CComboUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Combo")) return this;
  return CContainerUI::GetInterface(name);
}

std::string CComboUI::GetText() const {
  const CControlUI* item = GetItemAt(curSel_);
  return item != nullptr ? item->GetText() : std::string();
}

bool CComboUI::AddAt(CControlUI* control, int index) {
  auto* item = qobject_cast<CListLabelElementUI*>(control);
  // Only list label elements are accepted; a null or other control, an index past the end or a
  // control already present is refused. An index equal to GetCount() appends.
  if (item == nullptr || index < 0 || index > GetCount() || GetItemIndex(control) >= 0) return false;
  item->setParent(store_);
  items_.insert(items_.begin() + index, item);
  item->SetManager(GetManager());
  item->SetOwner(this);
  item->SetSelectedLook(false);
  // Keeps curSel_ on the same item; e.g. with curSel_ 2, inserting at 1 or 2 makes it 3.
  if (curSel_ >= 0 && index <= curSel_) ++curSel_;
  // A selectedid given before its item existed is applied silently once that index is filled; e.g.
  // selectedid 2 on an empty combo selects the third item appended.
  if (curSel_ < 0 && initialSel_ == index) SelectItem(index, false, false);
  // An open list is rebuilt so that its stored indices match the new order.
  if (IsDropDownVisible()) FillDropDown();
  return true;
}

bool CComboUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  if (control == nullptr) return false;
  if (IListItemUI* row = list_detail::AsListItem(control)) row->SetOwner(nullptr);
  if (!CContainerUI::RemoveAt(index)) return false;
  // Removing the selected item leaves no selection and repaints empty text without notifying;
  // removing an earlier item shifts curSel_ down by one.
  if (index == curSel_) {
    curSel_ = -1;
    update();
  } else if (index < curSel_) {
    --curSel_;
  }
  if (IsDropDownVisible()) FillDropDown();
  return true;
}

void CComboUI::RemoveAll() {
  CContainerUI::RemoveAll();
  // Clears the selection without an itemselect notification.
  curSel_ = -1;
  update();
}

bool CComboUI::SelectItem(int index, bool takeFocus, bool sendNotify) {
  // -1 is allowed and clears the selection. Focus is taken even when the index is already
  // selected, but not when it is out of range.
  if (index < -1 || index >= GetCount()) return false;
  if (takeFocus) setFocus(Qt::OtherFocusReason);
  if (index == curSel_) return true;
  const int old = curSel_;
  if (IListItemUI* row = list_detail::AsListItem(GetItemAt(old))) row->SetSelectedLook(false);
  curSel_ = index;
  if (IListItemUI* row = list_detail::AsListItem(GetItemAt(index))) row->SetSelectedLook(true);
  update();
  // Sends the new index as the first parameter, where -1 widens through intptr_t to all ones, and
  // the previous index as the second; e.g. going from 3 to -1 sends UINTPTR_MAX and 3.
  if (sendNotify) SendNotify(notify::kItemSelect, static_cast<uintptr_t>(static_cast<intptr_t>(index)), old);
  return true;
}

void CComboUI::ItemChanged(CControlUI* item) {
  if (GetItemIndex(item) == curSel_) update();
  if (IsDropDownVisible()) FillDropDown();
}

void CComboUI::UserChoose(int index) {
  // The popup is closed first, so an itemselect handler finds the list already closed.
  CloseDropDown();
  SelectItem(index, false, true);
}

// Scans from index+step in direction step for the first visible, enabled item and returns -1 past
// either end; e.g. (-1, 1) finds the first and (GetCount(), -1) the last.
int CComboUI::NextVisible(int index, int step) const {
  for (int i = index + step; i >= 0 && i < GetCount(); i += step) {
    const CControlUI* item = GetItemAt(i);
    if (item->IsVisible() && item->IsEnabled()) return i;
  }
  return -1;
}

void CComboUI::ShowDropDown() {
  if (!IsEnabled()) return;
  // Created on the first opening and reused afterwards; closing only hides it.
  if (popup_ == nullptr) {
    popup_ = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    popup_->setObjectName("ririr_combo_popup");
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(0, 0, 0, 0);
    dropList_ = new QListWidget(popup_);
    dropList_->setObjectName("ririr_combo_dropdown");
    dropList_->setFrameShape(QFrame::NoFrame);
    dropList_->setUniformItemSizes(true);
    layout->addWidget(dropList_);
    connect(dropList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* entry) { UserChoose(entry->data(Qt::UserRole).toInt()); });
    connect(dropList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* entry) { UserChoose(entry->data(Qt::UserRole).toInt()); });
  }
  FillDropDown();
  const int rowHeight = GetManager() != nullptr ? GetManager()->Scale(info_.itemHeight) : info_.itemHeight;
  // Between 1 and dropRows_ rows are shown; e.g. 25 items, dropRows_ 10 and row height 20 give a
  // popup 202 pixels high, and the rest scroll.
  const int rows = std::clamp(dropList_->count(), 1, dropRows_);
  popup_->resize(width(), rows * rowHeight + 2);
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
  dropList_->setFocus(Qt::PopupFocusReason);
}

void CComboUI::CloseDropDown() {
  if (popup_ != nullptr) popup_->hide();
}

bool CComboUI::IsDropDownVisible() const { return popup_ != nullptr && popup_->isVisible(); }

void CComboUI::FillDropDown() {
  if (dropList_ == nullptr) return;
  const int dpi = GetManager() != nullptr ? GetManager()->GetDPI() : 96;
  const int rowHeight = GetManager() != nullptr ? GetManager()->Scale(info_.itemHeight) : info_.itemHeight;
  dropList_->clear();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* item = GetItemAt(i);
    // Hidden items get no entry; disabled items are listed but cannot be chosen.
    if (!item->IsVisible()) continue;
    auto* entry = new QListWidgetItem(ToQString(item->GetText()), dropList_);
    entry->setData(Qt::UserRole, i);
    entry->setToolTip(ToQString(item->GetToolTip()));
    // A fixed height on the item, scaled like the shared height, overrides info_.itemHeight for
    // that row.
    const int height = item->GetFixedHeight() > 0 ? (GetManager() != nullptr ? GetManager()->Scale(item->GetFixedHeight()) : item->GetFixedHeight()) : rowHeight;
    entry->setSizeHint(QSize(0, height));
    entry->setFont(CResourceManager::Instance().Font(item->GetFont() != -1 ? item->GetFont() : info_.itemFont, dpi));
    if (!item->IsEnabled()) entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
    if (i == curSel_) dropList_->setCurrentItem(entry);
  }
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value) {
  // info_ gets the item appearance attributes first; a name it takes is not seen by the rest.
  if (info_.SetAttribute(name, value)) return;
  if (NameEquals(name, "normalimage")) SetNormalImage(value);
  else if (NameEquals(name, "hotimage")) SetHotImage(value);
  else if (NameEquals(name, "pushedimage")) SetPushedImage(value);
  else if (NameEquals(name, "disabledimage")) SetDisabledImage(value);
  else if (NameEquals(name, "dropboxsize")) SetDropBoxSize(ParseInt(value, 10));
  else if (NameEquals(name, "selectedid")) {
    // Stored as well as applied: when the items are not added yet the call below fails, and AddAt
    // applies the value later.
    initialSel_ = ParseInt(value, -1);
    SelectItem(initialSel_, false, false);
  }
  else CContainerUI::SetAttribute(name, value);
}

void CComboUI::DoLayout() {
  // Nothing to place: the items are shown by the drop-down only.
}

void CComboUI::ReloadText() {
  CContainerUI::ReloadText();
  update();
}

QSize CComboUI::EstimateSize(QSize available) const { return CControlUI::EstimateSize(available); }

void CComboUI::PaintStatusImage(QPainter& painter) {
  // Falls through disabled, then pushed while open, then hot, then normal; a state whose DrawImage
  // returns false drops to the next.
  if (!IsEnabled() && DrawImage(painter, disabledImage_)) return;
  if (IsEnabled()) {
    if (IsDropDownVisible() && DrawImage(painter, pushedImage_)) return;
    if (hot_ && DrawImage(painter, hotImage_)) return;
  }
  if (DrawImage(painter, normalImage_)) return;
  // A normal image that is set but does not draw leaves the background empty instead of drawing
  // the chevron.
  if (!normalImage_.empty()) return;
  // Without images: a chevron at the right edge.
  const uint32_t argb = EffectiveTextColor();
  // A zero alpha byte means no colour is set, so the palette's text colour is used.
  const QColor colour = (argb >> 24) != 0 ? ColourOf(argb) : palette().color(QPalette::WindowText);
  const int size = std::max(4, height() / 6);
  // A downward chevron centred 11 pixels from the right edge, its half-width a sixth of the height
  // and at least 4.
  const QPointF centre(width() - 11.0, height() / 2.0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour, 1.5));
  painter.drawLine(centre + QPointF(-size, -size / 2.0), centre + QPointF(0, size / 2.0));
  painter.drawLine(centre + QPointF(0, size / 2.0), centre + QPointF(size, -size / 2.0));
  painter.restore();
}

void CComboUI::PaintText(QPainter& painter) {
  const std::string text = GetText();
  if (text.empty()) return;
  const Edges& pad = GetTextPadding();
  const int dpi = GetManager() != nullptr ? GetManager()->GetDPI() : 96;
  auto scaled = [this](int length) { return GetManager() != nullptr ? GetManager()->Scale(length) : length; };
  const QRect box = rect().adjusted(scaled(pad.left), scaled(pad.top), -scaled(pad.right), -scaled(pad.bottom));
  int align = GetTextAlign();
  // Only an axis the align leaves unset gets a default, left or vertically centred.
  if ((align & Qt::AlignHorizontal_Mask) == 0) align |= Qt::AlignLeft;
  if ((align & Qt::AlignVertical_Mask) == 0) align |= Qt::AlignVCenter;
  const uint32_t argb = EffectiveTextColor();
  const QFont font = CResourceManager::Instance().Font(GetFont(), dpi);
  painter.save();
  painter.setFont(font);
  painter.setPen((argb >> 24) != 0 ? ColourOf(argb) : palette().color(QPalette::WindowText));
  painter.drawText(box, align | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(ToQString(text), Qt::ElideRight, box.width()));
  painter.restore();
}

void CComboUI::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !IsEnabled() || !IsMouseEnabled()) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  if (IsDropDownVisible()) CloseDropDown();
  else ShowDropDown();
  event->accept();
}

void CComboUI::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // These keys only open the list; they never close it.
  if ((key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || key == Qt::Key_Space ||
      key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4) {
    ShowDropDown();
    event->accept();
    return;
  }
  int target = -1;
  // Plain arrows, Home and End select directly without opening the list, notifying each change; Up
  // with no selection starts from the end and picks the last usable item.
  if (key == Qt::Key_Down) target = NextVisible(curSel_, 1);
  else if (key == Qt::Key_Up) target = NextVisible(curSel_ < 0 ? GetCount() : curSel_, -1);
  else if (key == Qt::Key_Home) target = NextVisible(-1, 1);
  else if (key == Qt::Key_End) target = NextVisible(GetCount(), -1);
  else {
    CContainerUI::keyPressEvent(event);
    return;
  }
  // With no usable item in that direction nothing changes, but the key is still consumed.
  if (target >= 0) UserChoose(target);
  event->accept();
}

void CComboUI::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls the page around the combo, never its value.
  event->ignore();
}

void CComboUI::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  CContainerUI::enterEvent(event);
}

void CComboUI::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  CContainerUI::leaveEvent(event);
}

}  // namespace ririr
