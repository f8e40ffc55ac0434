// The controls of the device pages and the device bar: the selector item
// (icons by kind, synchro icons, hosted timers), the power panel (status
// record), the key buttons (light state, key-set mark, double click), the
// picture's rectangle selection, and the four device page layouts of the skin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device_objects/device_controls_register.h"
#include "controls/device_key_button.h"
#include "device_objects/device_option.h"
#include "device_objects/power_panel.h"
#include "controls/select_panel.h"
#include "device_objects/usb_device.h"
#include "profile/indexed_name.h"
#include "support/fake_hid_backend.h"
#include "support/notification_recorder.h"
#include "support/spin_until.h"
#include "ui/control_factory.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/std_controls.h"

namespace ririr {
namespace {

using testing::NotificationRecorder;
using testing::RecordedNotification;
using testing::SpinUntil;

// Tests the device page controls of the Qt skin: the device selector item, the power panel, the
// key buttons, the picture's rectangle selection, and the four device page layouts loaded from the
// skin folder, a path built two levels above RIRIR_FIXTURES_DIR. Each test gets a fresh fixture
// that points the resource manager at the skin, registers the control classes, and attaches a
// NotificationRecorder to the paint manager. Most checks read results back through getters or
// through the recorder's notifications filtered by type. Mouse input goes through
// QCoreApplication::sendEvent, which delivers synchronously, so assertions right after a press,
// move or release already see its effect. Several tests build on a local CPaintManagerUI so their
// controls and names stay apart from the fixture's manager.
std::string SkinFolder() { return std::string(RIRIR_FIXTURES_DIR) + "/../../data/skin/"; }

// The triggering button is always LeftButton, while `held` is the set of buttons still down after
// the event: Press passes LeftButton and Release passes NoButton, as Qt reports them. The global
// position is mapped from the widget so both coordinates agree.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}
void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton); }
// A move has no triggering button (NoButton), but LeftButton is reported as held so the target
// treats the move as a drag.
void Move(QWidget* w, QPoint p) {
  QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}
void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
// Follows Qt's native order press, release, double-click, release, so the target sees two
// press/release pairs; the double-click test relies on this when it expects two "click"
// notifications next to one "dbclick".
void DoubleClick(QWidget* w, QPoint p) {
  Press(w, p);
  Release(w, p);
  SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
  Release(w, p);
}

// Stand-ins for the device classes the models register later.
void RegisterDeviceStandIns() {
  // Each of the four page class names gets a factory that builds a CVantiroUSBDevice over a new
  // FakeHidBackend, so device page XML whose root names one of these classes comes back as a
  // CVantiroUSBDevice. The factory is a singleton that outlives each test, and SetUp runs before
  // every test, so IsRegistered keeps the second and later runs from registering a name twice.
  for (const char* name : {"VantiroMouseDevice", "VantiroKeyboardDevice", "VantiroMousePadDevice",
                           "VantiroHS6533Device"}) {
    if (!CControlFactory::Instance().IsRegistered(name)) {
      CControlFactory::Instance().Register(
          name, [] { return new CVantiroUSBDevice(std::make_shared<testing::FakeHidBackend>()); });
    }
  }
}

// Each test gets a new fixture, so the manager, the recorder and the owned root never carry state
// from one test to the next.
class DeviceControlsTest : public ::testing::Test {
 protected:
  // The skin folder must be set before anything is built, since Build and Create resolve layouts
  // and images from it; the recorder is added last, before any control exists, so it sees every
  // notification.
  void SetUp() override {
    CResourceManager::Instance().SetSkinFolder(SkinFolder());
    RegisterDeviceControls();
    RegisterDeviceStandIns();
    manager.AddNotifier(&notes);
  }
  // reset deletes any root shown earlier. The root is attached to the manager before it is shown
  // and sized, so name lookups and notifications work from the first layout pass.
  void Show(CControlUI* root, QSize size) {
    owned.reset(root);
    manager.AttachRoot(root);
    root->resize(size);
    root->show();
  }
  template <typename T>
  T* Find(const char* name) {
    // qobject_cast yields nullptr both when no control has that name and when it has another
    // class, so callers assert on the result before use.
    return qobject_cast<T*>(manager.FindControl(name));
  }

  CPaintManagerUI manager;
  NotificationRecorder notes;
  // Declared after the manager and the recorder, so it is destroyed first: the shown root is
  // deleted while the manager it is attached to still exists.
  std::unique_ptr<CControlUI> owned;
};

// ---------------------------------------------------------------- selector item

TEST_F(DeviceControlsTest, ItemLayoutBuildsWithItsThreeChildrenAndStartsAsAnUnknownDevice) {
  // Build returns nullptr when the layout fails to load, and LastError then carries the builder's
  // message.
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr) << CDialogBuilder::LastError();
  Show(item, QSize(96, 92));
  EXPECT_EQ(item->GetClass(), "DeviceOption");
  ASSERT_NE(item->GetSelectOption(), nullptr);
  ASSERT_NE(item->GetSynchroOption(), nullptr);
  ASSERT_NE(item->GetNameLabel(), nullptr);
  // "unknow" is the kind string used in the skin's icon file names, so the expected paths must
  // keep that spelling.
  EXPECT_EQ(item->GetKind(), "unknow");
  EXPECT_EQ(item->GetSelectOption()->GetNormalImage(), "common/device_ico/unknow_device_normal.png");
  EXPECT_EQ(item->GetSelectOption()->GetSelectedImage(), "common/device_ico/unknow_device_selected.png");
  EXPECT_TRUE(item->IsItemVisible());
  EXPECT_EQ(item->GetPowerTabIndex(), -1);
  // The power tab name is fixed while the index stays -1 until something sets it.
  EXPECT_EQ(item->GetPowerTabName(), "device_power_switch");
  item->SetNameText("mouse");
  EXPECT_EQ(item->GetNameLabel()->GetText(), "mouse");
}

