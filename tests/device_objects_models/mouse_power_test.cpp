// The mouse's power status: by cable it is read at once (the mouse counts
// as "online" only through the receiver, which must not stop the poll);
// through the receiver the presence worker asks first and the status is read
// and shown once the mouse answers, and not at all while it is out of reach.
#include <gtest/gtest.h>

#include <string>

#include "mouse_test_support.h"

namespace ririr {
namespace {

using emu::Attachment;
using emu::Link;
using testing::MouseFixture;

class MousePowerTest : public MouseFixture {
 protected:
  std::string Shown() { return Control<CControlUI>("device_power_value")->GetText(); }
  bool WirelessMarkShown() { return Control<CControlUI>("device_wuxian_logo")->IsVisible(); }
  template <typename T>
  T* Control(const std::string& name) {
    auto* control = qobject_cast<T*>(CPaintManagerUI::FindSubControlByName(power_.get(), name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
};

TEST_F(MousePowerTest, ByCableTheStatusIsReadAndShownAlthoughTheMouseIsNotOnlineByTheReceiversRule) {
  AddMouse(Attachment::Cable);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Cable);
  ASSERT_TRUE(emulator_->SetBattery(product_, 42, 2));
  EXPECT_EQ(mouse_->IsDeviceOnline(), 0);

  // While a poll is marked busy nothing is asked.
  mouse_->SetPowerPollBusy(true);
  uint64_t mark = emulator_->TrafficMark();
  mouse_->PollPowerStatus();
  EXPECT_EQ(CountSince(mark, testing::kReadStatus), 0U);
  mouse_->SetPowerPollBusy(false);

  mark = emulator_->TrafficMark();
  mouse_->PollPowerStatus();
  EXPECT_EQ(CountSince(mark, testing::kReadStatus), 1U);
  EXPECT_EQ(Shown(), "42%");
  EXPECT_FALSE(WirelessMarkShown());
}

TEST_F(MousePowerTest, ThroughTheReceiverThePresenceWorkerAsksFirstThenTheStatusIsShown) {
  AddMouse(Attachment::Receiver);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Receiver);
  ASSERT_TRUE(emulator_->SetBattery(product_, 57, 1));
  const uint64_t checksBefore = mouse_->PresenceChecksRun();
  const uint64_t mark = emulator_->TrafficMark();
  mouse_->PollPowerStatus();
  // The UI thread did not wait for the receiver: the answer comes later.
  EXPECT_TRUE(mouse_->IsPresenceCheckPending(CVantiroUSBDevice::kPresencePower));
  EXPECT_EQ(CountSince(mark, testing::kReadStatus), 0U);
  ASSERT_TRUE(testing::SpinUntil([this] { return Shown() == "57%"; })) << Shown();
  EXPECT_GT(mouse_->PresenceChecksRun(), checksBefore);
  EXPECT_EQ(CountSince(mark, testing::kReadStatus), 1U);
  EXPECT_TRUE(WirelessMarkShown());
  EXPECT_EQ(mouse_->IsDeviceOnline(), 1);
}

TEST_F(MousePowerTest, ThroughTheReceiverAMouseOutOfReachIsNotAskedForItsStatus) {
  AddMouse(Attachment::Receiver);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Receiver);
  emulator_->LinkReceiver(product_, false);
  const std::string before = Shown();
  const uint64_t mark = emulator_->TrafficMark();
  mouse_->PollPowerStatus();
  EXPECT_TRUE(mouse_->IsPresenceCheckPending(CVantiroUSBDevice::kPresencePower));
  ASSERT_TRUE(testing::SpinUntil([this] { return !mouse_->IsPresenceCheckPending(CVantiroUSBDevice::kPresencePower); }));
  EXPECT_EQ(CountSince(mark, testing::kReadStatus), 0U);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(mouse_->IsDeviceOnline(), 0);
}

// The receiver's presence timer may fire once more after the mouse went
// over to the cable: an open channel by cable is a mouse that is there, even
// though the mouse's own online check speaks only of the receiver.
TEST_F(MousePowerTest, APresenceLookAfterASwitchToTheCableKeepsTheMouseShown) {
  AddMouse(Attachment::Both);
  ASSERT_NE(Build(), nullptr);
  Connect(Link::Receiver);
  mouse_->CommandChannel().CloseAll();
  Connect(Link::Cable);
  ASSERT_FALSE(mouse_->CommandChannel().Wireless());
  window_.messages.clear();
  mouse_->HandleServiceTimer(kTimerReceiverPresence);
  for (const testing::SentMessage& message : window_.messages) {
    if (message.msg == kWmDeviceAvailability) {
      EXPECT_EQ(message.lParam, 1) << "the mouse was reported away";
    }
  }
  EXPECT_EQ(item_->Armed(kTimerReceiverPresence), 0U);  // on the cable nothing more to look at
}

}  // namespace
}  // namespace ririr
