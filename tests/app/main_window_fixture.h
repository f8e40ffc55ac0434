// The main window on the offscreen platform for the app tests: the program's
// own skin and language list, emulated mouse and keyboard, a settings file
// and data and configuration folders of its own, no scan thread (tests scan
// with ScanOnce).
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "app/app_entry.h"
#include "app/main_window.h"
#include "backends/hid_backend_select.h"
#include "support/temp_folder.h"
#include "ui/resource_manager.h"

namespace ririr::testing {

// The repository's data folder (skin, default data).
inline std::string SourceData() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/"; }

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Profiles, macros and kept key slots go to the test's folder, never to
    // the user's.
    dataHome_.emplace("XDG_DATA_HOME", folder_.filePath("data").toUtf8().constData());
    configHome_.emplace("XDG_CONFIG_HOME", folder_.filePath("config").toUtf8().constData());
    CResourceManager::Instance().SetSkinFolder(SourceData() + "skin/");
    RegisterApplicationControls();
    RegisterApplicationMessages();
    std::string error;
    ASSERT_TRUE(InstallHidBackend("mouse,keyboard", &error)) << error;
    options_.settingsFile = folder_.filePath("settings.json").toStdString();
    options_.languageConfig = SourceData() + "DefaultData/Language.config";
    options_.startScan = false;
  }

  // A window built and initialised with the fixture's options.
  std::unique_ptr<CMainWnd> Open() {
    auto window = std::make_unique<CMainWnd>(options_);
    EXPECT_TRUE(window->Create(nullptr, kAppName, QSize(800, 572)));
    window->FlushWindowInit();
    return window;
  }

  QTemporaryDir folder_;
  std::optional<ScopedEnv> dataHome_;
  std::optional<ScopedEnv> configHome_;
  MainWindowOptions options_;
};

}  // namespace ririr::testing
