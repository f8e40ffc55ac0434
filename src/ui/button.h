// Clickable controls.
//  - "Button": a label with state images and colours. A user click (press and
//    release of the left button inside the control while it is enabled), or
//    Space/Enter while it has the focus, sends "click". Nothing else is sent:
//    no "msenter"/"msleave".
//  - "Option": a button with a selected state. Options with the same "group"
//    under the same window root are exclusive. Selecting one sends
//    "selectchanged" from it (when asked to notify) before the others are
//    cleared, and the others are cleared without notification, so a handler
//    running on that notification still sees the previous option selected.
//    An option can select a page of a tab layout ("bindtabindex" and
//    "bindtablayoutname").
//  - "CheckBox": an option without a group; a user click toggles it and
//    sends "selectchanged" on both edges.
// A user click on an option sends "click" first, then "selectchanged" when the
// state changed. Programmatic changes notify only when asked to.
#pragma once

#include <string>

#include "ui/label.h"

namespace ririr {

class CTabLayoutUI;

class CButtonUI : public CLabelUI {
  Q_OBJECT

 public:
  explicit CButtonUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // What a user click does; sends "click". Options add their selection.
  virtual void Activate();

  const std::string& GetNormalImage() const { return normalImage_; }
  void SetNormalImage(std::string_view image);
  const std::string& GetHotImage() const { return hotImage_; }
  void SetHotImage(std::string_view image);
  const std::string& GetPushedImage() const { return pushedImage_; }
  void SetPushedImage(std::string_view image);
  const std::string& GetFocusedImage() const { return focusedImage_; }
  void SetFocusedImage(std::string_view image);
  const std::string& GetDisabledImage() const { return disabledImage_; }
  void SetDisabledImage(std::string_view image);
  const std::string& GetHotForeImage() const { return hotForeImage_; }
  void SetHotForeImage(std::string_view image);

  uint32_t GetHotTextColor() const { return hotTextColor_; }
  void SetHotTextColor(uint32_t argb);
  uint32_t GetPushedTextColor() const { return pushedTextColor_; }
  void SetPushedTextColor(uint32_t argb);
  uint32_t GetFocusedTextColor() const { return focusedTextColor_; }
  void SetFocusedTextColor(uint32_t argb);
  uint32_t GetHotBkColor() const { return hotBkColor_; }
  void SetHotBkColor(uint32_t argb);
  uint32_t GetPushedBkColor() const { return pushedBkColor_; }
  void SetPushedBkColor(uint32_t argb);

  // Mouse over the control / left button held inside it.
  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  void PaintForeImage(QPainter& painter) override;
  // The text colour of the current state (0 = the label's own).
  virtual uint32_t StateTextColor() const;
  // The background colour of the current state over the normal one (0 = none).
  virtual uint32_t StateBkColor() const;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  std::string normalImage_;
  std::string hotImage_;
  std::string pushedImage_;
  std::string focusedImage_;
  std::string disabledImage_;
  std::string hotForeImage_;
  uint32_t hotTextColor_ = 0;
  uint32_t pushedTextColor_ = 0;
  uint32_t focusedTextColor_ = 0;
  uint32_t hotBkColor_ = 0;
  uint32_t pushedBkColor_ = 0;
  bool hot_ = false;
  bool pushed_ = false;
  bool captured_ = false;
};

class COptionUI : public CButtonUI {
  Q_OBJECT

 public:
  explicit COptionUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // A user click: "click", then select (in a group, only an unselected option
  // changes) or toggle (without a group), notifying "selectchanged".
  void Activate() override;

  bool IsSelected() const { return selected_; }
  // Changes the state; nothing happens (and nothing is sent) when it is
  // already `select`. Selecting an option of a group clears the others of the
  // group without notifying them, after this option's "selectchanged".
  // Returns false when the state did not change.
  virtual bool Selected(bool select, bool sendNotify = true);

  const std::string& GetGroup() const { return group_; }
  virtual void SetGroup(std::string_view group);
  // The options of the same group under the same root (this one included).
  std::vector<COptionUI*> GroupMembers() const;

  // Selecting this option shows page `index` of the tab layout `name`, looked
  // up from the closest enclosing control outwards (names repeat across pages).
  void SetBindTab(std::string_view tabLayoutName, int index);
  const std::string& GetBindTabLayoutName() const { return bindTabName_; }
  int GetBindTabIndex() const { return bindTabIndex_; }

  const std::string& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedImage(std::string_view image);
  const std::string& GetSelectedHotImage() const { return selectedHotImage_; }
  void SetSelectedHotImage(std::string_view image);
  const std::string& GetSelectedForeImage() const { return selectedForeImage_; }
  void SetSelectedForeImage(std::string_view image);
  uint32_t GetSelectedTextColor() const { return selectedTextColor_; }
  void SetSelectedTextColor(uint32_t argb);
  uint32_t GetSelectedBkColor() const { return selectedBkColor_; }
  void SetSelectedBkColor(uint32_t argb);

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
  void PaintForeImage(QPainter& painter) override;
  uint32_t StateTextColor() const override;
  uint32_t StateBkColor() const override;
  // The tab layout named by the binding, or nullptr.
  CTabLayoutUI* FindBoundTab() const;

 private:
  bool selected_ = false;
  std::string group_;
  std::string bindTabName_;
  int bindTabIndex_ = -1;
  std::string selectedImage_;
  std::string selectedHotImage_;
  std::string selectedForeImage_;
  uint32_t selectedTextColor_ = 0;
  uint32_t selectedBkColor_ = 0;
};

class CCheckBoxUI : public COptionUI {
  Q_OBJECT

 public:
  explicit CCheckBoxUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // A check box never joins a group.
  void SetGroup(std::string_view group) override;

  bool GetCheck() const { return IsSelected(); }
  // Programmatic check; notifies "selectchanged" only with `notify`.
  void SetCheck(bool check, bool notify = false) { Selected(check, notify); }
};

}  // namespace ririr
