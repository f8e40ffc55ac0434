/*
 * Implements the base skinned control. Its setters store a layout or look attribute and then
 * either repaint the widget or, through NeedParentUpdate, ask a CContainerUI parent for a new
 * layout. Layout text reaches the same setters through SetAttribute, which ApplyAttributeList
 * feeds by splitting quoted name/value lists. paintEvent draws the style-sheet background and then
 * the virtual paint steps in a fixed order. DrawImage loads images from CResourceManager and draws
 * them as they are when they fit exactly, or else through a scaled copy kept in QPixmapCache.
 * Timers are QTimers owned by the control and keyed by id, and notifications and DPI come from the
 * CPaintManagerUI given to SetManager.
 */
#include "ui/control.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// How many scaled copies of skin images were made (UI thread only).
uint64_t g_scaledImageRenders = 0;

// Unpacks 0xAARRGGBB: 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128, the top byte, which
// needs no mask because it is the last byte of the 32 bits.
QColor ToQColor(uint32_t argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

// Draws `pixmap` (its `source` part) into `target`, keeping the corners of a
// nine-patch image unscaled.
void DrawNinePatch(QPainter& painter, const QPixmap& pixmap, QRect source, const QRect& target,
                   const Edges& corner) {
  // With no corners the whole source part is stretched in one call.
  if (corner == Edges{}) {
    painter.drawPixmap(target, pixmap, source);
    return;
  }
  const int l = corner.left, t = corner.top, r = corner.right, b = corner.bottom;
  // Cut positions along each axis are the outer edge, the end of the first corner, the start of
  // the last corner and the outer edge. A 30-wide source with left and right corners of 5 gives sx
  // = {0, 5, 25, 30}. Drawn into a 100-wide target at 0, tx = {0, 5, 95, 100}, so the 20 middle
  // source pixels stretch to 90 while the corners stay 5.
  const int sx[4] = {source.left(), source.left() + l, source.right() + 1 - r, source.right() + 1};
  const int sy[4] = {source.top(), source.top() + t, source.bottom() + 1 - b, source.bottom() + 1};
  const int tx[4] = {target.left(), target.left() + l, target.right() + 1 - r, target.right() + 1};
  const int ty[4] = {target.top(), target.top() + t, target.bottom() + 1 - b, target.bottom() + 1};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // QRect built from two points is inclusive, hence the -1. A corner of 0 makes a piece whose
      // right is left - 1, which isValid rejects, so that piece is skipped.
      const QRect from(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
      const QRect to(QPoint(tx[col], ty[row]), QPoint(tx[col + 1] - 1, ty[row + 1] - 1));
      if (from.isValid() && to.isValid()) painter.drawPixmap(to, pixmap, from);
    }
  }
}

// Splits `name="value" name2='value2'` lists.
template <typename Fn>
void ForEachAttribute(std::string_view list, Fn&& fn) {
  size_t pos = 0;
  while (pos < list.size()) {
    while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t' || list[pos] == '\n' || list[pos] == '\r')) ++pos;
    const size_t eq = list.find('=', pos);
    // Parsing stops at the first entry without '=', without an opening quote, or with an unclosed
    // quote; entries before it have already been passed to fn.
    if (eq == std::string_view::npos) return;
    std::string_view name = list.substr(pos, eq - pos);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // After '=' only spaces are skipped, unlike the tabs and line breaks allowed before a name.
    size_t at = eq + 1;
    while (at < list.size() && list[at] == ' ') ++at;
    if (at >= list.size() || (list[at] != '"' && list[at] != '\'')) return;
    // Either quote kind may open a value and only the same kind closes it, so a value cannot hold
    // its own quote. For a="1" b='x y', fn gets (a, 1) and then (b, x y).
    const char quote = list[at];
    const size_t end = list.find(quote, at + 1);
    if (end == std::string_view::npos) return;
    fn(name, list.substr(at + 1, end - at - 1));
    pos = end + 1;
  }
}

}  // namespace

