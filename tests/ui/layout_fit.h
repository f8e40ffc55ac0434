// Walking and laying out a built skin tree, and checking that it fits: every control shown lies within its
// container (inside the container's inset), so that nothing is cut off or
// runs over an edge, and has a size.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/combo.h"
#include "ui/container.h"
#include "ui/paint_manager.h"

namespace ririr::testing {

// Visits the control and everything under it, depth first.
inline void ForEachControl(CControlUI* control, const std::function<void(CControlUI*)>& visit) {
  visit(control);
  if (auto* container = qobject_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) ForEachControl(container->GetItemAt(i), visit);
  }
}

// Lays out every container of the tree.
inline void LayOutAll(CControlUI* root) {
  ForEachControl(root, [](CControlUI* control) {
    if (auto* container = qobject_cast<CContainerUI*>(control)) container->DoLayout();
  });
}

inline void ExpectEverythingShownInside(const CPaintManagerUI& manager, CControlUI* control, const std::string& where) {
  auto* container = qobject_cast<CContainerUI*>(control);
  // A combo's items are shown in its drop-down, not inside the combo.
  if (container == nullptr || qobject_cast<CComboUI*>(control) != nullptr) return;
  std::vector<CControlUI*> shown;
  if (auto* tabs = qobject_cast<CTabLayoutUI*>(container)) {
    if (tabs->GetCurSel() >= 0) shown.push_back(tabs->GetItemAt(tabs->GetCurSel()));
  } else {
    for (int i = 0; i < container->GetCount(); ++i) {
      if (container->GetItemAt(i)->IsVisible()) shown.push_back(container->GetItemAt(i));
    }
  }
  const Edges& inset = container->GetInset();
  const QRect inner = QRect(QPoint(0, 0), container->size())
                          .adjusted(manager.Scale(inset.left), manager.Scale(inset.top), -manager.Scale(inset.right),
                                    -manager.Scale(inset.bottom));
  for (CControlUI* child : shown) {
    const std::string name = child->GetName().empty() ? child->GetClass() : child->GetName();
    EXPECT_TRUE(inner.contains(child->geometry()))
        << where << " > " << name << " at " << child->geometry().x() << "," << child->geometry().y() << " "
        << child->geometry().width() << "x" << child->geometry().height() << " outside " << inner.x() << ","
        << inner.y() << " " << inner.width() << "x" << inner.height();
    EXPECT_GT(child->geometry().width(), 0) << where << " > " << name;
    EXPECT_GT(child->geometry().height(), 0) << where << " > " << name;
    ExpectEverythingShownInside(manager, child, where + " > " + name);
  }
}

}  // namespace ririr::testing
