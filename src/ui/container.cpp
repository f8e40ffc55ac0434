/*
 * Lays out and owns the child controls of the container kinds: a plain container stacks every
 * child over its inner rectangle, the vertical and horizontal layouts place children in a line,
 * and the tab layout shows one page. Every structural change calls NeedLayout, which lays out at
 * once or, inside a batch, only marks the container so that FinishBatch lays out once at the end
 * of the outermost batch. With a vertical scroll bar, layouts shift children by the scroll value,
 * FinishLayout resizes the bar from the content height, and UpdateChildrenInView hides the widgets
 * of children outside the view.
 */
#include "ui/container.h"

#include <QApplication>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

#include "ui/paint_manager.h"

namespace ririr {
namespace {

// The lower bound wins when the bounds cross: Clamp(5, 10, 3) is max(10, min(5, 3)) = 10, so a
// minimum size beats a smaller maximum.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Only these children are placed by the fill and line layouts; floating ones are placed by
// LayoutFloats, hidden ones not at all.
bool TakesPart(const CControlUI* item) { return item->IsVisible() && !item->IsFloat(); }

// The child of `container` that holds the focus widget, if any.
const QWidget* FocusedChild(const QWidget* container) {
  // Walks up from the focus widget to the ancestor whose parent is the container; nullptr when the
  // focus is outside it or nothing has focus.
  const QWidget* focus = QApplication::focusWidget();
  while (focus != nullptr && focus->parentWidget() != container) focus = focus->parentWidget();
  return focus;
}

}  // namespace

// ---------------------------------------------------------------- container

CContainerUI::CContainerUI(QWidget* parent) : CControlUI(parent) {}

// Swapping empties items_ first, so a child that looks itself up during its deletion finds no
// index into a list that is being torn down.
CContainerUI::~CContainerUI() {
  // Children go first, while this is still a container they can report to.
  std::vector<CControlUI*> children;
  children.swap(items_);
  for (CControlUI* child : children) delete child;
}

std::string CContainerUI::GetClass() const { return "Container"; }

CControlUI* CContainerUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Container")) return this;
  return CControlUI::GetInterface(name);
}

// Any index outside [0, count) gives nullptr rather than undefined access.
CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
  const auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// The index is the final position: with A, B, C, SetItemIndex(A, 2) gives B, C, A. It is checked
// against the count before the erase, and the count is the same after the re-insert.
bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  const int from = GetItemIndex(control);
  if (from < 0 || index < 0 || index >= GetCount()) return false;
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + index, control);
  NeedLayout();
  return true;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // The index may equal the count (append); null controls and controls already in the list are
  // refused.
  if (control == nullptr || index < 0 || index > GetCount() || GetItemIndex(control) >= 0) return false;
  control->setParent(this);
  items_.insert(items_.begin() + index, control);
  control->SetManager(GetManager());
  // In a scrolling container the layout shows the child once it is in view.
  // A container that is not shown yet shows its children when it is shown
  // (showEvent): a child built into a container outside any window is then
  // styled once, in its final place, not first where it was built and again
  // when it moved into the window.
  control->SetOutOfView(vscroll_ != nullptr);
  // Native visibility is only touched while the container is shown; otherwise showEvent shows the
  // child later.
  if (isVisible()) control->QWidget::setVisible(control->IsVisible() && !control->IsOutOfView());
  // The bar stays above the children (a batch's layout raises it when shown).
  if (vscroll_ != nullptr && !InBatch()) vscroll_->raise();
  NeedLayout();
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  return index >= 0 && RemoveAt(index);
}

// The child leaves items_ before anything else, so nothing running during the teardown below finds
// it among the children.
bool CContainerUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  if (control == nullptr) return false;
  items_.erase(items_.begin() + index);
  control->KillAllTimers();
  control->hide();
  control->SetManager(nullptr);
  // Removal may come from the control's own notification or timer; it goes
  // when the event loop next runs, and nothing finds it meanwhile. It stays
  // this widget's child until then: taking it out of the window would walk
  // the window's whole focus chain, for every removed control.
  control->deleteLater();
  NeedLayout();
  return true;
}