CControlUI::CControlUI(QWidget* parent) : QWidget(parent) {
  // Qt does not fill the background itself; paintEvent draws the style-sheet background through
  // PE_Widget instead.
  setAttribute(Qt::WA_StyledBackground, false);
}

CControlUI::~CControlUI() {
  // Timers are stopped before the manager is told of the destruction.
  KillAllTimers();
  if (manager_ != nullptr) manager_->ControlDestroyed(this);
}

std::string CControlUI::GetClass() const { return "Control"; }

CControlUI* CControlUI::GetInterface(std::string_view name) {
  // Answers the base name "Control" and whatever GetClass a subclass returns; any other name gives
  // nullptr.
  if (NameEquals(name, "Control") || NameEquals(name, GetClass())) return this;
  return nullptr;
}

void CControlUI::SetName(std::string_view name) {
  name_ = std::string(name);
  setObjectName(ToQString(name));
}

std::string CControlUI::GetText() const { return DisplayText(); }

void CControlUI::SetText(std::string_view text) {
  // Setting the same text does nothing, so OnTextChanged and the repaint run only on a real
  // change.
  if (text_ == text) return;
  text_ = std::string(text);
  OnTextChanged();
  update();
}

void CControlUI::SetResourceText(bool resourceText) {
  if (resourceText_ == resourceText) return;
  resourceText_ = resourceText;
  OnTextChanged();
  update();
}

std::string CControlUI::DisplayText() const {
  // A resource text is looked up on every call, so a language switch changes the result without
  // anything being stored.
  return resourceText_ ? CResourceManager::Instance().Text(text_) : text_;
}

void CControlUI::OnTextChanged() {}

void CControlUI::SetToolTip(std::string_view toolTip) {
  toolTip_ = std::string(toolTip);
  setToolTip(ToQString(toolTip));
}

void CControlUI::SetVisible(bool visible) {
  // The widget is shown only when the control wants to be visible and its container has it in
  // view. visible_ keeps the wish either way: SetVisible(true) while out of view sets visible_ but
  // leaves the widget hidden.
  const bool shown = visible && !outOfView_;
  // Returns early only when both the flag and the widget's real state already match, so a widget
  // hidden by other means is corrected.
  if (visible_ == visible && QWidget::isVisibleTo(parentWidget()) == shown) return;
  visible_ = visible;
  QWidget::setVisible(shown);
  // The container's layout tells whether a control shown again is in view.
  NeedParentUpdate();
}

void CControlUI::SetOutOfView(bool outOfView) {
  if (outOfView_ == outOfView) return;
  outOfView_ = outOfView;
  // A control hidden by its own flag stays hidden whatever the view says, and visible_ is left
  // untouched.
  if (visible_) QWidget::setVisible(!outOfView);
}

void CControlUI::SetEnabled(bool enabled) {
  QWidget::setEnabled(enabled);
  update();
}

bool CControlUI::IsEnabled() const { return QWidget::isEnabled(); }