TEST_F(DeviceControlsTest, SetKindChoosesTheIconsAndTooltipOfEveryKind) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  struct Row {
    int model;
    int variant;
    const char* kind;
  };
  // The table maps model and variant to a kind: 1 is kb, 2 is ms, 3 is hard_mp for variant 0 and
  // soft_mp for variant 1, 4 and 7 are hd whatever the variant (7 with 5 included), 5 is hub, and
  // 0, 6, 9 and -1 all fall back to unknow.
  const Row rows[] = {{1, 0, "kb"},  {2, 0, "ms"}, {3, 0, "hard_mp"}, {3, 1, "soft_mp"}, {4, 0, "hd"},
                      {7, 5, "hd"},  {5, 0, "hub"}, {0, 0, "unknow"},  {6, 0, "unknow"},  {9, 0, "unknow"},
                      {-1, 0, "unknow"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.model) + "/" + std::to_string(row.variant));
    EXPECT_TRUE(item->SetKind(row.model, row.variant));
    // Every icon path is this base plus a suffix; for kind "kb" the normal icon is
    // "common/device_ico/kb_device_normal.png" and the synchro selected icon is
    // "common/device_ico/kb_device_synchro_selected.png".
    const std::string base = std::string("common/device_ico/") + row.kind + "_device_";
    EXPECT_EQ(item->GetKind(), row.kind);
    EXPECT_EQ(item->GetNormalImage(), base + "normal.png");
    EXPECT_EQ(item->GetSelectedImage(), base + "selected.png");
    EXPECT_EQ(item->GetSynchroNormalImage(), base + "synchro_normal.png");
    EXPECT_EQ(item->GetSynchroSelectedImage(), base + "synchro_selected.png");
    COptionUI* select = item->GetSelectOption();
    EXPECT_EQ(select->GetNormalImage(), base + "normal.png");
    // The hot image is the normal icon, so hovering does not change the picture.
    EXPECT_EQ(select->GetHotImage(), base + "normal.png");
    EXPECT_EQ(select->GetSelectedImage(), base + "selected.png");
    // With no label of that name in the window, the tooltip is the lookup key itself,
    // "<kind>_device_name_text".
    EXPECT_EQ(select->GetToolTip(), std::string(row.kind) + "_device_name_text");
    EXPECT_EQ(item->GetModelCode(), row.model);
    EXPECT_EQ(item->GetVariant(), row.variant);
    // Every icon the table names is in the skin.
    EXPECT_FALSE(CResourceManager::Instance().LoadImage(base + "synchro_selected.png").isNull());
  }
  // A mouse pad with another variant keeps the icons it has.
  ASSERT_TRUE(item->SetKind(3, 1));
  // Model 3 with variant 2 matches no row, so SetKind returns false and the soft_mp icons from the
  // call before stay, yet the stored model and variant still become 3 and 2.
  EXPECT_FALSE(item->SetKind(3, 2));
  EXPECT_EQ(item->GetKind(), "soft_mp");
  EXPECT_EQ(item->GetSelectOption()->GetNormalImage(), "common/device_ico/soft_mp_device_normal.png");
  EXPECT_EQ(item->GetModelCode(), 3);
  EXPECT_EQ(item->GetVariant(), 2);
}

TEST_F(DeviceControlsTest, TooltipComesFromTheWindowsNameTextWhenThereIsOne) {
  // The hidden label named kb_device_name_text holds the text a keyboard item shows as its
  // tooltip.
  auto* root = CDialogBuilder::CreateFromText(
      R"(<VerticalLayout><Label name="kb_device_name_text" text="Keyboard" visible="false"/>
         <Container name="bar"/></VerticalLayout>)",
      nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(200, 200));
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  // The item is added under the same root before SetKind, so the kind change can find the label
  // named for its kind.
  ASSERT_TRUE(Find<CContainerUI>("bar")->Add(item));
  item->SetKind(1, 0);
  EXPECT_EQ(item->GetSelectOption()->GetToolTip(), "Keyboard");
  // Tooltip lookup happens on each SetKind, so switching to the mouse replaces "Keyboard" with the
  // bare key.
  item->SetKind(2, 0);  // no name text control for the mouse: the key
  EXPECT_EQ(item->GetSelectOption()->GetToolTip(), "ms_device_name_text");
}

TEST_F(DeviceControlsTest, SynchroIconsFollowTheSynchroOptionOnUserAndProgramChanges) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  item->SetKind(2, 0);
  COptionUI* synchro = item->GetSynchroOption();
  COptionUI* select = item->GetSelectOption();
  // A user click on the synchro option.
  Press(synchro, synchro->rect().center());
  Release(synchro, synchro->rect().center());
  ASSERT_TRUE(item->IsSynchroSelected());
  EXPECT_EQ(select->GetNormalImage(), "common/device_ico/ms_device_synchro_normal.png");
  EXPECT_EQ(select->GetSelectedImage(), "common/device_ico/ms_device_synchro_selected.png");
  // SetKind keeps showing the synchro icons while synchronised.
  item->SetKind(1, 0);
  EXPECT_EQ(select->GetNormalImage(), "common/device_ico/kb_device_synchro_normal.png");
  // Cleared by the program.
  item->SetSynchroSelected(false);
  EXPECT_FALSE(synchro->IsSelected());
  EXPECT_EQ(select->GetNormalImage(), "common/device_ico/kb_device_normal.png");
  EXPECT_EQ(select->GetSelectedImage(), "common/device_ico/kb_device_selected.png");
}

TEST_F(DeviceControlsTest, ItemReportsVisibilityAndSelectionToItsDevice) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  // The same object seen through IDeviceItem; its selection state is read from the select option,
  // so selecting that option makes IsItemSelected true.
  IDeviceItem* asItem = item;
  EXPECT_FALSE(asItem->IsItemSelected());
  item->GetSelectOption()->Selected(true, false);
  EXPECT_TRUE(asItem->IsItemSelected());
  // SetItemVisible hides and shows the widget itself, not just a flag.
  item->SetItemVisible(false);
  EXPECT_FALSE(asItem->IsItemVisible());
  EXPECT_FALSE(item->IsVisible());
  item->SetItemVisible(true);
  EXPECT_TRUE(asItem->IsItemVisible());
  EXPECT_TRUE(item->IsVisible());
  // The picture is held weakly.
  auto preview = std::make_unique<CSelectPanelUI>();
  // The preview pointer is weak: once the unique_ptr deletes the panel, GetPreview returns nullptr
  // instead of a dangling pointer, and RedrawPreview then has nothing to act on.
  item->SetPreview(preview.get());
  EXPECT_EQ(item->GetPreview(), preview.get());
  preview.reset();
  EXPECT_EQ(item->GetPreview(), nullptr);
  asItem->RedrawPreview();  // nothing to redraw, nothing happens
}

