// The macro panel (class "MacroControl", also "CMacroControlUI"), built from
// "XML\\CustomControlXML\\MacroControl.xml" and placed on the macro page of
// each mouse and keyboard: the macros of the device's data folder in a list,
// the events of the selected macro as action rows, and the operations on
// both; recording fills the rows from the input hook's events.
//
// The files and the rules are the plain macro model's (src/macro): the list
// operations of macro_editing.h, the row operations on the event list, and
// CMacroRecorder for recording. The panel keeps the selected macro's events
// (Rows()) and mirrors them into the action list, one row per event:
//   a list row "macro_action" (30 high, children centred vertically) whose
//   user data is the event's object as styled JSON, holding
//   - the name label (the event's language key, MacroEventLabel; style
//     "macro_label_keyboard_style" for keys, "macro_label_mouse_style" for
//     mouse events, text padding 3 on the left),
//   - the direction label ("macro_label_down_style" / "macro_label_up_style";
//     for moves "macro_label_text_style" with the distance as text),
//   - the delay edit "macro_delay" ("macro_label_text_style", background
//     0xFF444444, 25 high, at most 6 digits).
// Rows are inserted one at a time: loading a macro fills the rows already
// there and builds only the missing ones, recording inserts one row per event
// and touches at most the row before it. Rows that are no longer needed are
// hidden and kept after the shown ones for reuse (taking many widgets out of
// a window is slow), so the list may hold more rows than it shows: Rows()
// and SelectedRow() tell what is shown.
//
// Delays typed into the edits count from the next operation that reads
// them: every row operation, saving, and the start of a recording read all
// edits first (empty -> 0, above 65535 -> 65535, "0050" -> 50) and show the
// value read. Row operations and inserts do nothing while recording (the
// recorder owns the rows then); operations that replace the rows (selecting
// or loading a macro, list changes) end a recording first without saving.
//
// Controls, looked up by name inside the panel: "macro_name_list",
// "macro_action_list", "macro_edit_macroname", "macro_action_layout",
// "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
// "macro_btn_name_edit", "mouse_x_left_edit", "mouse_x_right_edit",
// "mouse_y_up_edit", "mouse_y_down_edit", "macro_fixed_time_edit",
// "macro_check_time", "macro_name_tab", "macro_tab_macroaction_edit",
// "macro_tab_macrodelay_edit", "macro_btn_starredio", "macro_btn_stopredio".
// Without the two lists the panel shows nothing and every operation does
// nothing; another missing control is simply left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_editing.h"
#include "macro/macro_event.h"
#include "macro/macro_files.h"
#include "macro/macro_recorder.h"
#include "platform/qt/hook_messages.h"
#include "ui/container.h"

namespace ririr {

class CPaintManagerUI;
class IDialogBuilderCallback;

class CMacroControlUI : public CHorizontalLayoutUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\MacroControl.xml";
  // The one-shot timer that scrolls the selected action row into view after
  // a recorded event.
  static constexpr uint32_t kScrollTimerId = 4101;
  static constexpr uint32_t kScrollDelayMs = 50;

  explicit CMacroControlUI(QWidget* parent = nullptr);
  ~CMacroControlUI() override;

  // Builds the panel's layout; nullptr when it cannot be built or its top
  // element is not a "MacroControl".
  static CMacroControlUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

  std::string GetClass() const override;  // "MacroControl"
  CControlUI* GetInterface(std::string_view name) override;
  void OnTimer(uint32_t id) override;

  // Finds the controls by name in the panel. The other operations bind on
  // first use as well; bind again after replacing controls.
  void BindControls();

  // ---- The macro list

