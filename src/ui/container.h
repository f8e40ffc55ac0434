// Containers lay out their children from the children's layout attributes:
//  - CContainerUI: every child fills the inner rectangle (fixed sizes kept);
//  - CVerticalLayoutUI / CHorizontalLayoutUI: children one after another,
//    fixed sizes first, the rest shared equally among the others;
//  - CTabLayoutUI: one child (page) shown at a time.
// Floating children are placed at their own position in every kind. All
// sizes are in 96-dpi units and scaled by the window's scale. A container
// with "vscrollbar" scrolls its children when they need more height than it has.
#pragma once

#include <QScrollBar>
#include <vector>

#include "ui/control.h"

namespace ririr {

class CContainerUI : public CControlUI {
  Q_OBJECT

 public:
  explicit CContainerUI(QWidget* parent = nullptr);
  ~CContainerUI() override;

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // --- children
  int GetCount() const { return static_cast<int>(items_.size()); }
  CControlUI* GetItemAt(int index) const;
  int GetItemIndex(const CControlUI* control) const;
  // Moves a child to another index (false when it is not a child).
  bool SetItemIndex(CControlUI* control, int index);
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removal destroys the child (and its timers).
  virtual bool Remove(CControlUI* control);
  virtual bool RemoveAt(int index);
  virtual void RemoveAll();
  // Takes a child out without destroying it; the caller owns it.
  CControlUI* Detach(CControlUI* control);

  // --- layout attributes
  const Edges& GetInset() const { return inset_; }
  void SetInset(const Edges& inset);
  int GetChildPadding() const { return childPadding_; }
  void SetChildPadding(int padding);
  // Qt::AlignLeft / AlignHCenter / AlignRight and AlignTop / AlignVCenter / AlignBottom.
  void SetChildAlign(int align);
  void SetChildVAlign(int align);
  void SetMouseChildEnabled(bool enabled);
  bool IsMouseChildEnabled() const { return mouseChildEnabled_; }
  void EnableScrollBar(bool vertical);
  bool HasVerticalScrollBar() const { return vscroll_ != nullptr; }
  // Scrolls so that the child is fully inside the visible part.
  void ScrollIntoView(CControlUI* child);
  int GetScrollPos() const;
  void SetScrollPos(int y);

  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetManager(CPaintManagerUI* manager) override;
  CControlUI* FindControl(std::string_view name) override;
  bool AddLayoutChild(CControlUI* child) override { return Add(child); }
  // The first child (direct) of that class, or nullptr.
  CControlUI* FindChildOfClass(std::string_view className) const;
  void ReloadText() override;
  QSize EstimateSize(QSize available) const override;

  // Lays the children out now.
  virtual void DoLayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // The inner rectangle (inset and scroll bar removed), in pixels.
  QRect InnerRect() const;
  // Places floating children; shared by every kind of container.
  void LayoutFloats();
  // Floating children and the scroll bar, after the children were placed.
  void FinishLayout();
  // Lays the children out one after another, down or to the right.
  void LayoutInLine(bool vertical);
  // Scales a 96-dpi length by the window's scale.
  int Scaled(int length) const;
  Edges ScaledEdges(const Edges& edges) const;
  // Total content height of the last layout (for scrolling).
  void SetContentHeight(int height);
  int ContentHeight() const { return contentHeight_; }
  std::vector<CControlUI*> items_;
  int childAlign_ = 0;
  int childVAlign_ = 0;

 private:
  void UpdateScrollBar();
  Edges inset_;
  int childPadding_ = 0;
  bool mouseChildEnabled_ = true;
  QScrollBar* vscroll_ = nullptr;
  int contentHeight_ = 0;
  bool inScrollUpdate_ = false;
};

class CVerticalLayoutUI : public CContainerUI {
  Q_OBJECT
 public:
  explicit CVerticalLayoutUI(QWidget* parent = nullptr);
  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  QSize EstimateSize(QSize available) const override;
  void DoLayout() override;
};

class CHorizontalLayoutUI : public CContainerUI {
  Q_OBJECT
 public:
  explicit CHorizontalLayoutUI(QWidget* parent = nullptr);
  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  QSize EstimateSize(QSize available) const override;
  void DoLayout() override;
};

class CTabLayoutUI : public CContainerUI {
  Q_OBJECT
 public:
  explicit CTabLayoutUI(QWidget* parent = nullptr);
  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;
  int GetCurSel() const { return current_; }
  // Shows page `index` (and hides the others). False for an index out of range.
  virtual bool SelectItem(int index);
  bool SelectItem(CControlUI* page);
  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  void DoLayout() override;

 private:
  int current_ = -1;
  int initial_ = -1;
};

}  // namespace ririr
