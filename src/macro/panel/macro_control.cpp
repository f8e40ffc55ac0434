/*
 * Lists the macros of a folder, shows the selected macro's events as rows of an action list, and
 * lets the user edit, reorder, insert, delete and record those rows, then save them. Child
 * controls are looked up by name on first use through Bound(). rows_ holds the events on show, and
 * row control i of the action list always shows rows_[i]. The first shownRows_ controls are
 * visible, and hidden controls are kept after them for reuse. Delay edits are read back into rows_
 * by ReadDelayEdits before rows_ is edited or saved. While recording, the recorder keeps its own
 * rows; MirrorRecorded copies each change into rows_ and the list, and StopRecording takes the
 * recorder's rows and saves.
 */
#include "macro/panel/macro_control.h"

#include <json/json.h>

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "keys/macro_event_names.h"
#include "macro/mouse_events.h"
#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "platform/number_text.h"
#include "profile/json_file.h"
#include "ui/button.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/paint_manager.h"

namespace ririr {

namespace {

constexpr int kNameRowHeight = 30;
constexpr int kActionRowHeight = 30;
constexpr int kDelayEditHeight = 25;
constexpr int kDelayEditMaxChar = 6;
constexpr uint32_t kDelayEditBkColor = 0xFF444444;
constexpr int kNameTextPaddingLeft = 3;
// The children of an action row.
constexpr int kNameLabelIndex = 0;
constexpr int kDirectionLabelIndex = 1;
// Must match the order in which BuildRow adds the children; ShowEvent, ShowDelay and DelayEditOf
// reach them only by these indexes.
constexpr int kDelayEditIndex = 2;
// A distance typed into a move edit is read within this range (and then
// kept within 0 ... 255 by the model).
constexpr int64_t kLargestDistanceRead = 1000000;

constexpr const char* kKeyboardStyle = "macro_label_keyboard_style";
constexpr const char* kMouseStyle = "macro_label_mouse_style";
constexpr const char* kDownStyle = "macro_label_down_style";
constexpr const char* kUpStyle = "macro_label_up_style";
constexpr const char* kTextStyle = "macro_label_text_style";

// Types 1 to 5 are the mouse events of the mouse table (1 a button, 4 and 5 moves); any other type
// takes the keyboard style.
bool IsMouseEvent(int type) { return type >= 1 && type <= 5; }
bool IsMove(int type) { return type == macro::kEventMouseMoveX || type == macro::kEventMouseMoveY; }

// A row's user data is its event as styled JSON text; every change to a row's event rewrites it so
// it stays in step with rows_.
std::string RowData(const macro::MacroEvent& event) { return StyledJsonText(macro::EventToJson(event)); }

// The name label of an event: its language key, styled by kind.
void FillNameLabel(CControlUI* label, const macro::MacroEvent& event) {
  label->SetAttribute("style", IsMouseEvent(event.type) ? kMouseStyle : kKeyboardStyle);
  label->SetTextPadding(Edges{kNameTextPaddingLeft, 0, 0, 0});
  const std::optional<std::string_view> key = MacroEventLabel(event);
  // With a key the text is a language key to be resolved; without one the label shows empty plain
  // text.
  label->SetResourceText(key.has_value());
  label->SetText(key.value_or(std::string_view()));
}

// The direction label: "down" or "up", or a move's distance.
void FillDirectionLabel(CControlUI* label, const macro::MacroEvent& event) {
  // A row that is filled again may have shown a move before.
  label->SetTextAlign(0);
  label->SetBorderRound(0);
  if (IsMove(event.type)) {
    label->SetAttribute("style", kTextStyle);
    label->SetResourceText(false);
    // For a move the event's button field carries the distance, shown as a plain number rather
    // than a language key.
    label->SetText(std::to_string(event.button));
  } else {
    label->SetAttribute("style", event.down ? kDownStyle : kUpStyle);
  }
}

// Only digits, at most six characters; ReadDelayEdits parses the text back with ParseRowDelay.
CEditUI* MakeDelayEdit(uint32_t delay) {
  auto* edit = new CEditUI;
  edit->SetName("macro_delay");
  edit->SetAttribute("style", kTextStyle);
  edit->SetBkColor(kDelayEditBkColor);
  edit->SetFixedHeight(kDelayEditHeight);
  edit->SetMaxChar(kDelayEditMaxChar);
  edit->SetNumberOnly(true);
  edit->SetText(std::to_string(delay));
  return edit;
}

CEditUI* DelayEditOf(CControlUI* row) {
  auto* container = qobject_cast<CContainerUI*>(row);
  // Null when the row is not a container or its third child is not an edit, so callers skip such
  // rows.
  return container != nullptr ? qobject_cast<CEditUI*>(container->GetItemAt(kDelayEditIndex)) : nullptr;
}

// The menu items that insert mouse events: the message and variant of the
// down event and, for a click, of the up event that follows it.
struct MenuInsert {
  std::string_view item;
  uint16_t message;
  int variant;
  uint16_t upMessage;  // 0: a single event
};

// A click item inserts two rows, the down message and then upMessage with the same variant; the
// forward and back items share the messages 0x20B / 0x20C and differ only in variant.
constexpr std::array<MenuInsert, 15> kMenuInserts = {{
    {"left_down", 0x201, 0, 0},
    {"left_up", 0x202, 0, 0},
    {"right_down", 0x204, 0, 0},
    {"right_up", 0x205, 0, 0},
    {"middle_down", 0x207, 0, 0},
    {"middle_up", 0x208, 0, 0},
    {"forward_down", 0x20B, 0, 0},
    {"forward_up", 0x20C, 0, 0},
    {"back_down", 0x20B, 1, 0},
    {"back_up", 0x20C, 1, 0},
    {"left_click", 0x201, 0, 0x202},
    {"right_click", 0x204, 0, 0x205},
    {"middle_click", 0x207, 0, 0x208},
    {"forward_click", 0x20B, 0, 0x20C},
    {"back_click", 0x20B, 1, 0x20C},
}};

// Only the result is set; every other field keeps its default, so callers must read the result
// first.
macro::MacroListChange Refused(macro::MacroListResult result) {
  macro::MacroListChange change;
  change.result = result;
  return change;
}

int64_t MonotonicMilliseconds() {
  // steady_clock never goes backwards, so differences between event times used for delays stay
  // non-negative.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// QPointer becomes null if its control is destroyed, so every use below checks it before calling
// through it.
struct CMacroControlUI::Controls {
  // Set after the first lookup; a control not found then stays null and is never looked up again.
  bool bound = false;
  QPointer<CListUI> names;
  QPointer<CListUI> actions;
  QPointer<CEditUI> nameEdit;
  // Enabled while a macro is selected.
  std::array<QPointer<CControlUI>, 5> macroControls;
  // Distance edits of the moves: left, right, up, down.
  std::array<QPointer<CEditUI>, 4> distances;
  QPointer<CEditUI> fixedDelay;
  QPointer<COptionUI> fixedDelayCheck;
  QPointer<CContainerUI> nameTab;
  QPointer<CControlUI> actionEditTab;
  QPointer<CControlUI> delayEditTab;
  QPointer<CControlUI> startButton;
  QPointer<CControlUI> stopButton;
};

CMacroControlUI::CMacroControlUI(QWidget* parent)
    : CHorizontalLayoutUI(parent), controls_(std::make_unique<Controls>()) {}

CMacroControlUI::~CMacroControlUI() = default;

CMacroControlUI* CMacroControlUI::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* built = CDialogBuilder::Create(kLayout, callback, manager);
  auto* panel = qobject_cast<CMacroControlUI*>(built);
  // Any other root control is deleted, so the caller only ever owns a panel or gets null.
  if (panel == nullptr) delete built;
  return panel;
}

std::string CMacroControlUI::GetClass() const { return "MacroControl"; }

CControlUI* CMacroControlUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "MacroControl")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

void CMacroControlUI::OnTimer(uint32_t id) {
  if (id != kScrollTimerId) {
    CHorizontalLayoutUI::OnTimer(id);
    return;
  }
  // One-shot: the timer is killed on its first tick. MirrorRecorded arms it after each recorded
  // change, and the selected row is scrolled into view on the tick.
  KillTimer(kScrollTimerId);
  const QPointer<CListUI>& actions = Bound().actions;
  if (actions && actions->GetCurSel() >= 0) actions->EnsureVisible(actions->GetCurSel());
}

void CMacroControlUI::BindControls() {
  Controls& c = *controls_;
  const auto find = [this](std::string_view name) { return CPaintManagerUI::FindSubControlByName(this, name); };
  const auto edit = [&find](std::string_view name) { return qobject_cast<CEditUI*>(find(name)); };
  c.names = qobject_cast<CListUI*>(find("macro_name_list"));
  c.actions = qobject_cast<CListUI*>(find("macro_action_list"));
  c.nameEdit = edit("macro_edit_macroname");
  c.macroControls = {find("macro_action_layout"), find("mouse_move_layout"), find("macro_btn_export"),
                     find("macro_btn_name_sub"), find("macro_btn_name_edit")};
  // The order matters: InsertMouseEvent indexes this array by move variant, so 0 is left, 1 right,
  // 2 up, 3 down.
  c.distances = {edit("mouse_x_left_edit"), edit("mouse_x_right_edit"), edit("mouse_y_up_edit"),
                 edit("mouse_y_down_edit")};
  c.fixedDelay = edit("macro_fixed_time_edit");
  c.fixedDelayCheck = qobject_cast<COptionUI*>(find("macro_check_time"));
  c.nameTab = qobject_cast<CContainerUI*>(find("macro_name_tab"));
  c.actionEditTab = find("macro_tab_macroaction_edit");
  c.delayEditTab = find("macro_tab_macrodelay_edit");
  c.startButton = find("macro_btn_starredio");
  c.stopButton = find("macro_btn_stopredio");
  c.bound = true;
}

CMacroControlUI::Controls& CMacroControlUI::Bound() {
  // Binding happens once; every method goes through here, so no method needs to bind on its own.
  if (!controls_->bound) BindControls();
  return *controls_;
}

// An injected clock set by SetClock replaces the steady clock for recording times.
int64_t CMacroControlUI::Now() const { return clock_ ? clock_() : MonotonicMilliseconds(); }

void CMacroControlUI::SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }

