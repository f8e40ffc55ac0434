/*
 * Shows a device's battery state in a horizontal layout built from its layout file. Build creates
 * the layout and keeps it only when its top control is this class. SetKind records the device
 * kind, and the kind decides which controls ShowStatus touches. ShowStatus reads a 6-byte status
 * record and sets the percentage text, the drained-part progress and the charge image for every
 * kind. It sets the wireless mark only for the mouse, and the phone tooltip and image only for the
 * mouse pad. The static helpers map the record's bytes to image strings and text keys.
 */
#include "device_objects/power_panel.h"

#include <cstdio>

#include "ui/button.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"
#include "ui/slider.h"

namespace ririr {
namespace {

// The state image of a control: a button's normal image, else its background.
void SetStatusImage(CControlUI* control, const std::string& image) {
  // Buttons get their normal image; any other control gets a background image instead.
  if (auto* button = qobject_cast<CButtonUI*>(control)) {
    button->SetNormalImage(image);
  } else {
    control->SetBkImage(image);
  }
}

}  // namespace

CMpDevicePowerUI::CMpDevicePowerUI(QWidget* parent) : CHorizontalLayoutUI(parent) {}

CMpDevicePowerUI* CMpDevicePowerUI::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* built = CDialogBuilder::Create(kLayout, callback, manager);
  auto* panel = qobject_cast<CMpDevicePowerUI*>(built);
  // A built control of another class is deleted, so a failed build leaves nothing behind and
  // returns nullptr.
  if (panel == nullptr) delete built;
  return panel;
}

std::string CMpDevicePowerUI::GetClass() const { return "MpDevicePower"; }

void CMpDevicePowerUI::SetKind(int kindModel, int variant) {
  kindModel_ = kindModel;
  variant_ = variant;
  if (CControlUI* phone = CPaintManagerUI::FindSubControlByName(this, "device_phone_type")) {
    // The phone mark is visible only for the mouse-pad kind (3).
    phone->SetVisible(kindModel_ == kMousePadKind);
  }
}

void CMpDevicePowerUI::ShowPowerLayout(bool show) {
  if (CControlUI* layout = CPaintManagerUI::FindSubControlByName(this, "device_power_Layout")) {
    layout->SetVisible(show);
  }
}

std::string CMpDevicePowerUI::ChargeStateImage(uint8_t state, bool viaReceiver) {
  switch (state) {
    case 0: return "file='power/powered.png'";
    // Only the charging state has two images, chosen by whether the device is connected through
    // the receiver.
    case 1: return viaReceiver ? "file='power/wuxian_powering.png'" : "file='power/powering.png'";
    case 2: return "file='power/power.png'";
    // Unknown states give "", but ShowStatus only calls this for states 0..2.
    default: return {};
  }
}

std::string CMpDevicePowerUI::PhoneTypeKey(uint8_t phone) {
  switch (phone) {
    case 1: return "Phone_type_iphone";
    case 2: return "Phone_type_samsung";
    case 3: return "Phone_type_other";
    // Every value other than 1..3, including 0, maps to no device.
    default: return "Phone_type_no_device";
  }
}

std::string CMpDevicePowerUI::PhoneTypeImage(uint8_t phone) {
  return "file='power/" + PhoneTypeKey(phone) + ".png'";
}

bool CMpDevicePowerUI::ShowStatus(std::span<const uint8_t> record) {
  CControlUI* value = CPaintManagerUI::FindSubControlByName(this, "device_power_value");
  CControlUI* wireless = CPaintManagerUI::FindSubControlByName(this, "device_wuxian_logo");
  auto* progress = qobject_cast<CProgressUI*>(CPaintManagerUI::FindSubControlByName(this, "device_Power_progress"));
  CControlUI* status = CPaintManagerUI::FindSubControlByName(this, "device_power_status");
  CControlUI* phone = CPaintManagerUI::FindSubControlByName(this, "device_phone_type");
  // Every control and the record length are checked before anything changes, so a failure shows
  // nothing partial.
  if (value == nullptr || wireless == nullptr || progress == nullptr || status == nullptr || phone == nullptr ||
      record.size() < kStatusSize) {
    return false;
  }
  const int percent = record[0];
  const uint8_t charge = record[1];
  const bool viaReceiver = record[3] != 0;

  char text[16];
  // A level of 73 gives "73%"; 16 bytes hold any byte value with its sign.
  std::snprintf(text, sizeof text, "%d%s", percent, "%");
  value->SetText(text);
  // The progress shows the drained part: 73% sets it to 27.
  progress->SetValue(100 - percent);
  // Only the mouse kind touches the wireless mark; other kinds leave it as it was.
  if (kindModel_ == kMouseKind) wireless->SetVisible(viaReceiver);

  // Charge states above 2 leave the progress visibility and the status image as they were.
  if (charge <= 2) {
    // The progress is hidden only while the device charges through the receiver.
    progress->SetVisible(!(charge == 1 && viaReceiver));
    SetStatusImage(status, ChargeStateImage(charge, viaReceiver));
  }
  if (kindModel_ == kMousePadKind) {
    // Byte 5 is read only for the mouse pad, and it sets both the translated tooltip and the
    // image.
    phone->SetToolTip(CResourceManager::Instance().Text(PhoneTypeKey(record[5])));
    SetStatusImage(phone, PhoneTypeImage(record[5]));
  }
  return true;
}

}  // namespace ririr
