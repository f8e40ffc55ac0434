// The light panel built from the program's own "LightControl.xml" as a
// window root on the offscreen platform, with a recording notifier.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "lighting/panel/light_control.h"
#include "lighting/panel/light_panel_register.h"
#include "support/notification_recorder.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/std_controls.h"

namespace ririr::testing {

// The repository's skin folder.
inline std::string SkinFolder() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/"; }

// Whether the control's own flag enables it (a disabled parent aside).
inline bool OwnEnabled(const CControlUI* control) { return !control->testAttribute(Qt::WA_ForceDisabled); }

class LightPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CResourceManager::Instance().SetSkinFolder(SkinFolder());
    RegisterLightPanelControls();
    panel = CLightControlUI::Build(nullptr, &manager);
    ASSERT_NE(panel, nullptr) << CDialogBuilder::LastError();
    root.reset(panel);
    manager.AttachRoot(panel);
    manager.AddNotifier(&notes);
    panel->resize(290, 480);
    panel->show();
  }

  // A control of the panel; the test fails when the layout lacks it.
  template <typename T = CControlUI>
  T* Find(std::string_view name) {
    auto* control = qobject_cast<T*>(CPaintManagerUI::FindSubControlByName(panel, name));
    EXPECT_NE(control, nullptr) << "no control " << name << " of the expected class";
    return control;
  }

  CPaintManagerUI manager;
  NotificationRecorder notes;
  std::unique_ptr<CControlUI> root;
  CLightControlUI* panel = nullptr;
};

}  // namespace ririr::testing
