// The base of every skinned control: a QWidget with a name, text, user data,
// look (background colour and image, fore image, border, style class, text
// colours and font id), layout attributes read by its container (fixed and
// limit sizes, padding, floating position), per-control timers, and
// notifications to its window's notifiers.
//
// Visibility and enabled state are the control's own flags: a hidden control
// takes no room in its container; disabling a control disables its children.
// A scrolling container also hides the widgets of children scrolled out of its
// view (IsOutOfView); their own visibility (IsVisible) stays as it is.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ui/ui_types.h"

class QTimer;

namespace ririr {

class CPaintManagerUI;
class CContainerUI;

class CControlUI : public QWidget {
  Q_OBJECT

 public:
  // How many scaled copies of images DrawImage has made: an image drawn at a
  // size other than its own is scaled once per size and then reused.
  static uint64_t ScaledImageRenders();
  explicit CControlUI(QWidget* parent = nullptr);
  ~CControlUI() override;

  // The class name the layouts and the code compare ("Control", "Button", ...).
  virtual std::string GetClass() const;
  // The object as the named interface, or nullptr. Every control answers its
  // class name and "Control".
  virtual CControlUI* GetInterface(std::string_view name);

  // --- identity and data
  const std::string& GetName() const { return name_; }
  void SetName(std::string_view name);
  virtual std::string GetText() const;
  virtual void SetText(std::string_view text);
  // When set, the text is a language key: GetText answers the translation in
  // the current language, and a language switch shows the new one.
  bool IsResourceText() const { return resourceText_; }
  void SetResourceText(bool resourceText);
  // The text as stored (the key of a resource text).
  const std::string& GetRawText() const { return text_; }
  std::string GetToolTip() const { return toolTip_; }
  void SetToolTip(std::string_view toolTip);
  const std::string& GetUserData() const { return userData_; }
  void SetUserData(std::string_view userData) { userData_ = std::string(userData); }
  uintptr_t GetTag() const { return tag_; }
  void SetTag(uintptr_t tag) { tag_ = tag; }

  // --- state
  virtual void SetVisible(bool visible);
  bool IsVisible() const { return visible_; }
  // Set by the container: the control lies outside its container's view, so
  // its widget is hidden (neither painted nor laid out inside) while it is.
  void SetOutOfView(bool outOfView);
  bool IsOutOfView() const { return outOfView_; }
  virtual void SetEnabled(bool enabled);
  // False when the control or one of its parents is disabled.
  bool IsEnabled() const;
  void SetMouseEnabled(bool enabled);
  bool IsMouseEnabled() const { return mouseEnabled_; }
  virtual void SetFocus();
  bool IsFocused() const;

  // --- layout attributes (read by the container)
  int GetFixedWidth() const { return fixedWidth_; }
  int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedWidth(int width);
  void SetFixedHeight(int height);
  int GetMinWidth() const { return minWidth_; }
  int GetMaxWidth() const { return maxWidth_; }
  int GetMinHeight() const { return minHeight_; }
  int GetMaxHeight() const { return maxHeight_; }
  void SetMinWidth(int width);
  void SetMaxWidth(int width);
  void SetMinHeight(int height);
  void SetMaxHeight(int height);
  const Edges& GetPadding() const { return padding_; }
  void SetPadding(const Edges& padding);
  bool IsFloat() const { return float_; }
  void SetFloat(bool isFloat);
  // Position of a floating control in its parent, as left, top, right, bottom.
  QRect GetFloatPos() const { return floatPos_; }
  void SetFloatPos(const QRect& ltrb);
  // The size the control asks for within `available` (0 = no preference).
  virtual QSize EstimateSize(QSize available) const;
  // Places the control, in pixels of its parent (sizes from the layout
  // attributes are scaled by the window before they get here).
  virtual void SetPos(const QRect& rect);
  // The control's rectangle in its window's client area, and on the screen.
  QRect GetPos() const;
  QRect GetScreenRect() const;
  // Asks the container for a new layout (and paint).
  void NeedParentUpdate();
  void Invalidate() { update(); }