// ---------------------------------------------------------------- macro list

void CMacroControlUI::SetMacroFolder(const std::string& path) { folder_ = path; }

void CMacroControlUI::InitMacroList() {
  // Recording is stopped first, since the rows it writes into are cleared below.
  AbandonRecording();
  ShowMacroList(std::nullopt);
  ClearRows();
  EnableMacroControls(false);
}

void CMacroControlUI::ShowMacroList(std::optional<size_t> selectPosition) {
  // Without a folder the list would be read from (and written to) the
  // working directory.
  entries_ = folder_.empty() ? std::vector<macro::MacroListEntry>{} : macro::ReadMacroList(folder_);
  names_.clear();
  for (const macro::MacroListEntry& entry : entries_) names_.push_back(entry.name);
  const QPointer<CListUI>& list = Bound().names;
  if (!list) return;
  const CContainerUI::BatchUpdate batch(list);
  list->RemoveAll();
  int selected = -1;
  for (const macro::MacroListEntry& entry : entries_) {
    auto* row = new CListLabelElementUI;
    row->SetText(entry.name);
    row->SetUserData(entry.guid);
    row->SetFixedHeight(kNameRowHeight);
    if (!list->Add(row)) {
      delete row;
      continue;
    }
    // selectPosition is matched against the entry's position, not its list index: with positions 3
    // and 7 and selectPosition 7, list row 1 is selected; no match leaves -1, no selection.
    if (selectPosition && entry.position == *selectPosition) selected = list->GetCount() - 1;
  }
  list->SelectItem(selected, false, false);
}