void CControlUI::SetMouseEnabled(bool enabled) {
  mouseEnabled_ = enabled;
  setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void CControlUI::SetFocus() { QWidget::setFocus(Qt::OtherFocusReason); }

bool CControlUI::IsFocused() const {
  const QWidget* focus = QApplication::focusWidget();
  // Also true when a child widget of the control holds the focus.
  return focus != nullptr && (focus == this || isAncestorOf(focus));
}

void CControlUI::SetFixedWidth(int width) {
  // Negative sizes are clamped to 0, which EstimateSize reports as no preference.
  fixedWidth_ = width < 0 ? 0 : width;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int height) {
  fixedHeight_ = height < 0 ? 0 : height;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int width) { minWidth_ = width < 0 ? 0 : width; NeedParentUpdate(); }
void CControlUI::SetMaxWidth(int width) { maxWidth_ = width < 0 ? 0 : width; NeedParentUpdate(); }
void CControlUI::SetMinHeight(int height) { minHeight_ = height < 0 ? 0 : height; NeedParentUpdate(); }
void CControlUI::SetMaxHeight(int height) { maxHeight_ = height < 0 ? 0 : height; NeedParentUpdate(); }

void CControlUI::SetPadding(const Edges& padding) {
  padding_ = padding;
  NeedParentUpdate();
}

void CControlUI::SetFloat(bool isFloat) {
  float_ = isFloat;
  NeedParentUpdate();
}

void CControlUI::SetFloatPos(const QRect& ltrb) {
  floatPos_ = ltrb;
  NeedParentUpdate();
}

// Ignores the available space and reports only the fixed sizes.
QSize CControlUI::EstimateSize(QSize) const { return QSize(fixedWidth_, fixedHeight_); }

void CControlUI::SetPos(const QRect& rect) {
  // Skips setGeometry when nothing changed, so a layout pass that keeps the same place sends no
  // move or resize events.
  if (geometry() != rect) setGeometry(rect);
}

QRect CControlUI::GetPos() const {
  const QWidget* top = window();
  // Maps the control's origin into the top-level window, not into the parent.
  return QRect(mapTo(top, QPoint(0, 0)), size());
}

QRect CControlUI::GetScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

void CControlUI::NeedParentUpdate() {
  // Only a CContainerUI parent lays out again; under any other parent the call only repaints.
  if (auto* parent = qobject_cast<CContainerUI*>(parentWidget())) {
    parent->NeedLayout();
  }
  update();
}

void CControlUI::SetBkColor(uint32_t argb) {
  bkColor_ = argb;
  update();
}

void CControlUI::SetBkImage(std::string_view image) {
  bkImage_ = std::string(image);
  update();
}

void CControlUI::SetForeImage(std::string_view image) {
  foreImage_ = std::string(image);
  update();
}

void CControlUI::SetBorderColor(uint32_t argb) { borderColor_ = argb; update(); }
void CControlUI::SetBorderSize(int size) { borderSize_ = size < 0 ? 0 : size; update(); }
void CControlUI::SetBorderRound(int radius) { borderRound_ = radius < 0 ? 0 : radius; update(); }

void CControlUI::SetStyleClass(std::string_view styleClass) {
  styleClass_ = std::string(styleClass);
  // Style-sheet selectors are matched when a widget is polished, so the new "class" property takes
  // effect only after this unpolish and polish.
  setProperty("class", ToQString(styleClass));
  style()->unpolish(this);
  style()->polish(this);
  update();
}

void CControlUI::SetTextColor(uint32_t argb) { textColor_ = argb; update(); }
void CControlUI::SetDisabledTextColor(uint32_t argb) { disabledTextColor_ = argb; update(); }

void CControlUI::SetFont(int fontId) {
  font_ = fontId;
  // Without a manager the font is built for 96 dpi; SetManager applies it again with the window's
  // DPI.
  const int dpi = manager_ != nullptr ? manager_->GetDPI() : 96;
  QWidget::setFont(CResourceManager::Instance().Font(fontId, dpi));
  update();
}

void CControlUI::SetTextPadding(const Edges& padding) { textPadding_ = padding; update(); }
void CControlUI::SetTextAlign(int align) { textAlign_ = align; update(); }

uint32_t CControlUI::EffectiveTextColor() const {
  // A disabled colour of 0 counts as unset, so a disabled control falls back to the normal text
  // colour.
  if (!IsEnabled() && disabledTextColor_ != 0) return disabledTextColor_;
  return textColor_;
}

void CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  // Passes a parsed colour to the given setter; a value ParseColour rejects leaves the colour
  // unchanged.
  auto colour = [&](auto setter) {
    if (const auto parsed = ParseColour(value)) (this->*setter)(*parsed);
  };
  if (NameEquals(name, "name")) SetName(value);
  else if (NameEquals(name, "text")) SetText(value);
  else if (NameEquals(name, "resourcetext")) SetResourceText(ParseBool(value));
  else if (NameEquals(name, "tooltip")) SetToolTip(value);
  else if (NameEquals(name, "userdata")) SetUserData(value);
  else if (NameEquals(name, "visible")) SetVisible(ParseBool(value));
  else if (NameEquals(name, "enabled")) SetEnabled(ParseBool(value));
  else if (NameEquals(name, "mouse")) SetMouseEnabled(ParseBool(value));
  else if (NameEquals(name, "width")) SetFixedWidth(ParseInt(value));
  else if (NameEquals(name, "height")) SetFixedHeight(ParseInt(value));
  else if (NameEquals(name, "minwidth")) SetMinWidth(ParseInt(value));
  else if (NameEquals(name, "maxwidth")) SetMaxWidth(ParseInt(value));
  else if (NameEquals(name, "minheight")) SetMinHeight(ParseInt(value));
  else if (NameEquals(name, "maxheight")) SetMaxHeight(ParseInt(value));
  else if (NameEquals(name, "padding")) SetPadding(ParseEdges(value));
  else if (NameEquals(name, "float")) SetFloat(ParseBool(value));
  else if (NameEquals(name, "pos")) {
    // A pos value that does not parse is ignored entirely.
    if (const auto rect = ParseRectLTRB(value)) {
      SetFloatPos(*rect);
      // Outside a floating layout the position still gives the size.
      if (rect->width() > 0) fixedWidth_ = rect->width();
      if (rect->height() > 0) fixedHeight_ = rect->height();
      NeedParentUpdate();
    }
  } else if (NameEquals(name, "bkcolor")) colour(&CControlUI::SetBkColor);
  else if (NameEquals(name, "bkimage")) SetBkImage(value);
  else if (NameEquals(name, "foreimage")) SetForeImage(value);
  else if (NameEquals(name, "bordercolor")) colour(&CControlUI::SetBorderColor);
  else if (NameEquals(name, "bordersize")) SetBorderSize(ParseInt(value));
  else if (NameEquals(name, "borderround")) SetBorderRound(ParseInt(value));
  else if (NameEquals(name, "class")) SetStyleClass(value);
  else if (NameEquals(name, "style")) {
    // A named style is another attribute list, run through SetAttribute in order, so its entries
    // act as if written in place; an unknown style name does nothing.
    if (const auto list = CResourceManager::Instance().GetStyle(value)) ApplyAttributeList(*list);
  } else if (NameEquals(name, "textcolor")) colour(&CControlUI::SetTextColor);
  else if (NameEquals(name, "disabledtextcolor")) colour(&CControlUI::SetDisabledTextColor);
  else if (NameEquals(name, "font")) SetFont(ParseInt(value, -1));
  else if (NameEquals(name, "textpadding")) SetTextPadding(ParseEdges(value));
  else if (NameEquals(name, "align")) {
    // Keeps the vertical bits and replaces the horizontal ones: with AlignRight|AlignBottom,
    // align="left" gives AlignLeft|AlignBottom. An unknown value clears the horizontal bits.
    int align = textAlign_ & Qt::AlignVertical_Mask;
    if (NameEquals(value, "left")) align |= Qt::AlignLeft;
    else if (NameEquals(value, "right")) align |= Qt::AlignRight;
    else if (NameEquals(value, "center")) align |= Qt::AlignHCenter;
    SetTextAlign(align);
  } else if (NameEquals(name, "valign")) {
    // Mirrors align: the horizontal bits are kept, the vertical ones replaced, and "center" counts
    // the same as "vcenter".
    int align = textAlign_ & Qt::AlignHorizontal_Mask;
    if (NameEquals(value, "top")) align |= Qt::AlignTop;
    else if (NameEquals(value, "bottom")) align |= Qt::AlignBottom;
    else if (NameEquals(value, "vcenter") || NameEquals(value, "center")) align |= Qt::AlignVCenter;
    SetTextAlign(align);
  }
}

