// Recording a macro from live input: the events the input hook reports are
// turned into rows of the macro's event list, placed by the recording variant
// and given delays by the delay mode. No hook and no user interface: the
// caller feeds key and mouse-button events with their millisecond
// timestamps, maps keys through the keyboard table itself, and saves the
// rows that Stop returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "macro/macro_event.h"

namespace ririr::macro {

// Where recorded events go.
enum class RecordVariant {
  kWhole,         // appended after the last row
  kInsertBefore,  // in front of the selected row, which stays selected
  kInsertAfter,   // after the selected row; each new row becomes selected
  kEditSingle,    // replaces the key or button of the selected row
};

// How recorded rows get their delays.
enum class DelayMode {
  kRecordTime = 1,    // the measured time between two events
  kConstantTime = 2,  // the fixed delay
  kIgnoreTime = 3,    // 0
};

// The most rows recording fills a macro with.
inline constexpr size_t kRecordedRowLimit = 4000;
inline constexpr uint32_t kDefaultFixedDelay = 50;
inline constexpr uint32_t kLargestFixedDelay = 0xFFFF;

// A fixed delay typed into its edit: the number at the head of the text,
// above 65535 → 65535.
uint32_t ParseFixedDelay(std::string_view text);

// A key event from the hook. The caller looks the key up in the keyboard
// table (by scan code and extended flag) and fills `type` and `button`:
// 10 and the key's usage, or 9 and its modifier bit; type 0 when the key is
// not in the table (the event still passes the repeat filter, then is
// dropped).
struct KeyInput {
  uint32_t scanCode = 0;
  bool extended = false;
  bool down = false;
  int type = 0;
  int button = 0;
};

// A mouse-button event from the hook: the mouse message (0x201 … 0x208,
// 0x20B / 0x20C) and, for the X buttons, which one (high word of the mouse
// data: 1 or 2). `onStopButton` is true for a left-button event whose point
// lies on the button that stops recording; that click is not recorded.
struct MouseInput {
  uint16_t message = 0;
  uint16_t xButton = 0;
  bool onStopButton = false;
};

// What an event did.
enum class RecordOutcome {
  kAdded,     // a row was inserted
  kReplaced,  // edit variant: the selected row took the new key or button
  kIgnored,   // not recording, auto-repeat, not in a table, the stop click, no selection, or 4000 rows
};

class CMacroRecorder {
 public:
  // Starts recording into `rows` (the macro's current rows) with `selection`
  // as the selected row. The delay clock starts at `nowMs`. A fixed delay
  // above 65535 is taken as 65535. Starting again while recording replaces
  // variant and delay mode and keeps the rows recorded so far.
  void Start(std::vector<MacroEvent> rows, std::optional<size_t> selection, RecordVariant variant, DelayMode mode,
             uint32_t fixedDelay, int64_t nowMs);

  // Feed one event with the time it happened (milliseconds; only differences
  // count).
  RecordOutcome OnKeyEvent(const KeyInput& key, int64_t nowMs);
  RecordOutcome OnMouseEvent(const MouseInput& mouse, int64_t nowMs);

  // Ends recording and hands the rows over for saving.
  std::vector<MacroEvent> Stop();

  bool IsRecording() const { return recording_; }
  const std::vector<MacroEvent>& Rows() const { return rows_; }
  std::optional<size_t> Selection() const { return selection_; }
  RecordVariant Variant() const { return variant_; }
  DelayMode Mode() const { return mode_; }
  uint32_t FixedDelay() const { return fixedDelay_; }

 private:
  RecordOutcome Place(const MacroEvent& event, int64_t nowMs);

  bool recording_ = false;
  std::vector<MacroEvent> rows_;
  std::optional<size_t> selection_;
  RecordVariant variant_ = RecordVariant::kWhole;
  DelayMode mode_ = DelayMode::kRecordTime;
  uint32_t fixedDelay_ = kDefaultFixedDelay;
  int64_t lastTick_ = 0;
  // An event was recorded since Start: from then on each event sets the
  // delay of the row before it.
  bool hasRecorded_ = false;
  // The last key that went down (auto-repeats of it are dropped) and the
  // last mouse event taken.
  std::optional<std::pair<uint32_t, bool>> lastKeyDown_;
  std::optional<std::pair<uint16_t, uint16_t>> lastMouse_;
};

}  // namespace ririr::macro