void CContainerUI::RemoveAll() {
  // One layout at the end of the batch instead of one per removed child.
  const BatchUpdate batch(this);
  // From the end: each removal is then as cheap as it can be.
  while (!items_.empty()) RemoveAt(GetCount() - 1);
}

// Unlike RemoveAt the child is not deleted; setParent(nullptr) makes it a hidden top-level widget
// owned by the caller.
CControlUI* CContainerUI::Detach(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  // Out of view only as this container's child.
  control->SetOutOfView(false);
  control->hide();
  control->SetManager(nullptr);
  control->setParent(nullptr);
  NeedLayout();
  return control;
}

void CContainerUI::SetInset(const Edges& inset) {
  inset_ = inset;
  NeedLayout();
}

void CContainerUI::SetChildPadding(int padding) {
  // Negative paddings count as no gap.
  childPadding_ = std::max(0, padding);
  NeedLayout();
}

void CContainerUI::SetChildAlign(int align) {
  // Only the horizontal bits are kept, so a combined flag cannot change the vertical alignment.
  childAlign_ = align & Qt::AlignHorizontal_Mask;
  NeedLayout();
}

void CContainerUI::SetChildVAlign(int align) {
  childVAlign_ = align & Qt::AlignVertical_Mask;
  NeedLayout();
}

void CContainerUI::SetMouseChildEnabled(bool enabled) {
  mouseChildEnabled_ = enabled;
  // Applies to the children present now.
  for (CControlUI* item : items_) item->SetMouseEnabled(enabled);
}

void CContainerUI::EnableScrollBar(bool vertical) {
  if (vertical && vscroll_ == nullptr) {
    // Starts hidden; UpdateScrollBar shows it once the content overflows.
    vscroll_ = new QScrollBar(Qt::Vertical, this);
    vscroll_->setObjectName("vscrollbar");
    vscroll_->hide();
    // Layouts subtract the scroll value from the children's positions, so scrolling is a
    // re-layout.
    connect(vscroll_, &QScrollBar::valueChanged, this, [this] { NeedLayout(); });
  } else if (!vertical && vscroll_ != nullptr) {
    delete vscroll_;
    vscroll_ = nullptr;
    // Without a bar, a position asked for inside a batch has nothing to apply to, and every child
    // is back in view.
    pendingScrollPos_.reset();
    for (CControlUI* item : items_) item->SetOutOfView(false);
  }
  NeedLayout();
}

int CContainerUI::GetScrollPos() const {
  if (vscroll_ == nullptr) return 0;
  // Inside a batch the asked position is reported (negatives as 0) before it is applied; without a
  // bar the position is always 0.
  return pendingScrollPos_ ? std::max(0, *pendingScrollPos_) : vscroll_->value();
}

void CContainerUI::SetScrollPos(int y) {
  if (vscroll_ == nullptr) return;
  if (InBatch()) {
    // The range is known after the batch's layout.
    pendingScrollPos_ = y;
    pendingScrollTarget_ = nullptr;
    layoutPending_ = true;
    return;
  }
  vscroll_->setValue(y);
}