TEST_F(DeviceControlsTest, HostedTimersAreHandedToTheHandlerUntilKilled) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  std::vector<uint32_t> fired;
  // The handler gets every firing id; killing 1001 from inside its own call makes it fire exactly
  // once, while 1000 keeps repeating until killed.
  item->SetTimerHandler([&](uint32_t id) {
    fired.push_back(id);
    if (id == 1001) item->KillTimer(1001);  // a one-shot, as the device uses them
  });
  IDeviceItem* asItem = item;
  asItem->ArmTimer(1001, 5);
  asItem->ArmTimer(1000, 5);
  // Waiting for three firings of 1000 shows the timer repeats, and by then 1001 has had time to
  // fire again had it not been killed.
  ASSERT_TRUE(SpinUntil([&] { return std::count(fired.begin(), fired.end(), 1000U) >= 3; }));
  EXPECT_EQ(std::count(fired.begin(), fired.end(), 1001U), 1);
  EXPECT_FALSE(item->HasTimer(1001));
  asItem->KillTimer(1000);
  EXPECT_FALSE(item->HasTimer(1000));
  const size_t before = fired.size();
  // The predicate never holds, so this only lets events run for a while; any firing after
  // KillTimer would grow the list.
  SpinUntil([] { return false; }, 40);
  EXPECT_EQ(fired.size(), before);
  // While a handler is set, no firing reaches the manager as a "timer" notification.
  EXPECT_TRUE(notes.OfType("timer").empty());  // the handler took them all
}

TEST_F(DeviceControlsTest, TimerWithoutHandlerOrDeviceIsTheTimerNotification) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  // With neither handler nor device, each firing goes to the manager as a "timer" notification
  // from the control named "device_option_item", carrying the id 1005 in its third field.
  item->ArmTimer(1005, 1);
  ASSERT_TRUE(SpinUntil([&] { return !notes.OfType("timer").empty(); }));
  // Killed after the first firing so it stops adding notifications before the check.
  item->KillTimer(1005);
  EXPECT_EQ(notes.OfType("timer").front(), (RecordedNotification{"timer", "device_option_item", 1005, 0}));
}

TEST_F(DeviceControlsTest, TimerOfAnItemWithADeviceRunsTheDevicesServiceTimer) {
  CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &manager);
  ASSERT_NE(item, nullptr);
  Show(item, QSize(96, 92));
  // The device lives on the stack and is destroyed at the end of the test, before the item that
  // the fixture owns.
  CVantiroUSBDevice device(std::make_shared<testing::FakeHidBackend>());
  // The device and the item are linked both ways: the device arms timers on the item and the item
  // forwards its firings to the device.
  device.SetOptionItem(item);
  item->SetDevice(&device);
  EXPECT_EQ(item->GetDevice(), &device);
  // With the command channel closed, the first-load timer arms the light
  // frame timer on the item (the device's service, not a notification).
  item->OnTimer(kTimerFirstLoad);
  EXPECT_TRUE(item->HasTimer(kTimerLightFrame));
  EXPECT_TRUE(notes.OfType("timer").empty());
  // Killed so the light frame timer stops before the device goes away.
  item->KillTimer(kTimerLightFrame);
  // Unlinked before the device is destroyed, so the item, which outlives it, holds no pointer to a
  // dead device.
  item->SetDevice(nullptr);
}

// ---------------------------------------------------------------- power panel

struct PowerControls {
  // The five named parts of the panel that ShowStatus writes; the layout names them
  // device_power_value, device_wuxian_logo, device_Power_progress, device_power_status and
  // device_phone_type.
  CLabelUI* value;
  CControlUI* wireless;
  CProgressUI* progress;
  CControlUI* status;
  CControlUI* phone;
};

TEST_F(DeviceControlsTest, PowerLayoutBuildsAndShowsOrHidesItsLayout) {
  CMpDevicePowerUI* panel = CMpDevicePowerUI::Build(nullptr, &manager);
  ASSERT_NE(panel, nullptr) << CDialogBuilder::LastError();
  Show(panel, QSize(300, 32));
  EXPECT_EQ(panel->GetClass(), "MpDevicePower");
  CControlUI* layout = Find<CControlUI>("device_power_Layout");
  ASSERT_NE(layout, nullptr);
  // Only the inner "device_power_Layout" is hidden or shown; the panel itself stays visible.
  panel->ShowPowerLayout(false);
  EXPECT_FALSE(layout->IsVisible());
  panel->ShowPowerLayout(true);
  EXPECT_TRUE(layout->IsVisible());
  panel->SetKind(3, 0);
  // The phone type control shows for model 3 and hides for the mouse, model 2.
  EXPECT_TRUE(Find<CControlUI>("device_phone_type")->IsVisible());
  panel->SetKind(2, 0);
  EXPECT_FALSE(Find<CControlUI>("device_phone_type")->IsVisible());
}

