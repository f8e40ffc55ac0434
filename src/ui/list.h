// Lists and their rows.
//  - "List" (CListUI): a vertical, scrolling container of rows with one
//    current row. Rows are "ListLabelElement" (a text row) and
//    "ListContainerElement" (a horizontal container row). A row without a
//    height gets the list's "itemheight".
//  - The list draws nothing of the selection itself: each row paints its
//    background and text from the list's item look (ListInfo) and its own
//    state (selected, hot, enabled).
// Notifications (parameters 0 unless stated):
//  "itemselect"   from the list when the current row changes by a user action
//                 (click, keys) or by SelectItem with notification;
//                 wParam = new index (-1 as all bits set), lParam = old index;
//  "itemclick"    from a row when the left button is released over it after a
//                 press on it;
//  "itemactivate" from a row on a double click;
//  "menu"         from a row on a right click (or the menu key), when the
//                 list's "menu" attribute is true; wParam and lParam are the
//                 screen x and y of the click.
// A row that does not take mouse input lets its clicks through to the list,
// which selects the row under the pointer ("itemselect" only).
// Removing the current row leaves no current row (-1) without notification;
// removing or inserting rows before it keeps the same row current.
#pragma once

#include <string>

#include "ui/container.h"
#include "ui/label.h"

namespace ririr {

class CListUI;

// The look shared by the rows of a list (or of a combo's drop-down).
struct ListInfo {
  int itemHeight = 30;
  int itemFont = -1;
  Edges itemTextPadding{4, 0, 4, 0};
  int itemAlign = Qt::AlignLeft | Qt::AlignVCenter;
  uint32_t itemTextColor = 0;
  uint32_t itemBkColor = 0;
  uint32_t selectedItemTextColor = 0;
  uint32_t selectedItemBkColor = 0;
  uint32_t hotItemTextColor = 0;
  uint32_t hotItemBkColor = 0;
  uint32_t disabledItemTextColor = 0;
  uint32_t lineColor = 0;
  // Reads the item attributes shared by lists and combos; false when the
  // name is not one of them.
  bool SetAttribute(std::string_view name, std::string_view value);
};

// The owner of rows: a list, or a combo for its items.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual const ListInfo& GetListInfo() const = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) = 0;
  // A row's text, visibility or look changed.
  virtual void ItemChanged(CControlUI* item) = 0;
  // Whether rows send "menu" on a right click.
  virtual bool IsContextMenuUsed() const { return false; }
};

// The row side, shared by both kinds of rows.
class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  IListOwnerUI* GetOwner() const { return owner_; }
  void SetOwner(IListOwnerUI* owner) { owner_ = owner; }
  // Whether the row is drawn as the owner's current row. Set by the owner.
  bool IsSelected() const { return selected_; }
  virtual void SetSelectedLook(bool selected) = 0;
  bool IsHot() const { return hot_; }

 protected:
  IListOwnerUI* owner_ = nullptr;
  bool selected_ = false;
  bool hot_ = false;
};

class CListLabelElementUI : public CLabelUI, public IListItemUI {
  Q_OBJECT

 public:
  explicit CListLabelElementUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  void SetVisible(bool visible) override;
  void SetSelectedLook(bool selected) override;
  // The row's index in its owner, or -1.
  int GetIndex() const;
  // Without a height of its own the row is the owner's item height.
  QSize EstimateSize(QSize available) const override;

 protected:
  void OnTextChanged() override;
  void PaintBkColor(QPainter& painter) override;
  void PaintText(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool pressed_ = false;
};

class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
  Q_OBJECT

 public:
  explicit CListContainerElementUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  void SetVisible(bool visible) override;
  void SetSelectedLook(bool selected) override;
  int GetIndex() const;
  QSize EstimateSize(QSize available) const override;

 protected:
  void PaintBkColor(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool pressed_ = false;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
  Q_OBJECT

 public:
  explicit CListUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // Rows are CListLabelElementUI or CListContainerElementUI (or subclasses);
  // other controls are refused.
  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  const ListInfo& GetListInfo() const override { return info_; }
  ListInfo& ListLook() { return info_; }
  int GetCurSel() const override { return curSel_; }
  // Makes row `index` current (-1: none), scrolls it into view and, with
  // `sendNotify`, sends "itemselect". Nothing happens (true) when it already
  // is current; false for an index out of range.
  bool SelectItem(int index, bool takeFocus = false, bool sendNotify = true) override;
  void ItemChanged(CControlUI* item) override;
  bool IsContextMenuUsed() const override { return menu_; }
  void SetContextMenuUsed(bool used) { menu_ = used; }
  // Scrolls so that row `index` is fully visible.
  void EnsureVisible(int index);

  // A user press on a row: selects it with notification. Used by the rows
  // and by the list for rows that let clicks through.
  void UserSelect(CControlUI* row);

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CControlUI* RowAt(const QPoint& pos) const;
  ListInfo info_;
  int curSel_ = -1;
  bool menu_ = false;
};

// Row helpers shared by lists and combos.
namespace list_detail {
IListItemUI* AsListItem(CControlUI* control);
// The row's background colour of its current state over its own (0 = none).
uint32_t RowBkColor(const IListItemUI& row, const CControlUI& control);
uint32_t RowTextColor(const IListItemUI& row, const CControlUI& control);
}  // namespace list_detail

}  // namespace ririr