  // The device's data folder, which holds "macro.config" and the macro files.
  void SetMacroFolder(const std::string& path);
  const std::string& GetMacroFolder() const { return folder_; }
  // Fills "macro_name_list" from "macro.config" (one 30-high row per usable
  // entry: text = name, user data = identifier), selects none, shows no rows
  // and disables what needs a macro.
  void InitMacroList();
  // The names of the list's rows, in list order.
  const std::vector<std::string>& GetMacroNames() const { return names_; }
  // Shows the selected macro's events and enables the row and move layouts,
  // export, delete and rename; without a selection (or with an entry that
  // has no identifier) shows no rows and disables them.
  void OnMacroSelected();
  // The selected row of "macro_name_list"; -1 when none.
  int GetSelectedMacroIndex();
  // The selected macro's index in "MacroInfo" (what key assignments store);
  // it differs from the row when the file holds entries that cannot be
  // listed. Nothing without a selection.
  std::optional<size_t> GetSelectedMacroPosition();
  // Selects row `index` (-1: none) without notification and shows it. False
  // for an index out of range (nothing changes).
  bool SelectMacro(int index);

  // Adds "macro_N" (the first free number), selects and shows it. Refused at
  // 50 macros.
  macro::MacroListChange AddMacro();
  // Renames the selected macro to the text of "macro_edit_macroname" (which
  // is cleared on success). A blank name or one in use (without regard to
  // case, the macro's own included) is refused; kNoSuchMacro without a
  // selection.
  macro::MacroListChange RenameMacro();
  // Deletes the selected macro (list entry and file), then selects the first
  // macro without notification and shows its rows; with none left, no rows
  // and the layouts disabled. The caller asks for confirmation first and
  // renumbers the keys with the result's index.
  macro::MacroListChange DeleteMacro();
  // Imports a macro file (macro::ImportMacro), then selects and shows it.
  macro::MacroListChange ImportMacro(const std::string& path);
  // Copies the selected macro's saved file to `path`.
  macro::MacroListResult ExportMacro(const std::string& path);

  // ---- The action rows

  // Rebuilds the rows from a macro file. False when the file is missing,
  // unreadable or no macro file (no "Events" array): the list is then empty.
  // Delays above 65535 are shown (and later saved) as 65535.
  bool LoadMacroActions(const std::string& path);

  enum class SaveResult {
    kSaved,
    kNothingToSave,  // no macro selected, or it has no identifier
    kWriteFailed,    // the file keeps its old content; the rows stay as they are
  };
  // Writes the selected macro's rows to its file, delays read from their
  // edits first.
  SaveResult SaveMacro();

  // Move the selected row; it stays selected. Nothing without a selection.
  void MoveRowUp();
  void MoveRowDown();
  void MoveRowTop();
  void MoveRowBottom();
  // Removes the selected row; the row that takes its place is selected.
  void DeleteRow();
  // Removes every row; nothing is selected.
  void DeleteAllRows();
  // Inserts a mouse event by hand after the selected row (at 1 without a
  // selection, at 0 into an empty list), selects it and scrolls it into
  // view: 0x201 ... 0x208 the buttons, 0x20B / 0x20C the X buttons (variant
  // 0 forward, 1 back), 0x200 a move (variant 0 left, 1 right, 2 up, 3 down)
  // over the distance in its edit, kept within 0 ... 255. The delay is the
  // fixed delay (GetFixedDelay). False when nothing was inserted (also
  // without a selected macro).
  bool InsertMouseEvent(uint16_t message, int variant);
  // The row menu's insert items: "left_down", "left_up", "right_down",
  // "right_up", "middle_down", "middle_up", "forward_down", "forward_up",
  // "back_down", "back_up" insert one event; "left_click", "right_click",
  // "middle_click", "forward_click", "back_click" insert the down event, then
  // the up event. True when `item` is one of them and it was inserted.
  bool InsertMenuEvent(std::string_view item);

  // ---- Recording