  // --- look
  uint32_t GetBkColor() const { return bkColor_; }
  void SetBkColor(uint32_t argb);
  const std::string& GetBkImage() const { return bkImage_; }
  void SetBkImage(std::string_view image);
  const std::string& GetForeImage() const { return foreImage_; }
  void SetForeImage(std::string_view image);
  uint32_t GetBorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t argb);
  int GetBorderSize() const { return borderSize_; }
  void SetBorderSize(int size);
  int GetBorderRound() const { return borderRound_; }
  void SetBorderRound(int radius);
  // The style-sheet class (the "class" property that selectors match).
  const std::string& GetStyleClass() const { return styleClass_; }
  void SetStyleClass(std::string_view styleClass);
  uint32_t GetTextColor() const { return textColor_; }
  void SetTextColor(uint32_t argb);
  uint32_t GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(uint32_t argb);
  int GetFont() const { return font_; }
  void SetFont(int fontId);
  const Edges& GetTextPadding() const { return textPadding_; }
  void SetTextPadding(const Edges& padding);
  // Qt::Alignment flags of the text.
  int GetTextAlign() const { return textAlign_; }
  void SetTextAlign(int align);

  // --- attributes as written in layouts; unknown names are ignored.
  virtual void SetAttribute(std::string_view name, std::string_view value);
  // `name="value" name2="value2"` lists, as named styles hold them.
  void ApplyAttributeList(std::string_view list);

  // --- timers: arming an id again replaces it; destroying the control
  // kills them. A timer fires OnTimer until it is killed.
  bool SetTimer(uint32_t id, uint32_t elapseMs);
  void KillTimer(uint32_t id);
  void KillAllTimers();
  bool HasTimer(uint32_t id) const;
  // Default: the "timer" notification with the id as wParam.
  virtual void OnTimer(uint32_t id);

  // --- tree
  CControlUI* GetParentControl() const;
  CPaintManagerUI* GetManager() const { return manager_; }
  // Sets the manager of this control and of its children.
  virtual void SetManager(CPaintManagerUI* manager);
  // This control or a descendant with that name (without regard to case), depth first.
  virtual CControlUI* FindControl(std::string_view name);
  // Takes a child element of this control's layout element (a container adds
  // it; a combo or list takes its items). False: the child is not wanted and
  // the caller destroys it.
  virtual bool AddLayoutChild(CControlUI* child);

  // Sends a notification with this control as the sender to the window's notifiers.
  void SendNotify(std::string_view type, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Re-resolves resource texts after a language switch (and of the children).
  virtual void ReloadText();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Painting steps, in order; subclasses add or replace steps.
  virtual void PaintBkColor(QPainter& painter);
  virtual void PaintBkImage(QPainter& painter);
  virtual void PaintStatusImage(QPainter& painter);
  virtual void PaintText(QPainter& painter);
  virtual void PaintForeImage(QPainter& painter);
  virtual void PaintBorder(QPainter& painter);
  // Draws an image string into `target` (the whole control when empty).
  bool DrawImage(QPainter& painter, std::string_view image, const QRect& target = QRect());
  // Called after the text changed (resolved text in hand).
  virtual void OnTextChanged();
  // The text shown: the translation of a resource text, else the text.
  std::string DisplayText() const;
  uint32_t EffectiveTextColor() const;

 private:
  std::string name_;
  std::string text_;
  bool resourceText_ = false;
  std::string toolTip_;
  std::string userData_;
  uintptr_t tag_ = 0;
  bool visible_ = true;
  bool outOfView_ = false;
  bool mouseEnabled_ = true;

  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int maxWidth_ = 9999;
  int minHeight_ = 0;
  int maxHeight_ = 9999;
  Edges padding_;
  bool float_ = false;
  QRect floatPos_;

  uint32_t bkColor_ = 0;
  std::string bkImage_;
  std::string foreImage_;
  uint32_t borderColor_ = 0;
  int borderSize_ = 0;
  int borderRound_ = 0;
  std::string styleClass_;
  uint32_t textColor_ = 0;
  uint32_t disabledTextColor_ = 0;
  int font_ = -1;
  Edges textPadding_;
  int textAlign_ = 0;

  CPaintManagerUI* manager_ = nullptr;
  std::map<uint32_t, QTimer*> timers_;
};

}  // namespace ririr