TEST_F(DeviceControlsTest, ShowStatusFollowsTheRecordForEveryKindChargeStateLinkAndPhone) {
  // Runs every combination, 4 kinds by 3 charge states by 2 receiver flags by 5 phone bytes, 120
  // cases, each on its own manager and panel so no state carries over between cases.
  for (const int kind : {2, 3, 1, 7}) {
    for (const uint8_t charge : std::array<uint8_t, 3>{0, 1, 2}) {
      for (const uint8_t receiver : std::array<uint8_t, 2>{0, 1}) {
        for (const uint8_t phoneByte : std::array<uint8_t, 5>{0, 1, 2, 3, 4}) {
          SCOPED_TRACE(::testing::Message() << "kind " << kind << " charge " << int(charge) << " receiver "
                                            << int(receiver) << " phone " << int(phoneByte));
          CPaintManagerUI local;
          CMpDevicePowerUI* panel = CMpDevicePowerUI::Build(nullptr, &local);
          ASSERT_NE(panel, nullptr);
          // Declared after the local manager, so the panel is deleted before the manager it was
          // built on.
          std::unique_ptr<CControlUI> keep(panel);
          panel->SetKind(kind, 0);
          const PowerControls c{
              qobject_cast<CLabelUI*>(CPaintManagerUI::FindSubControlByName(panel, "device_power_value")),
              CPaintManagerUI::FindSubControlByName(panel, "device_wuxian_logo"),
              qobject_cast<CProgressUI*>(CPaintManagerUI::FindSubControlByName(panel, "device_Power_progress")),
              CPaintManagerUI::FindSubControlByName(panel, "device_power_status"),
              CPaintManagerUI::FindSubControlByName(panel, "device_phone_type")};
          ASSERT_TRUE(c.value && c.wireless && c.progress && c.status && c.phone);
          const bool wirelessBefore = c.wireless->IsVisible();
          // As the checks below read it, byte 0 is the percentage, byte 1 the charge state, byte 3
          // the receiver flag and byte 5 the phone type; bytes 2 and 4 are set to 9 and no check
          // depends on them.
          const std::array<uint8_t, 6> record{73, charge, 9, receiver, 9, phoneByte};
          ASSERT_TRUE(panel->ShowStatus(record));

          EXPECT_EQ(c.value->GetText(), "73%");
          // The progress shows the remainder: 100 − 73 = 27.
          EXPECT_EQ(c.progress->GetValue(), 27);
          // Only the mouse, kind 2, shows the wireless logo by the receiver flag; for other kinds
          // ShowStatus leaves it as it was.
          if (kind == 2) {
            EXPECT_EQ(c.wireless->IsVisible(), receiver != 0);
          } else {
            EXPECT_EQ(c.wireless->IsVisible(), wirelessBefore);
          }
          // The progress hides only while charging (state 1) through the receiver; for example
          // charge 1 with receiver 0 keeps it shown.
          const bool chargingByReceiver = charge == 1 && receiver != 0;
          EXPECT_EQ(c.progress->IsVisible(), !chargingByReceiver);
          // Charge 0 shows powered.png, 2 shows power.png, and 1 shows wuxian_powering.png or
          // powering.png depending on the receiver flag.
          const char* image = charge == 0   ? "file='power/powered.png'"
                              : charge == 2 ? "file='power/power.png'"
                              : receiver    ? "file='power/wuxian_powering.png'"
                                            : "file='power/powering.png'";
          EXPECT_EQ(c.status->GetBkImage(), image);
          if (kind == 3) {
            // Phone byte 1, 2 and 3 pick the iphone, samsung and other keys; 0 and 4 both give
            // no_device, and the image file is named after the same key.
            const char* key = phoneByte == 1   ? "Phone_type_iphone"
                              : phoneByte == 2 ? "Phone_type_samsung"
                              : phoneByte == 3 ? "Phone_type_other"
                                               : "Phone_type_no_device";
            EXPECT_EQ(c.phone->GetToolTip(), key);
            EXPECT_EQ(c.phone->GetBkImage(), std::string("file='power/") + key + ".png'");
          } else {
            EXPECT_EQ(c.phone->GetToolTip(), "");
            EXPECT_EQ(c.phone->GetBkImage(), "");
          }
        }
      }
    }
  }
}

TEST_F(DeviceControlsTest, ShowStatusShowsNothingWithoutAllFiveControlsOrAFullRecord) {
  // This panel lacks the device_phone_type control, so only four of the five parts exist.
  auto* panel = qobject_cast<CMpDevicePowerUI*>(CDialogBuilder::CreateFromText(
      R"(<MpDevicePower><Label name="device_power_value" text="--"/><Control name="device_wuxian_logo"/>
         <Progress name="device_Power_progress" value="5"/><Control name="device_power_status"/></MpDevicePower>)",
      nullptr, &manager));
  ASSERT_NE(panel, nullptr);
  Show(panel, QSize(300, 32));
  const std::array<uint8_t, 6> record{50, 0, 0, 0, 0, 1};
  // With a part missing ShowStatus returns false before writing anything: the label keeps "--",
  // the progress keeps 5 and the status image stays empty.
  EXPECT_FALSE(panel->ShowStatus(record));
  EXPECT_EQ(Find<CLabelUI>("device_power_value")->GetText(), "--");
  EXPECT_EQ(Find<CProgressUI>("device_Power_progress")->GetValue(), 5);
  EXPECT_EQ(Find<CControlUI>("device_power_status")->GetBkImage(), "");

  CPaintManagerUI local;
  std::unique_ptr<CMpDevicePowerUI> full(CMpDevicePowerUI::Build(nullptr, &local));
  ASSERT_NE(full, nullptr);
  const std::array<uint8_t, 5> shortRecord{50, 0, 0, 0, 0};
  // A record shorter than six bytes is refused too, and the label keeps the layout's own "--%".
  EXPECT_FALSE(full->ShowStatus(shortRecord));
  EXPECT_EQ(qobject_cast<CLabelUI*>(CPaintManagerUI::FindSubControlByName(full.get(), "device_power_value"))->GetText(),
            "--%");
}

