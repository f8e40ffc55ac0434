// Containers lay out their children from the children's layout attributes:
//  - CContainerUI: every child fills the inner rectangle (fixed sizes kept);
//  - CVerticalLayoutUI / CHorizontalLayoutUI: children one after another,
//    fixed sizes first, the rest shared equally among the others;
//  - CTabLayoutUI: one child (page) shown at a time.
// Floating children are placed at their own position in every kind. All
// sizes are in 96-dpi units and scaled by the window's scale. A container
// with "vscrollbar" scrolls its children when they need more height than it
// has; it shows the widgets of the children in its view only (the others are
// out of view: neither painted nor laid out inside until scrolled to).
//
// Every change that moves children (adding, removing, moving, showing or
// hiding one, a new inset, a resize ...) lays them out at once. Changes to
// many children at a time go inside a batch (BatchUpdate, or BeginBatch and
// EndBatch, which nest): while one is open such changes only mark the
// container, and the end of the outermost batch lays the children out once
// and repaints. Children removed inside a batch are never laid out.
#pragma once

#include <QPointer>
#include <QScrollBar>
#include <optional>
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
  // Removal destroys the child: at once it is hidden, its timers stop, it
  // leaves the window's look-ups by name and its notifications go nowhere;
  // the object itself is deleted when the event loop next runs, so that a
  // control may remove itself from its own notification or timer.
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
  // Scrolls so that the child is fully inside the visible part. Inside a
  // batch both scroll after the batch's layout (the last request wins).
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
  // Asks for a layout: now, or at the end of the open batch.
  void NeedLayout();

  // --- batches
  void BeginBatch();
  // Ends a batch; the end of the outermost one lays out (when something
  // asked for it) and repaints.
  void EndBatch();
  bool InBatch() const { return batchDepth_ > 0; }
  // A batch for the life of the object. The container may be destroyed
  // meanwhile; a null container makes no batch.
  class BatchUpdate {
   public:
    explicit BatchUpdate(CContainerUI* container);
    ~BatchUpdate();
    BatchUpdate(const BatchUpdate&) = delete;
    BatchUpdate& operator=(const BatchUpdate&) = delete;

   private:
    QPointer<CContainerUI> container_;
  };

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The inner rectangle (inset and scroll bar removed), in pixels.
  QRect InnerRect() const;
  // Places floating children; shared by every kind of container.
  void LayoutFloats();
  // Floating children and the scroll bar, after the children were placed.
  void FinishLayout();
  // A scrolling container shows only the children in its view (and the one
  // that holds the focus); see CControlUI::SetOutOfView.
  void UpdateChildrenInView();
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
  // The deferred work of the batch that ended.
  void FinishBatch();
  Edges inset_;
  int childPadding_ = 0;
  bool mouseChildEnabled_ = true;
  QScrollBar* vscroll_ = nullptr;
  int contentHeight_ = 0;
  bool inScrollUpdate_ = false;
  int batchDepth_ = 0;
  bool layoutPending_ = false;
  // Asked for inside a batch, done after its layout.
  std::optional<int> pendingScrollPos_;
  QPointer<CControlUI> pendingScrollTarget_;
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
