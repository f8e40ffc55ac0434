// The settings and about windows on the offscreen platform with the
// program's own skin, language list and font table: an update source whose
// answers the test sets, a main window that only records what it is sent,
// and an opener that records the addresses it is asked to open.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_tables.h"
#include "platform/qt/window_messages.h"
#include "support/temp_folder.h"
#include "ui/button.h"
#include "ui/font_table.h"
#include "ui/language_manager.h"
#include "ui/resource_manager.h"
#include "ui/window_registry.h"
#include "windows/set_wnd.h"
#include "windows/shell_messages.h"
#include "windows/update_source.h"

namespace ririr::windows_tests {

inline std::string ShippedData() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/"; }
inline std::string ShippedSkin() { return ShippedData() + "skin/"; }
inline std::string ShippedLanguages() { return ShippedData() + "DefaultData/Language.config"; }

// What the fake source was asked and what it answers.
struct FakeSourceState {
  std::vector<std::vector<UpdateModelEntry>> starts;  // the rows of every Start
  std::vector<int> stopBounds;                        // the bound of every Stop
  int polls = 0;
  bool startResult = true;
  bool stopResult = true;
  UpdateProgress progress;  // what Poll returns
  UpdateChanged changed;    // what the last Start was given
};

class FakeUpdateSource : public IUpdateSource {
 public:
  explicit FakeUpdateSource(std::shared_ptr<FakeSourceState> state) : state_(std::move(state)) {}
  bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged changed) override {
    state_->starts.push_back(rows);
    state_->changed = std::move(changed);
    return state_->startResult;
  }
  UpdateProgress Poll() override {
    ++state_->polls;
    return state_->progress;
  }
  bool Stop(int boundMs) override {
    state_->stopBounds.push_back(boundMs);
    return state_->stopResult;
  }

 private:
  std::shared_ptr<FakeSourceState> state_;
};

struct Message {
  uint32_t msg = 0;
  uintptr_t wParam = 0;
};

// A row of the update-model table with its version filled in.
inline UpdateModelEntry ModelRow(size_t tableRow, int32_t version) {
  UpdateModelEntry row = UpdateModels().at(tableRow);
  row.version = version;
  return row;
}

inline UpdateRowInfo Answer(const char* name, const char* current, const char* newest, UpdateRowStatus status,
                            const char* url = "") {
  return UpdateRowInfo{name, current, newest, status, url};
}

inline void Drain() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

class WindowsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSkin_ = CResourceManager::Instance().GetSkinFolder();
    CResourceManager::Instance().SetSkinFolder(ShippedSkin());
    fonts_.Install();
    languages_.Install();
    languages_.SetLanguage(0);  // English
  }
  void TearDown() override {
    CResourceManager::Instance().SetTextProvider({});
    CResourceManager::Instance().SetFontProvider({});
    CResourceManager::Instance().SetSkinFolder(previousSkin_);
  }

  // Options for a settings window over the fake source and the recorders.
  SetWndOptions Options(std::vector<UpdateModelEntry> rows) {
    SetWndOptions options;
    options.mainWindow = main_.Handle();
    options.languageIndex = 0;
    options.languageConfig = ShippedLanguages();
    options.updateRows = std::move(rows);
    options.updateSource = std::make_unique<FakeUpdateSource>(source_);
    options.openUrl = [this](std::string_view url) {
      opened_.emplace_back(url);
      return true;
    };
    options.checkDateFile = folder_.Path() + std::string(kUpdateDateFileName);
    return options;
  }

  // A settings window built and past "windowinit" (the check started).
  std::unique_ptr<CSetWnd> Open(SetWndOptions options, int dpi = 96) {
    auto window = std::make_unique<CSetWnd>(std::move(options));
    EXPECT_TRUE(window->Create(nullptr, "SetWnd", QSize(CSetWnd::kWidth, CSetWnd::kHeight), true));
    EXPECT_TRUE(window->SetDPI(dpi));
    window->FlushWindowInit();
    return window;
  }

  // Switches the language as the main window does: texts reloaded, then
  // the open windows told.
  void SwitchLanguage(int index, WindowImplBase& window) {
    ASSERT_TRUE(languages_.SetLanguage(index));
    ReloadAllTexts();
    PostMessage(window.GetHandle(), kWmLanguageChanged, 0, 0);
    Drain();
  }

  size_t CountSent(uint32_t msg) const {
    size_t n = 0;
    for (const Message& m : sent_) n += m.msg == msg ? 1 : 0;
    return n;
  }

  static std::string TextOf(const WindowImplBase& window, const char* name) {
    CControlUI* control = window.FindControl(name);
    return control != nullptr ? control->GetText() : std::string("<missing ") + name + ">";
  }

  static void Click(WindowImplBase& window, const char* name) {
    auto* button = window.FindControlAs<CButtonUI>(name);
    ASSERT_NE(button, nullptr) << name;
    button->Activate();
  }

  testing::TempFolder folder_;
  std::shared_ptr<FakeSourceState> source_ = std::make_shared<FakeSourceState>();
  std::vector<Message> sent_;
  std::vector<std::string> opened_;
  CMessageTarget main_{[this](uint32_t msg, uintptr_t wParam, intptr_t) -> intptr_t {
    sent_.push_back({msg, wParam});
    return 0;
  }};
  CFontTable fonts_;
  CLanguageManager languages_{ShippedLanguages()};
  std::string previousSkin_;
};

}  // namespace ririr::windows_tests