void CMacroControlUI::EnableMacroControls(bool enabled) {
  for (const QPointer<CControlUI>& control : Bound().macroControls) {
    if (control) control->SetEnabled(enabled);
  }
}

int CMacroControlUI::GetSelectedMacroIndex() {
  const QPointer<CListUI>& list = Bound().names;
  if (!list) return -1;
  const int selected = list->GetCurSel();
  // An index is only returned when it also lies within entries_, so callers may index entries_
  // with it.
  return selected >= 0 && static_cast<size_t>(selected) < entries_.size() ? selected : -1;
}

const macro::MacroListEntry* CMacroControlUI::SelectedEntry() {
  const int selected = GetSelectedMacroIndex();
  return selected >= 0 ? &entries_[static_cast<size_t>(selected)] : nullptr;
}

std::optional<size_t> CMacroControlUI::GetSelectedMacroPosition() {
  const macro::MacroListEntry* entry = SelectedEntry();
  if (entry == nullptr) return std::nullopt;
  // The entry's position, not its row, is what the macro list functions take.
  return entry->position;
}

bool CMacroControlUI::SelectMacro(int index) {
  const QPointer<CListUI>& list = Bound().names;
  // -1 is allowed and clears the selection; OnMacroSelected then clears the rows.
  if (!list || index < -1 || index >= list->GetCount()) return false;
  list->SelectItem(index, false, false);
  OnMacroSelected();
  return true;
}

void CMacroControlUI::OnMacroSelected() {
  AbandonRecording();
  const macro::MacroListEntry* entry = SelectedEntry();
  // An entry with an empty identifier is handled like no selection: no rows, controls disabled.
  if (entry == nullptr || entry->guid.empty()) {
    ClearRows();
    EnableMacroControls(false);
    return;
  }
  EnableMacroControls(true);
  const std::optional<std::string> path = macro::MacroFilePath(folder_, entry->guid);
  // The controls stay enabled here while the rows are cleared, since a macro is still selected.
  if (!path) {
    DebugLogF("macro panel: identifier \"%s\" names no file of the folder", entry->guid.c_str());
    ClearRows();
    return;
  }
  LoadMacroActions(*path);
}

