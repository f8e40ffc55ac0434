// The power-status panel of a device (class "MpDevicePower"), built from
// "XML\\CustomControlXML\\MpDevicePower.xml". Its layout holds
// "device_power_Layout" and in it "device_power_value" (the percentage),
// "device_wuxian_logo" (the wireless mark of the mouse), "device_Power_progress"
// (a progress showing the drained part, 100 - percentage),
// "device_power_status" (the charge-state image) and "device_phone_type"
// (the phone on the charging surface of a mouse pad).
//
// The status record (6 bytes): 0 battery level in percent; 1 charge state
// (0 full or on external power, 1 charging, 2 on battery); 3 set by the
// system: 1 through the receiver, 0 by cable; 5 mouse pad only: the phone on
// the charging surface (1 iphone, 2 samsung, 3 other, anything else none).
// Bytes 2 and 4 are not shown.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ui/container.h"

namespace ririr {

class IDialogBuilderCallback;

class CMpDevicePowerUI : public CHorizontalLayoutUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\MpDevicePower.xml";
  static constexpr int kMouseKind = 2;
  static constexpr int kMousePadKind = 3;
  static constexpr size_t kStatusSize = 6;

  explicit CMpDevicePowerUI(QWidget* parent = nullptr);

  // Builds the panel's layout; nullptr when it cannot be built or its top
  // element is not a "MpDevicePower".
  static CMpDevicePowerUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

  std::string GetClass() const override;  // "MpDevicePower"

  // The device kind (2 mouse, 3 mouse pad, ...) and variant; the phone mark
  // is shown for the mouse pad only.
  void SetKind(int kindModel, int variant);
  int GetKindModel() const { return kindModel_; }
  int GetVariant() const { return variant_; }

  // Shows or hides "device_power_Layout" (the device has power status).
  void ShowPowerLayout(bool show);

  // Shows a status record. Nothing is shown (false) unless the five controls
  // exist and the record has 6 bytes.
  bool ShowStatus(std::span<const uint8_t> record);

  // The image string of a charge state; "" for an unknown state.
  static std::string ChargeStateImage(uint8_t state, bool viaReceiver);
  // The tooltip key and image string of the phone byte.
  static std::string PhoneTypeKey(uint8_t phone);
  static std::string PhoneTypeImage(uint8_t phone);

 private:
  int kindModel_ = 0;
  int variant_ = 0;
};

}  // namespace ririr
