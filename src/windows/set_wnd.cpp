/*
 * Runs the settings window: a language combo and the update page. The constructor fills in
 * defaults, so source_ and openUrl are never empty afterwards. InitWindow finds the controls,
 * reads the check date and builds the rows; the window-init notification then fills the languages
 * and starts the first check. A check rebuilds the rows and starts the source with a callback that
 * posts kWmUpdateSourceChanged. Each such message runs PollUpdateSource on the UI thread, which
 * merges answers into rows_. When the source finishes, it closes the check: leftover rows get a
 * status, the source is stopped, the page state is decided and the date is written. rows_ and
 * rowControls_ run in parallel by index. checking_ means answers are still taken, and
 * sourceRunning_ means a Stop is still owed.
 */
#include "windows/set_wnd.h"

#include <QEvent>
#include <algorithm>
#include <utility>

#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/qt/shell.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/language_manager.h"
#include "ui/list.h"
#include "ui/resource_manager.h"
#include "windows/shell_messages.h"

namespace ririr {
namespace {

// Text colours of the status mark beside "Update_Status_text".
constexpr uint32_t kAccent = 0xFF00D4FF;
constexpr uint32_t kWarning = 0xFFFFB547;

// A null row gives null, so callers can test each part with a single if.
CControlUI* RowPart(CControlUI* row, std::string_view name) {
  return row != nullptr ? CPaintManagerUI::FindSubControlByName(row, name) : nullptr;
}

}  // namespace

// Members are initialised in declaration order: options_ is moved in first, and only then is its
// updateSource moved out into source_ and its other fields read.
CSetWnd::CSetWnd(SetWndOptions options)
    : options_(std::move(options)),
      source_(std::move(options_.updateSource)),
      languageIndex_(options_.languageIndex),
      checkDateFile_(options_.checkDateFile.empty() ? UserDataFolder() + std::string(kUpdateDateFileName) : options_.checkDateFile) {
  // A missing source is replaced, so source_ is never null after construction.
  if (!source_) source_ = std::make_unique<CUnconfiguredUpdateSource>();
  if (!options_.openUrl) options_.openUrl = [](std::string_view url) { return OpenUrl(url); };
}

// Stops a running source before the window's members go away.
CSetWnd::~CSetWnd() { StopUpdateCheck(); }

void CSetWnd::InitWindow() {
  languages_ = FindControlAs<CComboUI>("Language_combox_info");
  list_ = FindControlAs<CListUI>("device_update_list_info");
  FollowMaximisedState();
  // Read here so the page state can show the date of the last answered check.
  checkDate_ = ReadCheckDateFile(checkDateFile_);
  BuildRows();
  ShowPageState();
}

void CSetWnd::Notify(TNotifyUI& msg) {
  // Empty when the message has no sender.
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (msg.sType == notify::kWindowInit) {
    OnWindowInit();
  } else if (msg.sType == notify::kClick) {
    if (NameEquals(name, "closebtn") || NameEquals(name, "laterbtn")) {
      CloseWindow();
    } else if (NameEquals(name, "update_check_btn")) {
      // Clicks during a running check are ignored; ShowPageState also disables the button then.
      if (!checking_) StartUpdateCheck();
    } else if (NameEquals(name, "update_download_btn")) {
      // The tag holds the row index that ShowRow set.
      OpenDownload(static_cast<int>(msg.pSender->GetTag()));
    } else {
      // "menubtn" and "homepage_btn" have no action.
      OnCaptionButton(name);
    }
  } else if (msg.sType == notify::kItemSelect && NameEquals(name, "Language_combox_info")) {
    // wParam carries the index of the selected item.
    OnLanguageChosen(static_cast<int>(static_cast<intptr_t>(msg.wParam)));
  }
  WindowImplBase::Notify(msg);
}

// Runs once the window is laid out, so the combo and the rows exist.
void CSetWnd::OnWindowInit() {
  FillLanguages();
  StartUpdateCheck();
}

// --------------------------------------------------------------- language

void CSetWnd::FillLanguages() {
  // The combo is emptied and filled again on each call. A config that cannot be read gives an
  // empty list, which disables the combo.
  if (!languages_) return;
  languages_->RemoveAll();
  const std::string config =
      options_.languageConfig.empty() ? CLanguageManager::DefaultConfigPath() : options_.languageConfig;
  const std::vector<LanguageEntry> entries = ReadLanguageConfig(config).value_or(std::vector<LanguageEntry>{});
  for (const LanguageEntry& entry : entries) {
    auto* item = new CListLabelElementUI;
    item->SetText(entry.text);
    languages_->Add(item);
  }
  // Nothing to choose without a language list.
  languages_->SetEnabled(!entries.empty());
  // Selected only when the index lies within the items; -1 leaves nothing selected.
  if (languageIndex_ >= 0 && languageIndex_ < languages_->GetCount()) languages_->SelectItem(languageIndex_, false, false);
}

void CSetWnd::OnLanguageChosen(int index) {
  // A negative index, meaning nothing selected, is ignored.
  if (index < 0) return;
  languageIndex_ = index;
  // The main window applies it; every window's texts follow and this one is
  // told to make its own composed texts again.
  SendMessage(options_.mainWindow, kWmLanguageChanged, static_cast<uintptr_t>(index), 0);
}

void CSetWnd::RefreshTexts() {
  // The page state text is composed, not a key, so it must be built again in the new language.
  ShowPageState();
  update();
}

// --------------------------------------------------------------- the update check

void CSetWnd::BuildRows() {
  // Rows start over: each model gives a row with its name and installed version, plus a list row.
  if (list_) list_->RemoveAll();
  rows_.clear();
  rowControls_.clear();
  for (const UpdateModelEntry& model : options_.updateRows) {
    UpdateRowInfo row;
    row.name = model.kind2;
    row.currentVersion = InstalledVersionText(model);
    rows_.push_back(std::move(row));
    CControlUI* control = CDialogBuilder::Create(kRowLayout, this, &PaintManager());
    // A list row that cannot be built is logged; one the list refuses is deleted.
    if (control == nullptr) {
      DebugLogF("settings window: the update row cannot be built: %s", CDialogBuilder::LastError().c_str());
    } else if (!list_ || !list_->Add(control)) {
      delete control;
      control = nullptr;
    }
    // A null entry is stored as well, so rowControls_ keeps the same indices as rows_.
    rowControls_.emplace_back(control);
    ShowRow(rows_.size() - 1);
  }
}

void CSetWnd::StartUpdateCheck() {
  // A running check is stopped and the rows are rebuilt, so every check starts from unanswered
  // rows.
  StopUpdateCheck();
  BuildRows();
  pageState_ = UpdatePageState::kChecking;
  // With no rows there is nobody to ask, and the source is never started.
  if (rows_.empty()) {
    // Nothing connected whose version is known, and no version of the
    // program: there is nobody to ask.
    pageState_ = UpdatePageState::kNoInformation;
    ShowPageState();
    return;
  }
  ++checksStarted_;
  checking_ = true;
  sourceRunning_ = true;
  ShowPageState();
  // The source wakes the window when it has news; a window that is gone
  // refuses the message.
  const UpdateChanged changed = [target = GetHandle()] { PostMessage(target, kWmUpdateSourceChanged, 0, 0); };
  // A source that did not start is still polled below, so any final progress it reports shows at
  // once.
  if (!source_->Start(options_.updateRows, changed)) DebugLog("settings window: no update check runs");
  // Answers that are there at once show at once.
  PollUpdateSource();
}

void CSetWnd::PollUpdateSource() {
  // After a stop, a message that was already posted finds nothing to do.
  if (!checking_) return;
  UpdateProgress progress = source_->Poll();
  // Only rows present in both lists are merged.
  const size_t answered = std::min(progress.rows.size(), rows_.size());
  for (size_t i = 0; i < answered; ++i) {
    UpdateRowInfo& row = rows_[i];
    UpdateRowInfo& answer = progress.rows[i];
    // The row keeps its own label and installed version where the answer
    // has none.
    if (answer.name.empty()) answer.name = row.name;
    if (answer.currentVersion.empty()) answer.currentVersion = row.currentVersion;
    // The comparison comes after the blanks are filled, so an answer missing its name or version
    // does not count as a change; an unchanged row is not redrawn.
    if (answer == row) continue;
    row = std::move(answer);
    ShowRow(i);
  }
  // Not finished: the next posted message polls again.
  if (!progress.finished) return;
  // A row the source left without an answer was not checked.
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Example: a row whose answer was pending or cancelled still reads kChecking here and is shown
    // as "no information".
    if (rows_[i].status != UpdateRowStatus::kChecking) continue;
    rows_[i].status = UpdateRowStatus::kNoInformation;
    ShowRow(i);
  }
  checking_ = false;
  // The source is stopped at most once per check.
  if (sourceRunning_) {
    sourceRunning_ = false;
    if (!source_->Stop(kStopBoundMs)) DebugLog("settings window: the update check did not end in time");
  }
  pageState_ = DecidePageState(rows_);
  // The date is written only when at least one row got an answer.
  if (std::any_of(rows_.begin(), rows_.end(), [](const UpdateRowInfo& r) { return IsAnswered(r.status); })) {
    // Only a check that reached the service counts as one.
    checkDate_ = TodayCheckDate();
    if (!WriteCheckDateFile(checkDateFile_, checkDate_)) DebugLog("settings window: the check date cannot be written");
  }
  ShowPageState();
  // The main window's update mark is cleared only when everything is up to date.
  if (pageState_ == UpdatePageState::kUpToDate) PostMessage(options_.mainWindow, kWmClearUpdateBadge, 0, 0);
}