macro::MacroListChange CMacroControlUI::AddMacro() {
  AbandonRecording();
  // Without a folder nothing is read or written and the refusal is reported as an unreadable list.
  if (folder_.empty()) return Refused(macro::MacroListResult::kListUnreadable);
  const macro::MacroListChange change = macro::AddMacro(folder_);
  if (change.result != macro::MacroListResult::kOk) {
    DebugLogF("macro panel: add refused: %s", macro::Describe(change.result));
    return change;
  }
  // change.index is passed as a position, which ShowMacroList matches against entry positions.
  ShowMacroList(change.index);
  OnMacroSelected();
  return change;
}

macro::MacroListChange CMacroControlUI::RenameMacro() {
  const std::optional<size_t> position = GetSelectedMacroPosition();
  if (!position) return Refused(macro::MacroListResult::kNoSuchMacro);
  const QPointer<CEditUI>& edit = Bound().nameEdit;
  const std::string name = edit ? edit->GetText() : std::string();
  // The list is not reread; on success the entry, names_ and the list row take the name the model
  // returned in change.name.
  const macro::MacroListChange change = macro::RenameMacro(folder_, *position, name);
  if (change.result != macro::MacroListResult::kOk) return change;
  const int row = GetSelectedMacroIndex();
  entries_[static_cast<size_t>(row)].name = change.name;
  names_[static_cast<size_t>(row)] = change.name;
  if (CControlUI* item = Bound().names->GetItemAt(row)) item->SetText(change.name);
  // The name edit is only emptied on success, so a refused name stays there to be corrected.
  if (edit) edit->SetText("");
  return change;
}

macro::MacroListChange CMacroControlUI::DeleteMacro() {
  const std::optional<size_t> position = GetSelectedMacroPosition();
  if (!position) return Refused(macro::MacroListResult::kNoSuchMacro);
  AbandonRecording();
  const macro::MacroListChange change = macro::DeleteMacro(folder_, *position);
  if (change.result != macro::MacroListResult::kOk) return change;
  ShowMacroList(std::nullopt);
  // The first macro is selected and shown: a selection whose rows were not
  // shown would be saved over with no rows.
  if (const QPointer<CListUI>& list = Bound().names; list && list->GetCount() > 0) {
    list->SelectItem(0, false, false);
  }
  OnMacroSelected();
  return change;
}

macro::MacroListChange CMacroControlUI::ImportMacro(const std::string& path) {
  // Import follows the same path as AddMacro: on success the list is reread with the new position
  // selected and its rows loaded.
  AbandonRecording();
  if (folder_.empty()) return Refused(macro::MacroListResult::kListUnreadable);
  const macro::MacroListChange change = macro::ImportMacro(folder_, path);
  if (change.result != macro::MacroListResult::kOk) {
    DebugLogF("macro panel: import of %s refused: %s", path.c_str(), macro::Describe(change.result));
    return change;
  }
  ShowMacroList(change.index);
  OnMacroSelected();
  return change;
}

macro::MacroListResult CMacroControlUI::ExportMacro(const std::string& path) {
  const std::optional<size_t> position = GetSelectedMacroPosition();
  if (!position) return macro::MacroListResult::kNoSuchMacro;
  // Nothing is saved first and recording is not stopped; the export goes by the selected macro's
  // position.
  return macro::ExportMacro(folder_, *position, path);
}

// ---------------------------------------------------------------- action rows

bool CMacroControlUI::LoadMacroActions(const std::string& path) {
  // Rows are only usable when the file is read within the size limit, parses as a JSON object and
  // holds an Events array. Elements that are not objects are skipped, and delays are clamped to
  // kLargestRowDelay.
  AbandonRecording();
  std::vector<macro::MacroEvent> events;
  bool usable = false;
  std::string text;
  Json::Value root;
  if (ReadRegularFile(path, macro::kMacroFileLimit, text) == FileReadResult::kOk && ParseJsonText(text, root) &&
      root.isObject()) {
    const Json::Value& list = root["Events"];
    if (list.isArray()) {
      usable = true;
      events.reserve(list.size());
      for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (!list[i].isObject()) continue;
        macro::MacroEvent event = macro::EventFromJson(list[i]);
        event.delay = std::min(event.delay, macro::kLargestRowDelay);
        events.push_back(event);
      }
    }
  }
  if (!usable) DebugLogF("macro panel: %s is no macro file; no rows shown", path.c_str());
  // Even an unusable file shows its (empty) rows, so the previous macro's rows never stay on
  // screen.
  ShowRows(std::move(events));
  return usable;
}

void CMacroControlUI::ClearRows() {
  // The row controls are only hidden, not removed, and are reused by the next rows shown.
  rows_.clear();
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions) return;
  // One layout of the list for all the rows.
  const CContainerUI::BatchUpdate batch(actions);
  actions->SelectItem(-1, false, false);
  HideRowsFrom(0);
  actions->SetScrollPos(0);
}