  // Whether "macro_check_time" is selected.
  bool IsFixedDelay();
  // Reads "macro_fixed_time_edit" as the fixed delay: the leading number,
  // above 65535 -> 65535; the edit is rewritten with the value when it shows
  // something else, the caret put at its end.
  uint32_t ReadFixedDelay();
  uint32_t GetFixedDelay() const { return fixedDelay_; }
  // Starts (or, while recording, re-targets) a recording: the delay clock
  // starts, the fixed delay is read in constant-time mode, the UI is locked
  // (SetRecordingUi(false)), and the recorder starts on the current rows
  // (delay edits read first) with the selected row.
  void StartRecording(macro::RecordVariant variant, macro::DelayMode mode);
  // Recording UI off (false) or back on (true): "macro_name_tab" and
  // "macro_action_list" take no mouse input while recording,
  // "macro_tab_macroaction_edit" and "macro_tab_macrodelay_edit" are
  // disabled, and "macro_btn_stopredio" shows in place of
  // "macro_btn_starredio".
  void SetRecordingUi(bool enabled);
  bool IsRecording() const { return recorder_.IsRecording(); }
  macro::RecordVariant GetRecordVariant() const { return recorder_.Variant(); }
  // The hook's events, wParam and record as the hook sends them. An event of
  // another variant than the recording one, or while not recording, is
  // ignored. A left-button event whose screen point lies on the visible
  // "macro_btn_stopredio" is the click that stops recording and is not
  // recorded. Each added event inserts one row (and sets the delay of the
  // row before it), selects the recorder's row and starts the scroll timer.
  macro::RecordOutcome OnKeyEvent(macro::RecordVariant variant, uintptr_t wParam, const KbdLlHookStruct& record);
  macro::RecordOutcome OnMouseEvent(macro::RecordVariant variant, uintptr_t wParam, const MouseHookStructEx& record);
  // Ends the recording: the UI unlocked, the rows taken from the recorder,
  // then SaveMacro. kNothingToSave (and nothing happens) when not recording.
  SaveResult StopRecording();
  // The millisecond clock recording measures delays with (a monotonic clock
  // by default). An empty function restores the default.
  void SetClock(std::function<int64_t()> clock);

  // ---- State, for the main window, tests and the scenario runner

  // The selected macro's events as shown (delays as the edits were last
  // read or set).
  const std::vector<macro::MacroEvent>& Rows() const { return rows_; }
  // The selected action row; nothing when none.
  std::optional<size_t> SelectedRow();
  // Selects an action row (nothing: none) without notification and scrolls
  // it into view. False for a row out of range.
  bool SelectRow(std::optional<size_t> row);

 private:
  struct Controls;
  Controls& Bound();
  int64_t Now() const;

  // Name list.
  void ShowMacroList(std::optional<size_t> selectPosition);
  void EnableMacroControls(bool enabled);
  // The list entry of the selected name row.
  const macro::MacroListEntry* SelectedEntry();

  // Action rows.
  // The action list holds a row control per event, shown, followed by
  // hidden rows kept for reuse (shownRows_ counts the shown ones).
  void ShowRows(std::vector<macro::MacroEvent> rows);
  void ClearRows();
  void HideRowsFrom(size_t first);
  CControlUI* BuildRow(const macro::MacroEvent& event) const;
  // Puts an event into an existing row (labels, styles, delay, user data).
  void ShowEvent(CControlUI* row, const macro::MacroEvent& event) const;
  void ShowDelay(CControlUI* row, uint32_t delay) const;
  // Shows a row for the event at `at` (a kept row, or a new one).
  bool InsertRowControl(size_t at, const macro::MacroEvent& event);
  // Hides the row at `index` and keeps it for reuse; clears the selection.
  void RemoveRowControl(size_t index);
  // Reads every delay edit into the rows (and shows the value read).
  void ReadDelayEdits();
  // Applies a row operation of the model to the controls.
  using RowOperation = std::function<macro::RowEdit(std::vector<macro::MacroEvent>&, std::optional<size_t>)>;
  void MoveSelectedRow(const RowOperation& operation);
  void AbandonRecording();
  // Mirrors what the recorder did with one event.
  void MirrorRecorded(macro::RecordOutcome outcome, size_t sizeBefore, std::optional<size_t> selectionBefore);

  std::unique_ptr<Controls> controls_;
  std::string folder_;
  std::vector<macro::MacroListEntry> entries_;
  std::vector<std::string> names_;
  std::vector<macro::MacroEvent> rows_;
  size_t shownRows_ = 0;
  uint32_t fixedDelay_ = macro::kDefaultFixedDelay;
  macro::CMacroRecorder recorder_;
  std::function<int64_t()> clock_;
};

}  // namespace ririr