// The label shows the byte as given, while the progress gets 100 minus it, held to 0..100: 100
// gives 0, 0 gives 100, and 120 gives 0 rather than −20.
TEST_F(DeviceControlsTest, PercentagesAreShownAsTheyComeAndTheProgressStaysInItsRange) {
  CMpDevicePowerUI* panel = CMpDevicePowerUI::Build(nullptr, &manager);
  ASSERT_NE(panel, nullptr);
  Show(panel, QSize(300, 32));
  panel->SetKind(2, 0);
  panel->ShowStatus(std::array<uint8_t, 6>{100, 2, 0, 0, 0, 0});
  EXPECT_EQ(Find<CLabelUI>("device_power_value")->GetText(), "100%");
  EXPECT_EQ(Find<CProgressUI>("device_Power_progress")->GetValue(), 0);
  panel->ShowStatus(std::array<uint8_t, 6>{0, 2, 0, 0, 0, 0});
  EXPECT_EQ(Find<CLabelUI>("device_power_value")->GetText(), "0%");
  EXPECT_EQ(Find<CProgressUI>("device_Power_progress")->GetValue(), 100);
  panel->ShowStatus(std::array<uint8_t, 6>{120, 2, 0, 0, 0, 0});
  EXPECT_EQ(Find<CLabelUI>("device_power_value")->GetText(), "120%");
  EXPECT_EQ(Find<CProgressUI>("device_Power_progress")->GetValue(), 0);
}

// ---------------------------------------------------------------- key buttons

TEST_F(DeviceControlsTest, KeyButtonKeepsItsAttributesAndLightState) {
  auto* root = CDialogBuilder::CreateFromText(
      R"(<SelectPanel><DeviceKeyButton name="key_1" LightImage="device/led_pill.png" KEYSETIMAGE="device/keyset_mark.png"
           gmnametextcolor="#FF00FF" cursor="hand" text="Q" float="true" pos="0,0,40,40"/>
         <DeviceKeyButton name="key_2" cursor="pointer" float="true" pos="50,0,90,40"/></SelectPanel>)",
      nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(100, 50));
  auto* key = Find<CDeviceKeyButtonUI>("key_1");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetClass(), "DeviceKeyButton");
  // Asking for the "Button" interface returns the key itself, so code that looks for a button gets
  // the key.
  EXPECT_EQ(key->GetInterface("Button"), key);
  EXPECT_EQ(key->GetLightImage(), "device/led_pill.png");
  EXPECT_EQ(key->GetKeySetImage(), "device/keyset_mark.png");
  EXPECT_EQ(key->GetText(), "Q");
  EXPECT_EQ(key->GetTextColor(), 0U);  // "gmnametextcolor" is read, not kept
  // cursor="hand" gives the pointing hand; "pointer", as on key_2, is not taken as a hand, and
  // that key keeps the arrow.
  EXPECT_EQ(key->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Find<CDeviceKeyButtonUI>("key_2")->cursor().shape(), Qt::ArrowCursor);
  // The initial state: off, colour 255, level 200, mark hidden, not selected.
  EXPECT_FALSE(key->IsLightOn());
  EXPECT_EQ(key->GetLightColour(), 255U);
  EXPECT_EQ(key->GetLightLevel(), 200);
  EXPECT_TRUE(key->IsKeySetImageHidden());
  EXPECT_FALSE(key->IsAreaSelected());
  IZoneView* zone = key;
  // Only the low three bytes of the colour are kept: 0xFF123456 becomes 0x123456.
  zone->SetLightState(0xFF123456, 90, true);
  EXPECT_EQ(key->GetLightColour(), 0x123456U);
  EXPECT_EQ(key->GetLightLevel(), 90);
  EXPECT_TRUE(key->IsLightOn());
}

TEST_F(DeviceControlsTest, KeySetMarkRedrawsOnlyWhenItsFlagChanges) {
  // The key is never shown or attached, so RedrawRequests counts only the requests
  // SetKeySetImageHidden makes.
  auto key = std::make_unique<CDeviceKeyButtonUI>();
  const int start = key->RedrawRequests();
  // Redraws are requested only when the flag changes: start, start, start + 1, start + 1, start +
  // 2 across the calls below.
  key->SetKeySetImageHidden(true);  // already hidden
  EXPECT_EQ(key->RedrawRequests(), start);
  key->SetKeySetImageHidden(false);
  EXPECT_EQ(key->RedrawRequests(), start + 1);
  key->SetKeySetImageHidden(false);
  EXPECT_EQ(key->RedrawRequests(), start + 1);
  key->SetKeySetImageHidden(true);
  EXPECT_EQ(key->RedrawRequests(), start + 2);
  EXPECT_TRUE(key->IsKeySetImageHidden());
}

TEST_F(DeviceControlsTest, LitKeyShowsItsColourAtItsLevel) {
  auto* root = CDialogBuilder::CreateFromText(
      R"(<SelectPanel bkcolor="#FF000000"><DeviceKeyButton name="light_0" lightimage="device/led_cell.png" float="true" pos="0,0,32,32"/></SelectPanel>)",
      nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(40, 40));
  auto* light = Find<CDeviceKeyButtonUI>("light_0");
  ASSERT_NE(light, nullptr);
  // Drawn over the black picture.
  const auto sample = [&] { return owned->grab().toImage().pixelColor(16, 16); };
  light->SetLightState(0xFF0000, 255, true);
  const QColor centre = sample();
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 40);
  EXPECT_LT(centre.blue(), 40);
  // At level 64 the red falls below half of the full-level red but stays above 20, so brightness
  // follows the level.
  light->SetLightState(0xFF0000, 64, true);
  const QColor dim = sample();
  EXPECT_LT(dim.red(), centre.red() / 2);
  EXPECT_GT(dim.red(), 20);
  // Turned off, the cell draws no red over the black.
  light->SetLightState(0xFF0000, 255, false);
  EXPECT_LT(sample().red(), 20);
}

TEST_F(DeviceControlsTest, DoubleClickOnAnEnabledKeySendsDbclickOnce) {
  auto* root = CDialogBuilder::CreateFromText(
      R"(<SelectPanel name="pic"><DeviceKeyButton name="key_3" float="true" pos="10,10,50,50"/></SelectPanel>)", nullptr,
      &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(100, 100));
  auto* key = Find<CDeviceKeyButtonUI>("key_3");
  // (20, 20) is in the key's own coordinates, inside its 40 by 40 area. The events go to the key
  // and not the picture, so there is a dbclick but no click_select_end.
  DoubleClick(key, QPoint(20, 20));
  EXPECT_EQ(notes.OfType("dbclick"), (std::vector<RecordedNotification>{{"dbclick", "key_3", 0, 0}}));
  EXPECT_EQ(notes.OfType("click").size(), 2U);  // the button's own clicks stay
  EXPECT_TRUE(notes.OfType("click_select_end").empty());

  // The log is cleared so the disabled run is checked alone.
  notes.log.clear();
  key->SetEnabled(false);
  DoubleClick(key, QPoint(20, 20));
  EXPECT_TRUE(notes.OfType("dbclick").empty());
}