void CMacroControlUI::HideRowsFrom(size_t first) {
  const QPointer<CListUI>& actions = Bound().actions;
  // Hides from the back: with 5 rows shown and first 2, controls 4, 3 and 2 are hidden and
  // shownRows_ ends at 2.
  while (actions && shownRows_ > first) {
    --shownRows_;
    if (CControlUI* row = actions->GetItemAt(static_cast<int>(shownRows_))) row->SetVisible(false);
  }
}

void CMacroControlUI::ShowRows(std::vector<macro::MacroEvent> rows) {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions) {
    rows_.clear();
    return;
  }
  // One layout of the list for all the rows.
  const CContainerUI::BatchUpdate batch(actions);
  actions->SelectItem(-1, false, false);
  // The rows on show take the first events in place; the others are hidden
  // or shown again, or built when there are not enough.
  const size_t kept = std::min(shownRows_, rows.size());
  for (size_t i = 0; i < kept; ++i) ShowEvent(actions->GetItemAt(static_cast<int>(i)), rows[i]);
  HideRowsFrom(kept);
  // rows_ grows only with events whose control was shown, so a failed insert stops both lists at
  // the same length.
  rows_.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(kept));
  rows_.reserve(rows.size());
  for (size_t i = kept; i < rows.size(); ++i) {
    if (!InsertRowControl(i, rows[i])) break;
    rows_.push_back(rows[i]);
  }
  actions->SetScrollPos(0);
}

CControlUI* CMacroControlUI::BuildRow(const macro::MacroEvent& event) const {
  // The row owns its three children; their order must follow the index constants.
  auto* row = new CListContainerElementUI;
  row->SetName("macro_action");
  row->SetFixedHeight(kActionRowHeight);
  row->SetChildVAlign(Qt::AlignVCenter);
  row->SetUserData(RowData(event));
  auto* name = new CLabelUI;
  FillNameLabel(name, event);
  row->Add(name);
  auto* direction = new CLabelUI;
  FillDirectionLabel(direction, event);
  row->Add(direction);
  row->Add(MakeDelayEdit(event.delay));
  return row;
}

void CMacroControlUI::ShowEvent(CControlUI* row, const macro::MacroEvent& event) const {
  auto* container = qobject_cast<CContainerUI*>(row);
  if (container == nullptr) return;
  if (CControlUI* name = container->GetItemAt(kNameLabelIndex)) FillNameLabel(name, event);
  if (CControlUI* direction = container->GetItemAt(kDirectionLabelIndex)) FillDirectionLabel(direction, event);
  ShowDelay(row, event.delay);
  // Every child is refilled, so a reused row keeps nothing of the event it showed before.
  row->SetUserData(RowData(event));
}

void CMacroControlUI::ShowDelay(CControlUI* row, uint32_t delay) const {
  CEditUI* edit = DelayEditOf(row);
  if (edit == nullptr) return;
  const std::string text = std::to_string(delay);
  // The text is only set when it differs from what is shown.
  if (edit->GetText() != text) edit->SetText(text);
}

bool CMacroControlUI::InsertRowControl(size_t at, const macro::MacroEvent& event) {
  const QPointer<CListUI>& actions = Bound().actions;
  // at may be at most shownRows_, since shown rows are contiguous at the front of the list.
  if (!actions || at > shownRows_) return false;
  if (shownRows_ < static_cast<size_t>(actions->GetCount())) {
    // A hidden row waits after the shown ones: it takes the event and moves
    // into place. The list's selection follows indexes, so it is set again.
    CControlUI* row = actions->GetItemAt(static_cast<int>(shownRows_));
    ShowEvent(row, event);
    if (at != shownRows_) {
      const int selected = actions->GetCurSel();
      actions->SelectItem(-1, false, false);
      actions->SetItemIndex(row, static_cast<int>(at));
      // Example: with row 4 selected, inserting at 2 reselects 5; with row 1 selected it stays 1.
      actions->SelectItem(selected >= static_cast<int>(at) ? selected + 1 : selected, false, false);
    }
    row->SetVisible(true);
  } else {
    CControlUI* row = BuildRow(event);
    // With no hidden control left a new one is built; on failure it is deleted and nothing counts
    // as shown.
    if (!actions->AddAt(row, static_cast<int>(at))) {
      delete row;
      return false;
    }
  }
  ++shownRows_;
  return true;
}