void CContainerUI::ScrollIntoView(CControlUI* child) {
  if (vscroll_ == nullptr || GetItemIndex(child) < 0) return;
  if (InBatch()) {
    // The child's place is known after the batch's layout.
    pendingScrollTarget_ = child;
    layoutPending_ = true;
    return;
  }
  const QRect inner = InnerRect();
  const QRect pos = child->geometry();
  // Scrolls by the least amount; a child taller than the view is aligned by its top. Example: view
  // top 10, child top -40 lowers the value by 50.
  if (pos.top() < inner.top()) {
    vscroll_->setValue(vscroll_->value() - (inner.top() - pos.top()));
  } else if (pos.bottom() > inner.bottom()) {
    vscroll_->setValue(vscroll_->value() + (pos.bottom() - inner.bottom()));
  }
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "inset")) SetInset(ParseEdges(value));
  else if (NameEquals(name, "childpadding")) SetChildPadding(ParseInt(value));
  else if (NameEquals(name, "mousechild")) SetMouseChildEnabled(ParseBool(value));
  else if (NameEquals(name, "vscrollbar")) EnableScrollBar(ParseBool(value));
  else if (NameEquals(name, "childalign")) {
    // Unknown alignment words fall back to left and top.
    if (NameEquals(value, "center")) SetChildAlign(Qt::AlignHCenter);
    else if (NameEquals(value, "right")) SetChildAlign(Qt::AlignRight);
    else SetChildAlign(Qt::AlignLeft);
  } else if (NameEquals(name, "childvalign")) {
    if (NameEquals(value, "vcenter") || NameEquals(value, "center")) SetChildVAlign(Qt::AlignVCenter);
    else if (NameEquals(value, "bottom")) SetChildVAlign(Qt::AlignBottom);
    else SetChildVAlign(Qt::AlignTop);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// Children get the same manager recursively; the layout uses its scale.
void CContainerUI::SetManager(CPaintManagerUI* manager) {
  CControlUI::SetManager(manager);
  for (CControlUI* item : items_) item->SetManager(manager);
  // Without a window (a removed or detached container) there is no scale to
  // lay out with; the next window lays it out.
  if (manager != nullptr) NeedLayout();
}

CControlUI* CContainerUI::FindControl(std::string_view name) {
  // Depth first: the container itself, then each child's subtree in child order; the first match
  // wins.
  if (CControlUI* self = CControlUI::FindControl(name)) return self;
  for (CControlUI* item : items_) {
    if (CControlUI* found = item->FindControl(name)) return found;
  }
  return nullptr;
}

CControlUI* CContainerUI::FindChildOfClass(std::string_view className) const {
  for (CControlUI* item : items_) {
    // Direct children only, compared as exact strings.
    if (item->GetClass() == className) return item;
  }
  return nullptr;
}

void CContainerUI::ReloadText() {
  CControlUI::ReloadText();
  for (CControlUI* item : items_) item->ReloadText();
}

QSize CContainerUI::EstimateSize(QSize available) const { return CControlUI::EstimateSize(available); }

int CContainerUI::Scaled(int length) const {
  // Without a window lengths stay unscaled.
  return GetManager() != nullptr ? GetManager()->Scale(length) : length;
}

Edges CContainerUI::ScaledEdges(const Edges& e) const {
  return Edges{Scaled(e.left), Scaled(e.top), Scaled(e.right), Scaled(e.bottom)};
}

QRect CContainerUI::InnerRect() const {
  const Edges inset = ScaledEdges(inset_);
  QRect inner = rect().adjusted(inset.left, inset.top, -inset.right, -inset.bottom);
  // isVisibleTo(this) counts the bar even while the container itself is not shown yet.
  if (vscroll_ != nullptr && vscroll_->isVisibleTo(this)) {
    inner.setRight(inner.right() - vscroll_->sizeHint().width());
  }
  return inner;
}

void CContainerUI::SetContentHeight(int height) { contentHeight_ = height; }

// Example: height 300, insets 10 and 10, content 500 give a visible height of 280, an overflow of
// 220, range 0..220 and page step 280.
void CContainerUI::UpdateScrollBar() {
  if (vscroll_ == nullptr) return;
  const Edges inset = ScaledEdges(inset_);
  const int visibleHeight = height() - inset.top - inset.bottom;
  const int overflow = contentHeight_ - visibleHeight;
  const bool needed = overflow > 0;
  if (needed != vscroll_->isVisibleTo(this)) {
    vscroll_->setVisible(needed);
    // A hidden bar keeps no offset, so the children move back to the top.
    if (!needed) vscroll_->setValue(0);
    // FinishLayout sets inScrollUpdate_ around this call, so the nested layout does not come back
    // here.
    DoLayout();  // the inner width changed; this nested layout leaves the bar alone
  }
  if (needed) {
    vscroll_->setRange(0, overflow);
    vscroll_->setPageStep(visibleHeight);
    vscroll_->setSingleStep(Scaled(30));
    const int width = vscroll_->sizeHint().width();
    // rect().right() + 1 is the width, so the bar sits against the right inset.
    vscroll_->setGeometry(rect().right() + 1 - inset.right - width, inset.top, width, visibleHeight);
    vscroll_->raise();
  }
}

void CContainerUI::LayoutFloats() {
  for (CControlUI* item : items_) {
    if (!item->IsVisible() || !item->IsFloat()) continue;
    const QRect pos = item->GetFloatPos();
    // Float positions are scaled as a whole and are relative to the container's top-left corner,
    // not its inset.
    item->SetPos(QRect(Scaled(pos.left()), Scaled(pos.top()), Scaled(pos.width()), Scaled(pos.height())));
  }
}

void CContainerUI::DoLayout() {
  const QRect inner = InnerRect();
  for (CControlUI* item : items_) {
    if (!TakesPart(item)) continue;
    const Edges pad = ScaledEdges(item->GetPadding());
    QRect area = inner.adjusted(pad.left, pad.top, -pad.right, -pad.bottom);
    const QSize wanted = item->EstimateSize(area.size());
    // Wanted sizes are 96-dpi lengths; zero or less means the child fills the padded area.
    int w = wanted.width() > 0 ? Scaled(wanted.width()) : area.width();
    int h = wanted.height() > 0 ? Scaled(wanted.height()) : area.height();
    w = Clamp(w, Scaled(item->GetMinWidth()), Scaled(item->GetMaxWidth()));
    h = Clamp(h, Scaled(item->GetMinHeight()), Scaled(item->GetMaxHeight()));
    int x = area.left();
    int y = area.top();
    // Example: area width 200 and w 50 move x by 75; a child wider than the area overhangs both
    // sides equally.
    if (childAlign_ & Qt::AlignHCenter) x += (area.width() - w) / 2;
    else if (childAlign_ & Qt::AlignRight) x = area.right() + 1 - w;
    if (childVAlign_ & Qt::AlignVCenter) y += (area.height() - h) / 2;
    else if (childVAlign_ & Qt::AlignBottom) y = area.bottom() + 1 - h;
    item->SetPos(QRect(x, y, std::max(0, w), std::max(0, h)));
  }
  // A content height of 0 never overflows, so a plain container keeps its bar hidden.
  SetContentHeight(0);
  FinishLayout();
  UpdateChildrenInView();
}

// Children one after another along the main axis (down for a vertical
// layout, right for a horizontal one): fixed sizes and paddings first, the
// rest of the room shared equally by the children without a fixed size; on
// the cross axis each child fills the room or keeps its fixed size, aligned.
void CContainerUI::LayoutInLine(bool vertical) {
  const QRect inner = InnerRect();
  const int gap = Scaled(GetChildPadding());
  // Lengths along (main) and across (cross) the line.
  auto mainOf = [vertical](const QSize& size) { return vertical ? size.height() : size.width(); };
  auto crossOf = [vertical](const QSize& size) { return vertical ? size.width() : size.height(); };
  auto mainMin = [&](const CControlUI* c) { return Scaled(vertical ? c->GetMinHeight() : c->GetMinWidth()); };
  auto mainMax = [&](const CControlUI* c) { return Scaled(vertical ? c->GetMaxHeight() : c->GetMaxWidth()); };
  auto crossMin = [&](const CControlUI* c) { return Scaled(vertical ? c->GetMinWidth() : c->GetMinHeight()); };
  auto crossMax = [&](const CControlUI* c) { return Scaled(vertical ? c->GetMaxWidth() : c->GetMaxHeight()); };
  struct Span {
    int before, after;
  };
  auto mainPad = [vertical](const Edges& e) { return vertical ? Span{e.top, e.bottom} : Span{e.left, e.right}; };
  auto crossPad = [vertical](const Edges& e) { return vertical ? Span{e.left, e.right} : Span{e.top, e.bottom}; };
  const int mainRoom = mainOf(inner.size());
  const int crossRoom = crossOf(inner.size());
  // The align flags are read per axis: for a vertical line the vertical flags act along it and the
  // horizontal ones across it.
  const int mainAlign = vertical ? (childVAlign_ & (Qt::AlignVCenter | Qt::AlignBottom))
                                 : (childAlign_ & (Qt::AlignHCenter | Qt::AlignRight));
  const int crossAlign = vertical ? (childAlign_ & (Qt::AlignHCenter | Qt::AlignRight))
                                  : (childVAlign_ & (Qt::AlignVCenter | Qt::AlignBottom));
  const bool mainCentre = (mainAlign & (Qt::AlignVCenter | Qt::AlignHCenter)) != 0;
  const bool mainEnd = (mainAlign & (Qt::AlignBottom | Qt::AlignRight)) != 0;
  const bool crossCentre = (crossAlign & (Qt::AlignVCenter | Qt::AlignHCenter)) != 0;
  const bool crossEnd = (crossAlign & (Qt::AlignBottom | Qt::AlignRight)) != 0;

  // First pass: room taken by fixed lengths, paddings and gaps.
  int fixed = 0;
  int flexible = 0;
  int parts = 0;
  for (CControlUI* item : items_) {
    if (!TakesPart(item)) continue;
    const Span pad = mainPad(ScaledEdges(item->GetPadding()));
    fixed += pad.before + pad.after;
    // EstimateSize gets the whole inner size, not the room left after earlier children.
    const int length = mainOf(item->EstimateSize(inner.size()));
    if (length > 0) fixed += Clamp(Scaled(length), mainMin(item), mainMax(item));
    else ++flexible;
    ++parts;
  }
  // Gaps go only between placed children: three children give two gaps.
  if (parts > 1) fixed += gap * (parts - 1);
  // The remainder of the division stays unused: room 300, fixed 100 and three flexible children
  // give 66 each and 2 spare pixels; an overfull line gives 0.
  const int share = flexible > 0 ? std::max(0, (mainRoom - fixed) / flexible) : 0;
  // A vertical layout scrolls along its line, a horizontal one across it.
  int position = (vertical ? inner.top() : inner.left()) - (vertical ? GetScrollPos() : 0);
  // Alignment along the line matters only when no child stretches to take the spare room.
  if (flexible == 0 && mainRoom > fixed) {
    if (mainCentre) position += (mainRoom - fixed) / 2;
    else if (mainEnd) position += mainRoom - fixed;
  }
  const int start = position;
  // A horizontal line is shifted by the scroll value across the line instead.
  const int crossStart = (vertical ? inner.left() : inner.top() - GetScrollPos());
  bool first = true;
  int thickest = 0;
  for (CControlUI* item : items_) {
    if (!TakesPart(item)) continue;
    if (!first) position += gap;
    first = false;
    const Edges padding = ScaledEdges(item->GetPadding());
    const Span along = mainPad(padding);
    const Span across = crossPad(padding);
    const QSize wanted = item->EstimateSize(inner.size());
    int length = mainOf(wanted) > 0 ? Scaled(mainOf(wanted)) : share;
    // The clamp may move a flexible child away from its share; the difference is not passed to the
    // others.
    length = Clamp(length, mainMin(item), mainMax(item));
    const int room = crossRoom - across.before - across.after;
    int thickness = crossOf(wanted) > 0 ? Scaled(crossOf(wanted)) : room;
    thickness = Clamp(thickness, crossMin(item), crossMax(item));
    int crossPos = crossStart + across.before;
    if (crossCentre) crossPos += (room - thickness) / 2;
    else if (crossEnd) crossPos += room - thickness;
    position += along.before;
    const int w = std::max(0, vertical ? thickness : length);
    const int h = std::max(0, vertical ? length : thickness);
    item->SetPos(vertical ? QRect(crossPos, position, w, h) : QRect(position, crossPos, w, h));
    position += length + along.after;
    thickest = std::max(thickest, thickness + across.before + across.after);
  }
  // Vertical: the span from the first child's start to the last child's end, paddings and gaps
  // included. Horizontal: the thickest child with its cross paddings.
  SetContentHeight(vertical ? position - start : thickest);
  FinishLayout();
  UpdateChildrenInView();
}

void CContainerUI::UpdateChildrenInView() {
  if (vscroll_ == nullptr) return;
  // The child that holds the focus stays shown: hiding it would move the focus.
  const QWidget* focused = FocusedChild(this);
  // The whole rectangle counts as view, so a partly visible child stays shown.
  const QRect view = rect();
  for (CControlUI* item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    item->SetOutOfView(item != focused && !view.intersects(item->geometry()));
  }
}

void CContainerUI::FinishLayout() {
  LayoutFloats();
  // Floats are placed on every call; the bar update is skipped without a bar and while
  // UpdateScrollBar's own nested layout runs.
  if (vscroll_ == nullptr || inScrollUpdate_) return;
  inScrollUpdate_ = true;
  UpdateScrollBar();
  inScrollUpdate_ = false;
}

void CContainerUI::resizeEvent(QResizeEvent* event) {
  CControlUI::resizeEvent(event);
  NeedLayout();
}

void CContainerUI::NeedLayout() {
  if (InBatch()) {
    layoutPending_ = true;
    return;
  }
  // Outside a batch the layout is synchronous, before NeedLayout returns.
  DoLayout();
}

void CContainerUI::BeginBatch() { ++batchDepth_; }

void CContainerUI::EndBatch() {
  // An EndBatch without a matching BeginBatch is ignored.
  if (batchDepth_ == 0) return;
  if (--batchDepth_ == 0) FinishBatch();
}

void CContainerUI::FinishBatch() {
  // Nothing asked for a layout during the batch: no layout and no repaint.
  if (!layoutPending_) return;
  layoutPending_ = false;
  if (pendingScrollPos_ && vscroll_ != nullptr) {
    // Laid out at the asked position; the layout's scroll bar update keeps
    // it within the new range.
    const int y = std::max(0, *pendingScrollPos_);
    // The range is widened first so the old range cannot clamp the value; blocked signals keep
    // valueChanged from starting a second layout.
    const QSignalBlocker quiet(vscroll_);
    vscroll_->setRange(0, std::max(vscroll_->maximum(), y));
    vscroll_->setValue(y);
  }
  pendingScrollPos_.reset();
  DoLayout();
  if (vscroll_ != nullptr) {
    // A hidden bar (nothing to scroll) keeps no position.
    if (!vscroll_->isVisibleTo(this) && vscroll_->value() != 0) vscroll_->setValue(0);
    vscroll_->raise();
  }
  // The target is taken first so that ScrollIntoView, now outside the batch, acts at once; the
  // QPointer is null if the child was deleted meanwhile.
  const QPointer<CControlUI> target = pendingScrollTarget_;
  pendingScrollTarget_ = nullptr;
  if (target) ScrollIntoView(target);
  update();
}

CContainerUI::BatchUpdate::BatchUpdate(CContainerUI* container) : container_(container) {
  if (container_) container_->BeginBatch();
}

CContainerUI::BatchUpdate::~BatchUpdate() {
  if (container_) container_->EndBatch();
}

void CContainerUI::showEvent(QShowEvent* event) {
  CControlUI::showEvent(event);
  for (CControlUI* item : items_) {
    // Shows the children that AddAt left hidden while the container was not shown, except those
    // out of view.
    if (item->IsVisible() && !item->IsOutOfView() && item->isHidden()) item->QWidget::setVisible(true);
  }
}

void CContainerUI::wheelEvent(QWheelEvent* event) {
  if (vscroll_ != nullptr && vscroll_->isVisibleTo(this)) {
    // One wheel notch is 120; smaller deltas give no steps, and a positive delta scrolls up by one
    // single step per notch.
    const int steps = event->angleDelta().y() / 120;
    vscroll_->setValue(vscroll_->value() - steps * vscroll_->singleStep());
    event->accept();
    return;
  }
  CControlUI::wheelEvent(event);
}

// ---------------------------------------------------------------- vertical

CVerticalLayoutUI::CVerticalLayoutUI(QWidget* parent) : CContainerUI(parent) {}

std::string CVerticalLayoutUI::GetClass() const { return "VerticalLayout"; }

CControlUI* CVerticalLayoutUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "VerticalLayout")) return this;
  return CContainerUI::GetInterface(name);
}