void CSetWnd::StopUpdateCheck() {
  // Cleared first, so polling stops taking answers even when the source was not running.
  checking_ = false;
  if (!sourceRunning_) return;
  sourceRunning_ = false;
  // Logs one message when the source ended within the bound and another when it did not.
  if (source_->Stop(kStopBoundMs)) {
    DebugLog("所有对象处于激发状态\n");
  } else {
    DebugLog("所有对象处于非激发状态，超时\n");
  }
}

CControlUI* CSetWnd::RowControl(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= rowControls_.size()) return nullptr;
  // The QPointer yields null once the control has been deleted.
  return rowControls_[static_cast<size_t>(index)].data();
}

void CSetWnd::ShowRow(size_t index) {
  // Indices missing from either list, and rows without a control, are skipped.
  if (index >= rows_.size() || index >= rowControls_.size()) return;
  CControlUI* control = rowControls_[index].data();
  if (control == nullptr) return;
  const UpdateRowInfo& row = rows_[index];
  if (CControlUI* name = RowPart(control, "update_name_text")) {
    // A name with a known key is shown as a resource text and resolved; any other name is shown
    // literally.
    const std::string key = UpdateRowNameKey(row.name);
    name->SetResourceText(!key.empty());
    name->SetText(key.empty() ? row.name : key);
  }
  if (CControlUI* installed = RowPart(control, "OldRev")) installed->SetText(row.currentVersion);
  if (CControlUI* offered = RowPart(control, "updateRev")) {
    // The offered version appears only for a newer version.
    offered->SetText(row.status == UpdateRowStatus::kNewer ? row.newestVersion : std::string());
  }
  if (CControlUI* status = RowPart(control, "update_status_text")) {
    status->SetResourceText(true);
    // The status is always a key resolved as a resource text; the style class follows the status,
    // with "warning" for every status not listed.
    status->SetText(UpdateStatusKey(row.status));
    switch (row.status) {
      case UpdateRowStatus::kNewer: status->SetStyleClass("value"); break;
      case UpdateRowStatus::kSame: status->SetStyleClass(""); break;
      case UpdateRowStatus::kChecking: status->SetStyleClass("dim"); break;
      default: status->SetStyleClass("warning"); break;
    }
  }
  if (CControlUI* download = RowPart(control, "update_download_btn")) {
    // The button shows only for a newer version with a web address. Its tag carries the row index
    // for the click.
    const bool offered = row.status == UpdateRowStatus::kNewer && IsWebAddress(row.downloadUrl);
    download->SetTag(index);
    download->SetText(offered ? row.downloadUrl : std::string());
    download->SetToolTip(offered ? row.downloadUrl : std::string());
    download->SetVisible(offered);
  }
}

