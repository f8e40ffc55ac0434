// The settings window: the language of the program and the update page.
//
// The language combo "Language_combox_info" lists the languages of
// "Language.config" with the current one selected; choosing another sends
// kWmLanguageChanged with its index to the main window, which applies it (all
// windows reload their texts) and answers with kWmLanguageChanged, on which
// this window makes its own composed texts again.
//
// The update page asks an IUpdateSource about the rows it was given (one per
// connected product with a known firmware version, one for the program) when
// the window is first laid out and again on "update_check_btn". The rows of
// "device_update_list_info" show the product, the installed and the offered
// version and the status; a row offering a newer version shows its download
// address, which is opened with the desktop's URL opener when the user
// clicks it, and only when it is an http(s) address. The source runs on a
// worker of its own and wakes the window with a posted message when it has
// news; the window reads it on the UI thread. Closing the window in any way
// stops the source within kStopBoundMs.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_tables.h"
#include "platform/qt/window_messages.h"
#include "ui/window.h"
#include "windows/update_rows.h"
#include "windows/update_source.h"

namespace ririr {

class CComboUI;
class CListUI;

struct SetWndOptions {
  // Gets kWmLanguageChanged (the chosen index) and kWmClearUpdateBadge.
  MessageTargetHandle mainWindow;
  // The language in use: its entry is selected in the combo.
  int languageIndex = -1;
  // "Language.config"; empty: the defaults folder's.
  std::string languageConfig;
  // The rows to ask about, versions filled in (BuildUpdateRows).
  std::vector<UpdateModelEntry> updateRows;
  // Where the answers come from; null: no update service is configured.
  std::unique_ptr<IUpdateSource> updateSource;
  // Opens a web address; empty: the desktop's URL opener (OpenUrl).
  std::function<bool(std::string_view url)> openUrl;
  // The check-date file; empty: "updatetime.config" in the user data folder.
  std::string checkDateFile;
};

class CSetWnd : public WindowImplBase {
  Q_OBJECT

 public:
  // The window's size at 96 dpi.
  static constexpr int kWidth = 630;
  static constexpr int kHeight = 500;
  // How long closing waits for the update source.
  static constexpr int kStopBoundMs = 500;
  // Posted to the window by the update source (from its worker) when it has
  // something new; the window then reads it.
  static constexpr uint32_t kWmUpdateSourceChanged = 0x0C20;
  static constexpr const char* kRowLayout = "XML\\CustomControlXML\\device_Update_list_item.xml";

  explicit CSetWnd(SetWndOptions options);
  ~CSetWnd() override;
  CSetWnd(const CSetWnd&) = delete;
  CSetWnd& operator=(const CSetWnd&) = delete;

  std::string GetWindowClassName() const override { return "SetWnd"; }
  std::string GetSkinFile() const override { return "setwnd.xml"; }
  void InitWindow() override;
  void Notify(TNotifyUI& msg) override;

  // --- language
  int LanguageIndex() const { return languageIndex_; }

  // --- the update check
  // Asks the source about the rows again (a running check is stopped first);
  // every row shows "checking" until its answer comes.
  void StartUpdateCheck();
  // Takes the source's answers into the rows and, once every row has one,
  // ends the check (after Start and on each kWmUpdateSourceChanged).
  void PollUpdateSource();
  // Stops the source within kStopBoundMs (nothing when it is not running).
  void StopUpdateCheck();
  bool IsChecking() const { return checking_; }
  // How many checks were started.
  int ChecksStarted() const { return checksStarted_; }
  UpdatePageState PageState() const { return pageState_; }
  // The rows as shown.
  const std::vector<UpdateRowInfo>& Rows() const { return rows_; }
  // The list row of row `index` (nullptr when there is none).
  CControlUI* RowControl(int index) const;
  // Opens the download address of row `index` when the row offers a newer
  // version and the address is an http(s) one; false otherwise.
  bool OpenDownload(int index);
  // The date shown with "up to date" (the last check that got an answer).
  const std::string& CheckDate() const { return checkDate_; }

 protected:
  intptr_t HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) override;
  // Every close (the window manager, kWmClose) stops the source first.
  bool OnCloseRequest() override;
  // Nobody addresses the window by its title.
  bool ReceivesNamedMessages() const override { return false; }

 private:
  void OnWindowInit();
  void FillLanguages();
  void OnLanguageChosen(int index);
  void BuildRows();
  void ShowRow(size_t index);
  void ShowPageState();
  // Composed texts (the page state with its date) in the current language.
  void RefreshTexts();
  void CloseWindow();

  SetWndOptions options_;
  std::unique_ptr<IUpdateSource> source_;
  int languageIndex_ = -1;
  std::vector<UpdateRowInfo> rows_;
  std::vector<QPointer<CControlUI>> rowControls_;
  UpdatePageState pageState_ = UpdatePageState::kChecking;
  std::string checkDateFile_;
  std::string checkDate_;
  bool checking_ = false;
  bool sourceRunning_ = false;
  int checksStarted_ = 0;
  // The skin offers the maximise and restore buttons: they swap with the
  // window's state.
  QPointer<CComboUI> languages_;
  QPointer<CListUI> list_;
};

}  // namespace ririr