void CMacroControlUI::RemoveRowControl(size_t index) {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions || index >= shownRows_) return;
  // Hidden and kept after the shown rows for the next row shown: taking a
  // row out of the window costs far more than keeping it.
  CControlUI* row = actions->GetItemAt(static_cast<int>(index));
  actions->SelectItem(-1, false, false);
  row->SetVisible(false);
  // Moved to the last shown index before shownRows_ drops, so it becomes the first hidden control:
  // with 5 shown, removing 1 moves it to index 4 and leaves 4 shown.
  actions->SetItemIndex(row, static_cast<int>(shownRows_ - 1));
  --shownRows_;
}

void CMacroControlUI::ReadDelayEdits() {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions) return;
  for (size_t i = 0; i < rows_.size(); ++i) {
    CControlUI* row = actions->GetItemAt(static_cast<int>(i));
    CEditUI* edit = DelayEditOf(row);
    if (edit == nullptr) continue;
    const std::string text = edit->GetText();
    // Each edit's text is normalised and written back when it differs; the user data is only
    // rewritten when the delay really changed.
    const uint32_t delay = macro::ParseRowDelay(text);
    const std::string shown = std::to_string(delay);
    if (text != shown) edit->SetText(shown);
    if (rows_[i].delay != delay) {
      rows_[i].delay = delay;
      row->SetUserData(RowData(rows_[i]));
    }
  }
}

CMacroControlUI::SaveResult CMacroControlUI::SaveMacro() {
  const macro::MacroListEntry* entry = SelectedEntry();
  // Nothing is saved without a selected macro with an identifier and an action list.
  if (entry == nullptr || entry->guid.empty() || !Bound().actions) return SaveResult::kNothingToSave;
  // Typed delays are read into rows_ first, or the file would hold the delays of the last load.
  ReadDelayEdits();
  if (!macro::WriteMacroFile(folder_, entry->name, entry->guid, rows_)) {
    DebugLogF("macro panel: macro \"%s\" could not be saved", entry->name.c_str());
    return SaveResult::kWriteFailed;
  }
  return SaveResult::kSaved;
}

std::optional<size_t> CMacroControlUI::SelectedRow() {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions) return std::nullopt;
  const int selected = actions->GetCurSel();
  // Only indexes within rows_ count, so a selected hidden control gives none.
  if (selected < 0 || static_cast<size_t>(selected) >= rows_.size()) return std::nullopt;
  return static_cast<size_t>(selected);
}

bool CMacroControlUI::SelectRow(std::optional<size_t> row) {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions) return false;
  // An out-of-range row is refused without changing the selection; none clears it.
  if (row && *row >= rows_.size()) return false;
  return actions->SelectItem(row ? static_cast<int>(*row) : -1, false, false);
}

void CMacroControlUI::MoveSelectedRow(const RowOperation& operation) {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions || IsRecording()) return;
  ReadDelayEdits();
  const std::optional<size_t> selected = SelectedRow();
  // The operation edits rows_ and returns the new selection; the control is then moved to the same
  // index so control i still shows rows_[i].
  const macro::RowEdit edit = operation(rows_, selected);
  if (!edit.changed || !selected || !edit.selection) return;
  // The row's control moves with it; the list's selection is set again
  // since it follows indexes, not controls.
  CControlUI* row = actions->GetItemAt(static_cast<int>(*selected));
  actions->SelectItem(-1, false, false);
  actions->SetItemIndex(row, static_cast<int>(*edit.selection));
  actions->SelectItem(static_cast<int>(*edit.selection), false, false);
}

void CMacroControlUI::MoveRowUp() { MoveSelectedRow(macro::MoveRowUp); }
void CMacroControlUI::MoveRowDown() { MoveSelectedRow(macro::MoveRowDown); }
void CMacroControlUI::MoveRowTop() { MoveSelectedRow(macro::MoveRowTop); }
void CMacroControlUI::MoveRowBottom() { MoveSelectedRow(macro::MoveRowBottom); }

void CMacroControlUI::DeleteRow() {
  const QPointer<CListUI>& actions = Bound().actions;
  if (!actions || IsRecording()) return;
  ReadDelayEdits();
  const std::optional<size_t> selected = SelectedRow();
  const macro::RowEdit edit = macro::DeleteRow(rows_, selected);
  // On success the control leaves the shown range and the selection goes to the row the model
  // chose, or none.
  if (!edit.changed || !selected) return;
  RemoveRowControl(*selected);
  actions->SelectItem(edit.selection ? static_cast<int>(*edit.selection) : -1, false, false);
}

void CMacroControlUI::DeleteAllRows() {
  if (IsRecording()) return;
  // Only the panel and rows_ are emptied; the file keeps its rows until the macro is saved.
  ClearRows();
}

