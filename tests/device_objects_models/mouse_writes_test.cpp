// Writes to the mouse that fail: the settings block, the key table and the
// macro container each stop at the first failing command, still close the
// sequence with End, return the failure in their own convention, leave the
// profile file as it was and tell the main window. Macros that do not fit
// the mouse's memory are not sent at all.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "macro/macro_files.h"
#include "mouse_test_support.h"

namespace ririr {
namespace {

using emu::FaultKind;
using emu::Link;
using testing::MouseFixture;

std::vector<macro::MacroEvent> Clicks(int events) {
  std::vector<macro::MacroEvent> list;
  for (int i = 0; i < events; ++i) list.push_back({macro::kEventMouseButton, 1, i % 2 == 0, 20});
  return list;
}

class MouseWriteTest : public MouseFixture {
 protected:
  void SetUp() override {
    MouseFixture::SetUp();
    ASSERT_NE(ReadyByCable(), nullptr);
  }
  // One macro in "macro.config" with `events` events in its file.
  void OneMacro(int events) {
    ASSERT_TRUE(macro::WriteMacroList(DataFolder(), {{"burst", "2024_01_02_03_04_05_006", 0}}));
    ASSERT_TRUE(macro::WriteMacroFile(DataFolder(), "burst", "2024_01_02_03_04_05_006", Clicks(events)));
  }
};

struct Operation {
  std::string name;
  uint8_t command;  // the command that carries the data
  std::function<int(CVantiroMouseDevice&)> run;
  bool macroConvention;  // 0 is success and failures are negative
};

struct Fault {
  FaultKind kind;
  int result;       // the result code of the failing command
  const char* name;
};

TEST_F(MouseWriteTest, AFailedWriteClosesTheSequenceReportsTheFailureAndLeavesTheProfileAlone) {
  OneMacro(3);
  const std::vector<Operation> operations = {
      {"settings", testing::kWriteMemory, [](CVantiroMouseDevice& m) { return m.WriteSettings(0, 0, 1, 1920, 1080); },
       false},
      {"key table", testing::kWriteKeyTable, [](CVantiroMouseDevice& m) { return m.WriteCurrentKeyAssignments(0); },
       false},
      {"macros", testing::kWriteMacros, [](CVantiroMouseDevice& m) { return m.WriteMacros({0}); }, true},
  };
  const std::vector<Fault> faults = {
      {FaultKind::StatusFF, kResultStatusFF, "status FF"},
      {FaultKind::WriteFailure, kResultWriteFailed, "write failure"},
      {FaultKind::Silence, kResultNoResponse, "silence"},
  };
  for (const Operation& op : operations) {
    // Each operation succeeds as it is.
    EXPECT_EQ(op.run(*mouse_), op.macroConvention ? 0 : kResultSuccess) << op.name;
    EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kReached)) << op.name;
    for (const Fault& fault : faults) {
      SCOPED_TRACE(op.name + " with " + fault.name);
      const std::string profileBefore = FileText(ProfilePath());
      emulator_->ClearFaults();
      emulator_->InjectFault({.kind = fault.kind, .product = product_, .command = op.command});
      const uint64_t mark = emulator_->TrafficMark();
      const size_t told = WriteOutcomes().size();

      const int result = op.run(*mouse_);
      if (op.macroConvention) {
        EXPECT_LT(result, 0);
        if (fault.result < 0) {
          EXPECT_EQ(result, fault.result);
        }
      } else {
        EXPECT_EQ(result, fault.result);
      }
      // Begin went out and End closed the sequence, as its last command;
      // nothing of the data went out after the failing frame.
      const std::vector<uint8_t> codes = CommandsSince(mark);
      ASSERT_FALSE(codes.empty());
      EXPECT_EQ(codes.back(), testing::kEnd);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), testing::kBegin), 1);
      EXPECT_LE(std::count(codes.begin(), codes.end(), op.command), 1);
      EXPECT_EQ(FileText(ProfilePath()), profileBefore);
      ASSERT_EQ(WriteOutcomes().size(), told + 1);
      EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kFailed));
    }
  }
  emulator_->ClearFaults();
}

TEST_F(MouseWriteTest, ABeginThatFailsSendsNoDataButStillEnds) {
  emulator_->InjectFault({.kind = FaultKind::StatusFE, .product = product_, .command = testing::kBegin});
  const uint64_t mark = emulator_->TrafficMark();
  EXPECT_EQ(mouse_->WriteSettings(0, 0, 1, 1920, 1080), kResultStatusFE);
  EXPECT_EQ(CommandsSince(mark), (std::vector<uint8_t>{testing::kBegin, testing::kEnd}));
  EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kFailed));
}

// Information byte 6 = 1: 128 bytes of macro memory. One macro of e events
// makes a container of 16 + 6 + 4e bytes.
TEST_F(MouseWriteTest, MacrosThatDoNotFitAreNotSentAndTheExcessIsReturned) {
  PokeInfo(testing::kInfoMacroUnitsByte, 1);
  struct Case {
    int events;
    int result;  // 0: written; else ((L - 128) / 4) + 1
  };
  for (const Case c : {Case{26, 0}, Case{27, 1}, Case{40, 14}, Case{100, 74}}) {
    SCOPED_TRACE(std::to_string(c.events) + " events");
    OneMacro(c.events);
    const uint64_t mark = emulator_->TrafficMark();
    const size_t told = WriteOutcomes().size();
    const size_t toldTooLarge = MacrosTooLarge().size();
    EXPECT_EQ(mouse_->WriteMacros({0}), c.result);
    if (c.result == 0) {
      ASSERT_EQ(WriteOutcomes().size(), told + 1);
      EXPECT_EQ(CountSince(mark, testing::kWriteMacros), 3U);  // 126 bytes in frames of 56
      EXPECT_EQ(WriteOutcomes().back(), static_cast<intptr_t>(WriteOutcome::kReached));
      EXPECT_EQ(MacrosTooLarge().size(), toldTooLarge);
    } else {
      // Only the information block was read; the main window learns by how
      // much the macros are too long.
      EXPECT_EQ(CommandsSince(mark), std::vector<uint8_t>{testing::kReadInfo});
      EXPECT_EQ(WriteOutcomes().size(), told);
      ASSERT_EQ(MacrosTooLarge().size(), toldTooLarge + 1);
      EXPECT_EQ(MacrosTooLarge().back(), c.result);
    }
  }
}

}  // namespace
}  // namespace ririr
