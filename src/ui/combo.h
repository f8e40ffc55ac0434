// "Combo": a button-like face showing the current item's text, and a
// drop-down list of the visible items (a frameless popup holding a
// QListWidget, object name "ririr_combo_dropdown").
// Items are CListLabelElementUI (text, tooltip, user data, visibility).
// Hidden items keep their index: they are only left out of the drop-down.
// Renaming the current item (SetText on it) renames the face.
// "itemselect" (wParam = new index, -1 as all bits set; lParam = old index)
// goes out on a user choice that changes the current item, and on SelectItem
// with notification; never when the index stays the same. Removing the
// current item leaves no current item (-1) without notification.
#pragma once

#include <string>

#include "ui/list.h"

class QListWidget;
class QFrame;

namespace ririr {

class CComboUI : public CContainerUI, public IListOwnerUI {
  Q_OBJECT

 public:
  explicit CComboUI(QWidget* parent = nullptr);
  ~CComboUI() override;

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // The current item's displayed text ("" without a current item).
  std::string GetText() const override;

  // Items are CListLabelElementUI (or subclasses); other controls are refused.
  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  const ListInfo& GetListInfo() const override { return info_; }
  ListInfo& ListLook() { return info_; }
  int GetCurSel() const override { return curSel_; }
  // Makes item `index` current (-1: none). With `sendNotify` a change sends
  // "itemselect". Returns false for an index out of range.
  bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) override;
  void ItemChanged(CControlUI* item) override;

  // The drop-down: opened by a click on the face, by Space, Enter or
  // Alt+Down; a click on an entry (or Enter on it) chooses that item like a
  // user does. The list widget holds the visible items; each entry's
  // Qt::UserRole data is the item's index in the combo.
  void ShowDropDown();
  void CloseDropDown();
  bool IsDropDownVisible() const;
  QListWidget* GetDropDownList() const { return dropList_; }
  // Most entries shown at once before the drop-down scrolls.
  void SetDropBoxSize(int rows) { dropRows_ = rows > 0 ? rows : 1; }

  void SetNormalImage(std::string_view image) { normalImage_ = std::string(image); update(); }
  void SetHotImage(std::string_view image) { hotImage_ = std::string(image); update(); }
  void SetPushedImage(std::string_view image) { pushedImage_ = std::string(image); update(); }
  void SetDisabledImage(std::string_view image) { disabledImage_ = std::string(image); update(); }

  void SetAttribute(std::string_view name, std::string_view value) override;
  void DoLayout() override;
  void ReloadText() override;
  QSize EstimateSize(QSize available) const override;

 protected:
  void PaintStatusImage(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // A choice made by the user: selects with notification.
  void UserChoose(int index);

 private:
  void FillDropDown();
  // The next visible item from `index` in direction `step`, or -1.
  int NextVisible(int index, int step) const;

  QWidget* store_;  // hidden parent of the items
  QFrame* popup_ = nullptr;
  QListWidget* dropList_ = nullptr;
  ListInfo info_;
  int curSel_ = -1;
  int dropRows_ = 10;
  int initialSel_ = -1;  // "selectedid" given before the items
  bool hot_ = false;
  std::string normalImage_;
  std::string hotImage_;
  std::string pushedImage_;
  std::string disabledImage_;
};

}  // namespace ririr