void CControlUI::ApplyAttributeList(std::string_view list) {
  ForEachAttribute(list, [this](std::string_view name, std::string_view value) { SetAttribute(name, value); });
}

bool CControlUI::SetTimer(uint32_t id, uint32_t elapseMs) {
  // operator[] inserts a null entry for a new id, which the next lines fill. An id seen before
  // reuses its QTimer, which is parented to the control so Qt deletes it along with the control.
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    // The captured id lets one slot shape serve every timer.
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  // start() restarts a running timer, so arming an id again sets the new interval and restarts the
  // count; the result is true on every path.
  timer->start(static_cast<int>(elapseMs));
  return true;
}

void CControlUI::KillTimer(uint32_t id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // Stopped, not deleted: a timer that fires and is armed again (a device's
  // frame timer, up to 200 times a second) reuses its QTimer instead of
  // allocating one and queueing a deferred delete each time.
  it->second->stop();
}

void CControlUI::KillAllTimers() {
  for (auto& [id, timer] : timers_) {
    timer->stop();
    // deleteLater defers the delete to the event loop. Clearing the map means a later SetTimer
    // with the same id allocates a new QTimer.
    timer->deleteLater();
  }
  timers_.clear();
}

bool CControlUI::HasTimer(uint32_t id) const {
  const auto it = timers_.find(id);
  // A killed timer keeps its map entry, so finding the entry is not enough; isActive tells whether
  // it will still fire.
  return it != timers_.end() && it->second->isActive();
}