// The conditions are checked again at the click, because the row may have changed since it was
// drawn.
bool CSetWnd::OpenDownload(int index) {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return false;
  const UpdateRowInfo& row = rows_[static_cast<size_t>(index)];
  if (row.status != UpdateRowStatus::kNewer || !IsWebAddress(row.downloadUrl)) {
    DebugLog("settings window: a download address that is no web address is not opened");
    return false;
  }
  if (!options_.openUrl(row.downloadUrl)) {
    DebugLog("settings window: the download address cannot be opened");
    return false;
  }
  return true;
}

void CSetWnd::ShowPageState() {
  const bool checking = pageState_ == UpdatePageState::kChecking;
  // The ring shows while checking, and the mark shows otherwise.
  if (CControlUI* ring = FindControl("update_status_ring")) ring->SetVisible(checking);
  if (CControlUI* mark = FindControl("update_status_image")) {
    mark->SetVisible(!checking);
    switch (pageState_) {
      case UpdatePageState::kUpdateAvailable:
        mark->SetText("\u2191");
        mark->SetTextColor(kAccent);
        break;
      case UpdatePageState::kNoInformation:
        mark->SetText("!");
        mark->SetTextColor(kWarning);
        break;
      default:
        mark->SetText("\u2713");
        mark->SetTextColor(kAccent);
        break;
    }
  }
  if (CControlUI* text = FindControl("Update_Status_text")) {
    // Resolved here and shown as literal text, because the date suffix makes it a composed string.
    std::string shown = CResourceManager::Instance().Text(UpdatePageStateKey(pageState_));
    // The date is appended only to the "up to date" text, and only when one is known.
    if (pageState_ == UpdatePageState::kUpToDate && !checkDate_.empty()) shown += " " + checkDate_;
    text->SetResourceText(false);
    text->SetText(shown);
  }
  // The check button is disabled while a check runs.
  if (CControlUI* again = FindControl("update_check_btn")) again->SetEnabled(!checking);
}

// --------------------------------------------------------------- window

void CSetWnd::CloseWindow() {
  StopUpdateCheck();
  // The source is stopped before the window closes.
  Close(0);
}

bool CSetWnd::OnCloseRequest() {
  StopUpdateCheck();
  // Always accepts the close, after stopping the source.
  return true;
}

intptr_t CSetWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, bool& handled) {
  if (msg == kWmLanguageChanged) {
    handled = true;
    RefreshTexts();
    return 0;
  }
  if (msg == kWmUpdateSourceChanged) {
    handled = true;
    // Sent by the source's callback; reads its news on this thread.
    PollUpdateSource();
    return 0;
  }
  return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

}  // namespace ririr
