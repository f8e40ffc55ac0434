#include "macro/macro_recorder.h"

#include <algorithm>
#include <utility>

#include "macro/mouse_events.h"

namespace ririr::macro {
namespace {

// A measured pause above 65534 ms is kept as 65535, the most a row holds.
constexpr int64_t kLongestMeasuredDelay = 65534;

}  // namespace

uint32_t ParseFixedDelay(std::string_view text) { return std::min(ParseDelayText(text), kLargestFixedDelay); }

void CMacroRecorder::Start(std::vector<MacroEvent> rows, std::optional<size_t> selection, RecordVariant variant,
                           DelayMode mode, uint32_t fixedDelay, int64_t nowMs) {
  if (!recording_) {
    rows_ = std::move(rows);
    selection_ = selection && *selection < rows_.size() ? selection : std::nullopt;
    hasRecorded_ = false;
    // A key held down while the last recording stopped must not swallow
    // the first press of this one.
    lastKeyDown_.reset();
    lastMouse_.reset();
  }
  recording_ = true;
  variant_ = variant;
  mode_ = mode;
  fixedDelay_ = std::min(fixedDelay, kLargestFixedDelay);
  lastTick_ = nowMs;
}

std::vector<MacroEvent> CMacroRecorder::Stop() {
  recording_ = false;
  lastKeyDown_.reset();
  lastMouse_.reset();
  std::vector<MacroEvent> rows = std::move(rows_);
  rows_.clear();
  selection_.reset();
  return rows;
}

RecordOutcome CMacroRecorder::OnKeyEvent(const KeyInput& key, int64_t nowMs) {
  if (!recording_) return RecordOutcome::kIgnored;
  const std::pair<uint32_t, bool> id{key.scanCode, key.extended};
  if (key.down) {
    if (lastKeyDown_ == id) return RecordOutcome::kIgnored;  // auto-repeat
    lastKeyDown_ = id;
  } else if (lastKeyDown_ == id) {
    lastKeyDown_.reset();
  }
  if (key.type != kEventKey && key.type != kEventModifierKey) return RecordOutcome::kIgnored;
  MacroEvent event;
  event.type = key.type;
  event.button = key.button & 0xFF;
  event.down = key.down;
  return Place(event, nowMs);
}

RecordOutcome CMacroRecorder::OnMouseEvent(const MouseInput& mouse, int64_t nowMs) {
  if (!recording_) return RecordOutcome::kIgnored;
  const bool xMessage = mouse.message == 0x20B || mouse.message == 0x20C;
  const std::optional<size_t> row = MouseEventRowOfMessage(mouse.message, xMessage ? mouse.xButton : 0);
  if (!row) return RecordOutcome::kIgnored;
  // The memory tells the X buttons apart, so that pressing one while the
  // other is held is not taken for a repeat.
  const std::pair<uint16_t, uint16_t> id{mouse.message, xMessage ? mouse.xButton : uint16_t{0}};
  if (lastMouse_ == id) return RecordOutcome::kIgnored;
  lastMouse_ = id;
  if ((mouse.message == 0x201 || mouse.message == 0x202) && mouse.onStopButton) return RecordOutcome::kIgnored;
  const MouseEventRow& entry = MouseEventTable()[*row];
  MacroEvent event;
  event.type = entry.typeByte & 0x7F;
  event.button = entry.button;
  event.down = (entry.typeByte & 0x80) != 0;
  return Place(event, nowMs);
}

RecordOutcome CMacroRecorder::Place(const MacroEvent& event, int64_t nowMs) {
  const bool selected = selection_ && *selection_ < rows_.size();
  if (variant_ == RecordVariant::kEditSingle) {
    if (!selected) return RecordOutcome::kIgnored;
    MacroEvent& row = rows_[*selection_];
    row.type = event.type;
    row.button = event.button;
    row.down = event.down;
    return RecordOutcome::kReplaced;
  }
  if (rows_.size() >= kRecordedRowLimit) return RecordOutcome::kIgnored;
  if (variant_ != RecordVariant::kWhole && !selected) return RecordOutcome::kIgnored;

  size_t at = rows_.size();
  if (variant_ == RecordVariant::kInsertBefore) at = *selection_;
  if (variant_ == RecordVariant::kInsertAfter) at = *selection_ + 1;

  uint32_t delay = 0;
  switch (mode_) {
    case DelayMode::kConstantTime:
      delay = fixedDelay_;
      break;
    case DelayMode::kIgnoreTime:
      delay = 0;
      break;
    case DelayMode::kRecordTime: {
      const int64_t elapsed = std::max<int64_t>(nowMs - lastTick_, 0);
      delay = elapsed > kLongestMeasuredDelay ? kLargestFixedDelay : static_cast<uint32_t>(elapsed);
      lastTick_ = nowMs;
      break;
    }
  }

  MacroEvent row = event;
  row.delay = at == 0 ? 0 : (mode_ == DelayMode::kConstantTime ? fixedDelay_ : 0);
  // The pause after the row before the new one is the time up to this
  // event; the last row of a run keeps its delay until the next event.
  if (at != 0 && hasRecorded_) rows_[at - 1].delay = delay;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
  hasRecorded_ = true;

  switch (variant_) {
    case RecordVariant::kWhole:
      selection_ = rows_.size() - 1;
      break;
    case RecordVariant::kInsertBefore:
      selection_ = at + 1;
      break;
    case RecordVariant::kInsertAfter:
      selection_ = at;
      break;
    case RecordVariant::kEditSingle:
      break;
  }
  return RecordOutcome::kAdded;
}

}  // namespace ririr::macro