void CControlUI::OnTimer(uint32_t id) { SendNotify(notify::kTimer, id, 0); }

CControlUI* CControlUI::GetParentControl() const { return qobject_cast<CControlUI*>(parentWidget()); }

void CControlUI::SetManager(CPaintManagerUI* manager) {
  manager_ = manager;
  // Reapplies a font set before the manager arrived so it is rebuilt for the manager's DPI; a
  // font_ of -1 means none was set.
  if (font_ != -1 && manager != nullptr) SetFont(font_);
}

CControlUI* CControlUI::FindControl(std::string_view name) {
  // The base control has no children, so only its own name is checked.
  return NameEquals(name_, name) ? this : nullptr;
}

// Leaf controls take no layout children, and false tells the caller to destroy the child.
bool CControlUI::AddLayoutChild(CControlUI*) { return false; }

void CControlUI::SendNotify(std::string_view type, uintptr_t wParam, intptr_t lParam) {
  // Notifications from a control without a manager are dropped.
  if (manager_ != nullptr) manager_->SendNotify(this, type, wParam, lParam);
}

void CControlUI::ReloadText() {
  // Controls with literal text have nothing to re-resolve; for resource texts, DisplayText looks
  // the key up again.
  if (resourceText_) {
    OnTextChanged();
    update();
  }
}

void CControlUI::changeEvent(QEvent* event) {
  // Qt also sends EnabledChange when an ancestor is enabled or disabled, so the repaint picks up
  // the disabled text colour in either case.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void CControlUI::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Style-sheet backgrounds of the control's class or name come first.
  QStyleOption option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  // Each step paints over the ones before it, so the border lies on top of text and images.
  PaintBkColor(painter);
  PaintBkImage(painter);
  PaintStatusImage(painter);
  PaintText(painter);
  PaintForeImage(painter);
  PaintBorder(painter);
}

void CControlUI::PaintBkColor(QPainter& painter) {
  // An alpha of 0, which is also the default, means no background colour.
  if ((bkColor_ >> 24) == 0) return;
  if (borderRound_ > 0) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // The rounded fill uses the same radius as PaintBorder so the two edges line up.
    path.addRoundedRect(QRectF(rect()), borderRound_, borderRound_);
    painter.fillPath(path, ToQColor(bkColor_));
  } else {
    painter.fillRect(rect(), ToQColor(bkColor_));
  }
}

void CControlUI::PaintBkImage(QPainter& painter) {
  if (!bkImage_.empty()) DrawImage(painter, bkImage_);
}

void CControlUI::PaintStatusImage(QPainter&) {}
void CControlUI::PaintText(QPainter&) {}

void CControlUI::PaintForeImage(QPainter& painter) {
  if (!foreImage_.empty()) DrawImage(painter, foreImage_);
}