QSize CVerticalLayoutUI::EstimateSize(QSize available) const { return CContainerUI::EstimateSize(available); }

void CVerticalLayoutUI::DoLayout() { LayoutInLine(true); }

// ---------------------------------------------------------------- horizontal

CHorizontalLayoutUI::CHorizontalLayoutUI(QWidget* parent) : CContainerUI(parent) {}

std::string CHorizontalLayoutUI::GetClass() const { return "HorizontalLayout"; }

CControlUI* CHorizontalLayoutUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "HorizontalLayout")) return this;
  return CContainerUI::GetInterface(name);
}

QSize CHorizontalLayoutUI::EstimateSize(QSize available) const { return CContainerUI::EstimateSize(available); }

void CHorizontalLayoutUI::DoLayout() { LayoutInLine(false); }

// ---------------------------------------------------------------- tab layout

CTabLayoutUI::CTabLayoutUI(QWidget* parent) : CContainerUI(parent) {}

std::string CTabLayoutUI::GetClass() const { return "TabLayout"; }

CControlUI* CTabLayoutUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "TabLayout")) return this;
  return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // The batch turns the hides and the show into one layout.
  const BatchUpdate batch(this);
  current_ = index;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* page = GetItemAt(i);
    // Hidden pages are skipped by TakesPart, so only the shown page is laid out.
    if (i != index) page->SetVisible(false);
  }
  GetItemAt(index)->SetVisible(true);
  NeedLayout();
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* page) { return SelectItem(GetItemIndex(page)); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  const BatchUpdate batch(this);
  // The batch also covers the SelectItem call below.
  if (!CContainerUI::AddAt(control, index)) return false;
  const int position = GetItemIndex(control);
  if (current_ < 0 && control->IsVisible()) {
    // The first visible page becomes the current one; later pages start hidden.
    current_ = position;
  } else {
    // A page inserted before the current one shifts the current index, which keeps pointing at the
    // same page.
    if (current_ >= 0 && position <= current_) ++current_;
    control->SetVisible(false);
  }
  // A page chosen with "selectedid" before the pages were added.
  if (initial_ >= 0 && position == initial_) SelectItem(initial_);
  return true;
}

bool CTabLayoutUI::RemoveAt(int index) {
  const BatchUpdate batch(this);
  if (!CContainerUI::RemoveAt(index)) return false;
  if (index == current_) {
    current_ = -1;
    // The page that took the removed one's place becomes current, or the last page: four pages
    // with page 3 removed select page 2. With no pages left current_ stays -1.
    if (GetCount() > 0) SelectItem(std::min(index, GetCount() - 1));
  } else if (index < current_) {
    --current_;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  // No page is shown in passing while the pages go.
  current_ = -1;
  CContainerUI::RemoveAll();
}

void CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "selectedid")) {
    // The index is kept: chosen now if that page exists, otherwise by AddAt when a page lands at
    // that index; a value that does not parse gives -1.
    initial_ = ParseInt(value, -1);
    if (initial_ >= 0 && initial_ < GetCount()) SelectItem(initial_);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CTabLayoutUI::DoLayout() {
  // The plain fill layout: the one visible page fills the inner rectangle.
  CContainerUI::DoLayout();
}

}  // namespace ririr