bool CMacroControlUI::InsertMouseEvent(uint16_t message, int variant) {
  Controls& c = Bound();
  // Rows without a macro could never be saved.
  if (!c.actions || IsRecording() || SelectedEntry() == nullptr) return false;
  int64_t distance = 0;
  // Only a move (0x200) with variant 0 to 3 reads a distance, taken from the edit at that index in
  // distances.
  if (message == 0x200 && variant >= 0 && variant < static_cast<int>(c.distances.size())) {
    const QPointer<CEditUI>& edit = c.distances[static_cast<size_t>(variant)];
    if (edit) distance = ParseLeadingInteger(edit->GetText(), kLargestDistanceRead);
  }
  // The delay is fixedDelay_, the value ReadFixedDelay last read, not the edit's current text.
  const std::optional<macro::MacroEvent> event = macro::MouseEventForInsert(message, variant, distance, fixedDelay_);
  if (!event) return false;
  ReadDelayEdits();
  const macro::RowEdit edit = macro::InsertRow(rows_, SelectedRow(), *event);
  const size_t at = *edit.selection;
  // If the control cannot be shown, the event is taken out of rows_ again so rows_ and the
  // controls stay the same length.
  if (!InsertRowControl(at, *event)) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    return false;
  }
  c.actions->SelectItem(static_cast<int>(at), false, false);
  return true;
}

bool CMacroControlUI::InsertMenuEvent(std::string_view item) {
  for (const MenuInsert& entry : kMenuInserts) {
    if (entry.item != item) continue;
    // An unknown item inserts nothing. For a click the up event is inserted against the selection
    // just set to the down row; if it fails, the down row stays.
    if (!InsertMouseEvent(entry.message, entry.variant)) return false;
    return entry.upMessage == 0 || InsertMouseEvent(entry.upMessage, entry.variant);
  }
  return false;
}

// ---------------------------------------------------------------- recording

bool CMacroControlUI::IsFixedDelay() {
  const QPointer<COptionUI>& check = Bound().fixedDelayCheck;
  // False when the check box was not found.
  return check && check->IsSelected();
}

uint32_t CMacroControlUI::ReadFixedDelay() {
  const QPointer<CEditUI>& edit = Bound().fixedDelay;
  if (!edit) return fixedDelay_;
  const std::string text = edit->GetText();
  // fixedDelay_ is updated from the edit; normalised text is written back with the caret at its
  // end so typing carries on after it.
  fixedDelay_ = macro::ParseFixedDelay(text);
  const std::string shown = std::to_string(fixedDelay_);
  if (text != shown) {
    edit->SetText(shown);
    edit->SetCaretToEnd();
  }
  return fixedDelay_;
}

void CMacroControlUI::SetRecordingUi(bool enabled) {
  // Called with false while recording: the name tab and action list take no mouse input, the edit
  // tabs are disabled and the stop button replaces the start button.
  Controls& c = Bound();
  if (c.nameTab) {
    c.nameTab->SetMouseEnabled(enabled);
    c.nameTab->SetMouseChildEnabled(enabled);
  }
  if (c.actionEditTab) c.actionEditTab->SetEnabled(enabled);
  if (c.delayEditTab) c.delayEditTab->SetEnabled(enabled);
  if (c.actions) {
    c.actions->SetMouseEnabled(enabled);
    c.actions->SetMouseChildEnabled(enabled);
  }
  if (c.startButton) c.startButton->SetVisible(enabled);
  if (c.stopButton) c.stopButton->SetVisible(!enabled);
}

void CMacroControlUI::StartRecording(macro::RecordVariant variant, macro::DelayMode mode) {
  if (!Bound().actions) return;
  // Only the constant-time mode reads the edit; other modes start with the last value read.
  if (mode == macro::DelayMode::kConstantTime) ReadFixedDelay();
  SetRecordingUi(false);
  // A new start while recording keeps the rows recorded so far.
  if (!IsRecording()) ReadDelayEdits();
  recorder_.Start(rows_, SelectedRow(), variant, mode, fixedDelay_, Now());
}

void CMacroControlUI::AbandonRecording() {
  if (!IsRecording()) return;
  // The recorder's result is dropped; rows_ keeps whatever MirrorRecorded copied in so far.
  recorder_.Stop();
  SetRecordingUi(true);
}

macro::RecordOutcome CMacroControlUI::OnKeyEvent(macro::RecordVariant variant, uintptr_t wParam,
                                                 const KbdLlHookStruct& record) {
  // Events of another variant than the one being recorded are ignored.
  if (!IsRecording() || variant != recorder_.Variant()) return macro::RecordOutcome::kIgnored;
  const bool down = wParam == kWmKeyDown || wParam == kWmSysKeyDown;
  const macro::KeyInput input = KeyInputOf(record.scanCode, (record.flags & kLlkhfExtended) != 0, down);
  // Size and selection are taken before the recorder changes them so MirrorRecorded can tell where
  // the new row went.
  const size_t sizeBefore = recorder_.Rows().size();
  const std::optional<size_t> selectionBefore = recorder_.Selection();
  const macro::RecordOutcome outcome = recorder_.OnKeyEvent(input, Now());
  MirrorRecorded(outcome, sizeBefore, selectionBefore);
  return outcome;
}