void CControlUI::PaintBorder(QPainter& painter) {
  // A border needs both a positive size and a colour with nonzero alpha.
  if (borderSize_ <= 0 || (borderColor_ >> 24) == 0) return;
  QPen pen(ToQColor(borderColor_));
  pen.setWidth(borderSize_);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the box is inset by half the width to keep the whole stroke
  // inside the widget. Size 2 on a 100x40 control gives a 98x38 box at (1,1).
  const qreal inset = borderSize_ / 2.0;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  if (borderRound_ > 0) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawRoundedRect(box, borderRound_, borderRound_);
  } else {
    painter.drawRect(box);
  }
}

bool CControlUI::DrawImage(QPainter& painter, std::string_view image, const QRect& target) {
  // An image string ParseImageSpec leaves empty, a file that does not load, or a source part
  // outside the pixmap each draw nothing and return false.
  const ImageSpec spec = ParseImageSpec(image);
  if (spec.empty()) return false;
  const QPixmap pixmap = CResourceManager::Instance().LoadImage(spec.file);
  if (pixmap.isNull()) return false;
  // The source part defaults to the whole pixmap and is clipped to it, so an oversized source
  // draws only what exists.
  QRect source = spec.source.value_or(pixmap.rect());
  source = source.intersected(pixmap.rect());
  if (source.isEmpty()) return false;
  // A null target means the whole control.
  const QRect dest = target.isNull() ? rect() : target;
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  // The direct path needs an exact size match and no corners; every other case goes through the
  // scaled copy.
  if (dest.size() == source.size() && spec.corner == Edges{}) {
    // Drawn as it is; on a high-density device the painter still scales it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1.0);
    painter.drawPixmap(dest.topLeft(), pixmap, source);
    return true;
  }
  // Images are scaled at 144 dpi and in the stretched parts of nine-patches.
  // Smooth scaling is costly, so each image is scaled once per size and
  // pixel density and then drawn 1:1; the key names the loaded pixmap, so a
  // reloaded skin image never meets an old scaled copy.
  const QSize pixels = (QSizeF(dest.size()) * ratio).toSize();
  // Every value that changes the rendered copy is in the key: the loaded pixmap's cacheKey, the
  // source part, the destination size, the pixel ratio and the four corners.
  const QString key = QStringLiteral("ririr-scaled:%1:%2,%3,%4,%5:%6x%7@%8:%9,%10,%11,%12")
                          .arg(pixmap.cacheKey())
                          .arg(source.x())
                          .arg(source.y())
                          .arg(source.width())
                          .arg(source.height())
                          .arg(dest.width())
                          .arg(dest.height())
                          .arg(ratio)
                          .arg(spec.corner.left)
                          .arg(spec.corner.top)
                          .arg(spec.corner.right)
                          .arg(spec.corner.bottom);
  QPixmap scaled;
  // QPixmapCache may evict entries, so a miss can also mean a copy that was made earlier and
  // dropped; it is then rendered and counted again.
  if (!QPixmapCache::find(key, &scaled)) {
    // The copy is sized in physical pixels: a 100x40 destination at ratio 1.5 needs 150x60, and
    // setting the ratio makes it draw back at 100x40 logical pixels.
    scaled = QPixmap(pixels);
    scaled.setDevicePixelRatio(ratio);
    scaled.fill(Qt::transparent);
    QPainter scaler(&scaled);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The nine-patch is drawn at the origin in logical size; the painter maps it to the pixmap's
    // physical pixels through its device pixel ratio.
    DrawNinePatch(scaler, pixmap, source, QRect(QPoint(0, 0), dest.size()), spec.corner);
    // The painter is ended before the pixmap is copied into the cache.
    scaler.end();
    QPixmapCache::insert(key, scaled);
    // Counts renders, not draws: cache hits leave the count unchanged.
    ++g_scaledImageRenders;
  }
  // Only the top-left point is given, because the copy already has the destination's size.
  painter.drawPixmap(dest.topLeft(), scaled);
  return true;
}

// Returns the counter of cache misses that led to a render; nothing here resets it.
uint64_t CControlUI::ScaledImageRenders() { return g_scaledImageRenders; }

}  // namespace ririr