// ---------------------------------------------------------------- rectangle selection

constexpr const char* kPicture = R"(
  <SelectPanel name="mouse_device_key_light" width="300" height="200">
    <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40"/>
    <DeviceKeyButton name="key_1" float="true" pos="90,40,120,70"/>
    <DeviceKeyButton name="light_0" float="true" pos="180,120,220,160"/>
    <DeviceKeyButton name="light_1" float="true" pos="230,160,260,190"/>
    <DeviceKeyButton name="light_2" float="true" pos="150,60,170,80" visible="false"/>
    <Button name="other" float="true" pos="130,80,160,110"/>
  </SelectPanel>)";

// In kPicture the keys sit at key_0 (10..40, 10..40), key_1 (90..120, 40..70), light_0 (180..220,
// 120..160), light_1 (230..260, 160..190) and a hidden light_2 (150..170, 60..80), beside a plain
// Button.
TEST_F(DeviceControlsTest, DraggingSelectsTheKeysTheRectangleMeetsAndTellsOnce) {
  auto* root = CDialogBuilder::CreateFromText(kPicture, nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(300, 200));
  auto* panel = qobject_cast<CSelectPanelUI*>(root);
  ASSERT_NE(panel, nullptr);
  // key_0 lies outside the coming rectangle, so a drag clears a selection made before it.
  Find<CDeviceKeyButtonUI>("key_0")->SetAreaSelected(true);  // selected before, outside now

  // The drag runs up and left from (200, 150); the first move of 30 pixels each way already counts
  // as dragging.
  Press(panel, QPoint(200, 150));
  Move(panel, QPoint(170, 120));
  EXPECT_TRUE(panel->IsDragging());
  Move(panel, QPoint(100, 50));
  Release(panel, QPoint(100, 50));

  // The rectangle is normalised to top-left (100, 50) and bottom-right (200, 150) whatever the
  // drag direction. It overlaps key_1 at (100..120, 50..70) and light_0 at (180..200, 120..150),
  // misses key_0 and light_1, and skips light_2, which lies inside but is hidden.
  EXPECT_EQ(panel->GetSelectionRect(), QRect(QPoint(100, 50), QPoint(200, 150)));
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("key_0")->IsAreaSelected());
  EXPECT_TRUE(Find<CDeviceKeyButtonUI>("key_1")->IsAreaSelected());
  EXPECT_TRUE(Find<CDeviceKeyButtonUI>("light_0")->IsAreaSelected());
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("light_1")->IsAreaSelected());
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("light_2")->IsAreaSelected());  // hidden
  // A single click_select_end, named after the picture, follows the release, not each move.
  EXPECT_EQ(notes.OfType("click_select_end"),
            (std::vector<RecordedNotification>{{"click_select_end", "mouse_device_key_light", 0, 0}}));
  EXPECT_FALSE(panel->IsDragging());
  EXPECT_FALSE(panel->IsPressed());

  // A second drag elsewhere deselects the first ones.
  notes.log.clear();
  // The second rectangle, (225, 155) to (280, 195), meets light_1 only; the keys it does not meet
  // lose their selection.
  Press(panel, QPoint(225, 155));
  Move(panel, QPoint(280, 195));
  Release(panel, QPoint(280, 195));
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("key_1")->IsAreaSelected());
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("light_0")->IsAreaSelected());
  EXPECT_TRUE(Find<CDeviceKeyButtonUI>("light_1")->IsAreaSelected());
  EXPECT_EQ(notes.OfType("click_select_end").size(), 1U);
}

TEST_F(DeviceControlsTest, PressWithoutMovementSelectsNothingAndSendsNothing) {
  auto* root = CDialogBuilder::CreateFromText(kPicture, nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(300, 200));
  auto* panel = qobject_cast<CSelectPanelUI*>(root);
  Find<CDeviceKeyButtonUI>("key_1")->SetAreaSelected(true);
  // A press and release at one point selects nothing and leaves key_1's earlier selection as it
  // was.
  Press(panel, QPoint(100, 100));
  Release(panel, QPoint(100, 100));
  // A jitter within the threshold is no drag either.
  Press(panel, QPoint(100, 100));
  // A move of 2 by 1 pixels stays under the drag threshold, so its release changes nothing either.
  Move(panel, QPoint(102, 101));
  Release(panel, QPoint(102, 101));
  EXPECT_TRUE(notes.OfType("click_select_end").empty());
  EXPECT_TRUE(Find<CDeviceKeyButtonUI>("key_1")->IsAreaSelected());
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("light_0")->IsAreaSelected());
}

TEST_F(DeviceControlsTest, DisabledPictureSelectsNothing) {
  auto* root = CDialogBuilder::CreateFromText(kPicture, nullptr, &manager);
  ASSERT_NE(root, nullptr);
  Show(root, QSize(300, 200));
  auto* panel = qobject_cast<CSelectPanelUI*>(root);
  // Disabled, the picture ignores even a drag across its whole area.
  panel->SetEnabled(false);
  Press(panel, QPoint(0, 0));
  Move(panel, QPoint(299, 199));
  Release(panel, QPoint(299, 199));
  EXPECT_TRUE(notes.OfType("click_select_end").empty());
  EXPECT_FALSE(Find<CDeviceKeyButtonUI>("key_1")->IsAreaSelected());
}

// ---------------------------------------------------------------- device pages

struct PageSpec {
  const char* file;
  const char* pageClass;
  const char* panelName;
  // Keys and lights are the counts of distinct key_N and light_N buttons expected directly in the
  // picture, numbered from 0 up.
  int keys;
  int lights;
};