macro::RecordOutcome CMacroControlUI::OnMouseEvent(macro::RecordVariant variant, uintptr_t wParam,
                                                   const MouseHookStructEx& record) {
  if (!IsRecording() || variant != recorder_.Variant()) return macro::RecordOutcome::kIgnored;
  macro::MouseInput input;
  input.message = static_cast<uint16_t>(wParam);
  // The X button number is the high word of mouseData.
  input.xButton = static_cast<uint16_t>(record.mouseData >> 16);
  if (wParam == kWmLButtonDown || wParam == kWmLButtonUp) {
    const QPointer<CControlUI>& stop = Bound().stopButton;
    // The hook reports the desktop's own pixels; Qt places controls in
    // device-independent pixels, which differ on a scaled screen.
    if (stop && stop->IsVisible()) {
      const qreal ratio = stop->devicePixelRatioF();
      const QRect rect = stop->GetScreenRect();
      const QRectF pixels(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
      // Example: at a ratio of 1.5, a stop button at (100, 40) sized 20 by 10 covers desktop
      // pixels (150, 60) to (180, 75).
      input.onStopButton = pixels.contains(QPointF(record.x, record.y));
    }
  }
  const size_t sizeBefore = recorder_.Rows().size();
  const std::optional<size_t> selectionBefore = recorder_.Selection();
  const macro::RecordOutcome outcome = recorder_.OnMouseEvent(input, Now());
  MirrorRecorded(outcome, sizeBefore, selectionBefore);
  return outcome;
}

void CMacroControlUI::MirrorRecorded(macro::RecordOutcome outcome, size_t sizeBefore,
                                     std::optional<size_t> selectionBefore) {
  const QPointer<CListUI>& actions = Bound().actions;
  const std::vector<macro::MacroEvent>& recorded = recorder_.Rows();
  // A replaced event only changes the selected row; rows_ and its control take the recorder's
  // copy.
  if (!actions || outcome == macro::RecordOutcome::kIgnored) return;
  if (outcome == macro::RecordOutcome::kReplaced) {
    const std::optional<size_t> selected = recorder_.Selection();
    if (!selected || *selected >= rows_.size() || *selected >= recorded.size()) return;
    rows_[*selected] = recorded[*selected];
    ShowEvent(actions->GetItemAt(static_cast<int>(*selected)), rows_[*selected]);
    return;
  }
  // One row was inserted: at the end, in front of the selected row, or
  // after it.
  size_t at = sizeBefore;
  if (recorder_.Variant() == macro::RecordVariant::kInsertBefore && selectionBefore) at = *selectionBefore;
  if (recorder_.Variant() == macro::RecordVariant::kInsertAfter && selectionBefore) at = *selectionBefore + 1;
  // Any mismatch in sizes or position falls back to showing all the recorder's rows.
  if (recorded.size() != sizeBefore + 1 || at > rows_.size() || rows_.size() != sizeBefore) {
    // Not what one event does: show the recorder's rows as they are.
    ShowRows(recorded);
  } else {
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), recorded[at]);
    InsertRowControl(at, recorded[at]);
    // The pause after the row before the new one.
    if (at > 0 && rows_[at - 1] != recorded[at - 1]) {
      rows_[at - 1] = recorded[at - 1];
      CControlUI* previous = actions->GetItemAt(static_cast<int>(at - 1));
      ShowDelay(previous, rows_[at - 1].delay);
      if (previous != nullptr) previous->SetUserData(RowData(rows_[at - 1]));
    }
  }
  const std::optional<size_t> selected = recorder_.Selection();
  actions->SelectItem(selected ? static_cast<int>(*selected) : -1, false, false);
  // Scrolling to the selection waits for the scroll timer in OnTimer.
  SetTimer(kScrollTimerId, kScrollDelayMs);
}

CMacroControlUI::SaveResult CMacroControlUI::StopRecording() {
  if (!IsRecording()) return SaveResult::kNothingToSave;
  SetRecordingUi(true);
  // The selection is taken before Stop and restored after the recorder's rows are shown.
  const std::optional<size_t> selected = recorder_.Selection();
  std::vector<macro::MacroEvent> recorded = recorder_.Stop();
  if (recorded != rows_) {
    ShowRows(std::move(recorded));
    SelectRow(selected);
  }
  // The macro is saved whether or not the rows changed, and the save's result is returned.
  return SaveMacro();
}

}  // namespace ririr