constexpr PageSpec kPages[] = {
    {"XML\\DeviceXml\\mousedevice.xml", "VantiroMouseDevice", "mouse_device_key_light", 11, 15},
    {"XML\\DeviceXml\\keyboarddevice.xml", "VantiroKeyboardDevice", "keyboard_device_key_light", 170, 170},
    {"XML\\DeviceXml\\mousepaddevice.xml", "VantiroMousePadDevice", "mousepad_device_key_light", 0, 15},
    {"XML\\DeviceXml\\hs6533device.xml", "VantiroHS6533Device", "hs6533_device_key_light", 0, 13},
};

TEST_F(DeviceControlsTest, EveryDevicePageHasItsPictureButtonsAndFunctionPages) {
  for (const PageSpec& spec : kPages) {
    SCOPED_TRACE(spec.file);
    CPaintManagerUI local;
    // The page comes from the skin file named by the spec, not from text, so the check covers the
    // shipped layouts.
    std::unique_ptr<CControlUI> top(CDialogBuilder::Create(spec.file, nullptr, &local));
    ASSERT_NE(top, nullptr) << CDialogBuilder::LastError();
    auto* page = qobject_cast<CContainerUI*>(top.get());
    ASSERT_NE(page, nullptr);
    // The picture is the page's direct "SelectPanel" child, named for routing.
    auto* panel = qobject_cast<CSelectPanelUI*>(page->FindChildOfClass("SelectPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), spec.panelName);
    // The picture's background image must load from the skin.
    EXPECT_FALSE(CResourceManager::Instance().LoadImage(panel->GetBkImage()).isNull());
    std::set<int> keys;
    std::set<int> lights;
    // Only direct children of the picture are counted; buttons whose names do not split into a
    // prefix and an index are skipped, and a false insert result marks a repeated index.
    for (int i = 0; i < panel->GetCount(); ++i) {
      CControlUI* child = panel->GetItemAt(i);
      if (child->GetClass() != "DeviceKeyButton") continue;
      const auto split = SplitIndexedName(child->GetName());
      if (!split) continue;
      if (split->prefix == "key_") {
        EXPECT_TRUE(keys.insert(split->index).second) << child->GetName();
      } else if (split->prefix == "light_") {
        EXPECT_TRUE(lights.insert(split->index).second) << child->GetName();
      }
    }
    EXPECT_EQ(static_cast<int>(keys.size()), spec.keys);
    EXPECT_EQ(static_cast<int>(lights.size()), spec.lights);
    // A set of the expected size whose largest index is count − 1 holds exactly 0..count − 1 with
    // no gaps. The pad and HS6533 pages have no keys, so this check is skipped for them.
    if (!keys.empty()) {
      EXPECT_EQ(*keys.rbegin(), spec.keys - 1);
    }
    EXPECT_EQ(*lights.rbegin(), spec.lights - 1);
    // Function pages: the key pages sit in page 0 of the function pages.
    auto* functions = qobject_cast<CTabLayoutUI*>(CPaintManagerUI::FindSubControlByName(page, "device_function_switch"));
    auto* keyFunctions =
        qobject_cast<CTabLayoutUI*>(CPaintManagerUI::FindSubControlByName(page, "device_key_function_switch"));
    ASSERT_NE(functions, nullptr);
    ASSERT_NE(keyFunctions, nullptr);
    // Four function pages and three key pages, with the key pages' switch as function page 0.
    EXPECT_EQ(functions->GetCount(), 4);
    EXPECT_EQ(keyFunctions->GetCount(), 3);
    EXPECT_EQ(functions->GetItemAt(0), keyFunctions);
  }
}

TEST_F(DeviceControlsTest, MousePageAlsoHasTheZoneStripAndTheLogo) {
  std::unique_ptr<CControlUI> top(CDialogBuilder::Create(kPages[0].file, nullptr, &manager));
  ASSERT_NE(top, nullptr);
  auto* panel = qobject_cast<CSelectPanelUI*>(CPaintManagerUI::FindSubControlByName(top.get(), "mouse_device_key_light"));
  ASSERT_NE(panel, nullptr);
  // The mouse picture also holds fifteen zone cells named light_0_0 to light_0_14, each a direct
  // child of the picture.
  for (int zone = 0; zone < 15; ++zone) {
    auto* cell = qobject_cast<CDeviceKeyButtonUI*>(
        CPaintManagerUI::FindSubControlByName(panel, "light_0_" + std::to_string(zone)));
    ASSERT_NE(cell, nullptr) << zone;
    EXPECT_EQ(cell->GetParentControl(), panel);
  }
  EXPECT_NE(qobject_cast<CDeviceKeyButtonUI*>(CPaintManagerUI::FindSubControlByName(panel, "logo")), nullptr);
}

TEST_F(DeviceControlsTest, DeviceObjectBindsEveryButtonOfItsPage) {
  // The same key and light counts as in kPages, handed to the device before binding.
  const int counts[][2] = {{11, 15}, {170, 170}, {0, 15}, {0, 13}};
  for (size_t i = 0; i < std::size(kPages); ++i) {
    SCOPED_TRACE(kPages[i].file);
    CPaintManagerUI local;
    std::unique_ptr<CControlUI> top(CDialogBuilder::Create(kPages[i].file, nullptr, &local));
    // The page root is the class registered for the page name, which the factory builds as a
    // CVantiroUSBDevice.
    auto* device = dynamic_cast<CVantiroUSBDevice*>(top.get());
    ASSERT_NE(device, nullptr);
    // The skin file and both counts are set before BindDeviceControls, which looks up that many
    // key and light buttons.
    device->SetSkinFile(kPages[i].file);
    device->SetKeyCount(counts[i][0]);
    device->SetLedCount(counts[i][1]);
    device->BindDeviceControls();
    EXPECT_EQ(device->GetSelectPanel(), device->FindChildOfClass("SelectPanel"));
    for (int n = 0; n < counts[i][0]; ++n) EXPECT_NE(device->GetKeyButton(n), nullptr) << "key " << n;
    for (int n = 0; n < counts[i][1]; ++n) {
      auto* light = dynamic_cast<CDeviceKeyButtonUI*>(device->GetLightButton(n));
      ASSERT_NE(light, nullptr) << "light " << n;
      // A bound light starts white at full brightness.
      EXPECT_EQ(light->GetLightColour(), 0xFFFFFFU);
      EXPECT_EQ(light->GetLightLevel(), 255);
      EXPECT_TRUE(light->IsLightOn());
    }
    // The function pages answer the device's page switch.
    device->SetFunctionPage(3);
    EXPECT_EQ(qobject_cast<CTabLayoutUI*>(device->FindControl("device_function_switch"))->GetCurSel(), 1);
    device->SetFunctionPage(2);
    EXPECT_EQ(qobject_cast<CTabLayoutUI*>(device->FindControl("device_function_switch"))->GetCurSel(), 0);
    EXPECT_EQ(qobject_cast<CTabLayoutUI*>(device->FindControl("device_key_function_switch"))->GetCurSel(), 1);
  }
}

// Renders the pages, the item and the power panel to RIRIR_DEVICE_PREVIEW_DIR
// (default /tmp/ririr_device_previews) for looking at them, and checks that
// each picture shows something.
int ColourCount(const QImage& image) {
  // Samples every second pixel in both directions, a quarter of the image, and counts distinct RGB
  // values as a cheap sign that the picture is not blank.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

TEST_F(DeviceControlsTest, PreviewsOfThePagesItemAndPowerPanelAreDrawn) {
  // The environment variable, when set, chooses where the PNGs go; mkpath creates the folder if it
  // is missing.
  const char* dirEnv = std::getenv("RIRIR_DEVICE_PREVIEW_DIR");
  const QString dir = dirEnv != nullptr ? QString::fromUtf8(dirEnv) : QStringLiteral("/tmp/ririr_device_previews");
  QDir().mkpath(dir);
  QFile sheet(QString::fromStdString(SkinFolder() + "style.qss"));
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  // The skin's style sheet is applied app-wide for the previews and cleared at the end, so other
  // tests do not draw with it.
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  const char* names[] = {"mousedevice", "keyboarddevice", "mousepaddevice", "hs6533device"};
  for (size_t i = 0; i < std::size(kPages); ++i) {
    CPaintManagerUI local;
    std::unique_ptr<CControlUI> top(CDialogBuilder::Create(kPages[i].file, nullptr, &local));
    ASSERT_NE(top, nullptr);
    top->setStyleSheet("ririr--CVantiroUSBDevice { background-color: #11151B; }");
    top->resize(1000, 500);
    auto* panel = qobject_cast<CContainerUI*>(qobject_cast<CContainerUI*>(top.get())->FindChildOfClass("SelectPanel"));
    int n = 0;
    for (int c = 0; c < panel->GetCount(); ++c) {
      auto* button = qobject_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(c));
      if (button == nullptr || !button->GetName().starts_with("light")) continue;
      // Each light's hue moves 23 degrees from the last and wraps at 360, so the third light gets
      // hue 46; the mask drops the alpha byte before SetLightState.
      const QColor colour = QColor::fromHsv((n++ * 23) % 360, 230, 255);
      button->SetLightState(colour.rgb() & 0xFFFFFFU, 230, true);
    }
    // Only pages with keys have key_2; it is drawn with its key-set mark and area selection to
    // show both.
    if (CControlUI* key = CPaintManagerUI::FindSubControlByName(panel, "key_2")) {
      qobject_cast<CDeviceKeyButtonUI*>(key)->SetKeySetImageHidden(false);
      qobject_cast<CDeviceKeyButtonUI*>(key)->SetAreaSelected(true);
    }
    const QImage image = top->grab().toImage();
    EXPECT_TRUE(image.save(dir + "/" + names[i] + ".png"));
    EXPECT_GT(ColourCount(image), 64) << names[i];
  }
  {
    CPaintManagerUI local;
    auto* bar = CDialogBuilder::CreateFromText(
        R"(<HorizontalLayout name="device_select_layout" bkcolor="#FF171C23" inset="8,4,8,4" childpadding="6"/>)",
        nullptr, &local);
    std::unique_ptr<CControlUI> keep(bar);
    int index = 0;
    // The four items are a mouse, a keyboard, a pad and an HD; the first is selected, the second
    // is synchronised, and all select options share the "device_bar" group.
    for (const auto& [model, variant] : std::vector<std::pair<int, int>>{{2, 0}, {1, 0}, {3, 0}, {7, 0}}) {
      CDeviceOptionUI* item = CDeviceOptionUI::Build(nullptr, &local);
      ASSERT_NE(item, nullptr);
      qobject_cast<CContainerUI*>(bar)->Add(item);
      item->SetKind(model, variant);
      item->SetNameText(index == 0 ? "mouse" : index == 1 ? "keyboard" : index == 2 ? "MousePad" : "HD");
      item->GetSelectOption()->SetGroup("device_bar");
      if (index == 0) item->GetSelectOption()->Selected(true, false);
      if (index == 1) item->SetSynchroSelected(true);
      ++index;
    }
    bar->resize(440, 100);
    const QImage image = bar->grab().toImage();
    EXPECT_TRUE(image.save(dir + "/device_option.png"));
    EXPECT_GT(ColourCount(image), 32);
  }
  {
    CPaintManagerUI local;
    std::unique_ptr<CMpDevicePowerUI> panel(CMpDevicePowerUI::Build(nullptr, &local));
    ASSERT_NE(panel, nullptr);
    panel->setStyleSheet("ririr--CMpDevicePowerUI { background-color: #11151B; }");
    panel->SetKind(2, 0);
    // 64% with charge 2 draws power.png with the progress at 100 − 64 = 36, and the receiver flag
    // shows the mouse's wireless logo.
    panel->ShowStatus(std::array<uint8_t, 6>{64, 2, 0, 1, 0, 0});
    panel->resize(260, 32);
    const QImage image = panel->grab().toImage();
    EXPECT_TRUE(image.save(dir + "/power_panel.png"));
    EXPECT_GT(ColourCount(image), 16);
  }
  // Clears the app-wide style sheet set above.
  qApp->setStyleSheet(QString());
}

}  // namespace
}  // namespace ririr
