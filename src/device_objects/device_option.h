// The item of a device in the device selector (class "DeviceOption"), built
// from "XML\\CustomControlXML\\DeviceOption.xml": a tile with the option
// "device_select" (the device's icon; selecting it shows the device's page),
// the small option "synchro_device_select" (the device joins synchronised
// lighting) and the name text "device_select_name".
//
// The item knows its device, the device's picture (redrawn after light
// frames), whether the device is available (shown), and the index of the
// device's power panel. It hosts the device's service timers: when one
// fires, the item hands the id to its timer handler when one is set, else to
// its device (HandleServiceTimer), else it sends the "timer" notification.
//
// Icons by kind (files under "common/device_ico/", KIND_device_STATE.png):
//   model code 1 "kb", 2 "ms", 3 with variant 0 "hard_mp", 3 with variant 1
//   "soft_mp" (3 with another variant keeps the icons), 4 and 7 "hd", 5 "hub",
//   anything else "unknow" (also the icons of a new item).
// "device_select" shows the normal icon (also as its hot image) and the
// selected icon, and the kind's name (text key KIND"_device_name_text") as its
// tooltip; while "synchro_device_select" is selected it shows the two synchro
// icons instead.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "device_objects/usb_device.h"
#include "ui/container.h"

namespace ririr {

class COptionUI;
class CLabelUI;
class IDialogBuilderCallback;

class CDeviceOptionUI : public CVerticalLayoutUI, public IDeviceItem, public INotifyUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\DeviceOption.xml";
  static constexpr const char* kIconFolder = "common/device_ico/";

  explicit CDeviceOptionUI(QWidget* parent = nullptr);
  ~CDeviceOptionUI() override;

  // Builds the item's layout; nullptr when it cannot be built or its top
  // element is not a "DeviceOption".
  static CDeviceOptionUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager);
  // The kind of a model code and variant ("kb", "ms", ...), or "" when the
  // icons stay as they are (model code 3 with a variant other than 0 and 1).
  static std::string KindOf(int modelCode, int variant);

  std::string GetClass() const override;  // "DeviceOption"
  void SetManager(CPaintManagerUI* manager) override;
  // Children arriving from the layout get the item's icons at once.
  bool AddAt(CControlUI* control, int index) override;
  void ReloadText() override;

  // --- kind and icons
  // Stores both codes and, unless the pair keeps the icons, chooses the
  // kind's four icons and tooltip. Returns false when the icons stayed.
  bool SetKind(int modelCode, int variant);
  int GetModelCode() const { return modelCode_; }
  int GetVariant() const { return variant_; }
  const std::string& GetKind() const { return kind_; }
  const std::string& GetNormalImage() const { return normalImage_; }
  const std::string& GetSelectedImage() const { return selectedImage_; }
  const std::string& GetSynchroNormalImage() const { return synchroNormalImage_; }
  const std::string& GetSynchroSelectedImage() const { return synchroSelectedImage_; }
  // Shows the plain or the synchro icons on "device_select", as the state of
  // "synchro_device_select" says (done on its user changes by the item itself).
  void UpdateIcons();
  // Selects or clears "synchro_device_select" and updates the icons.
  void SetSynchroSelected(bool selected, bool sendNotify = false);
  bool IsSynchroSelected() const;

  // --- children
  COptionUI* GetSelectOption() const;
  COptionUI* GetSynchroOption() const;
  CLabelUI* GetNameLabel() const;
  // Text of "device_select_name".
  void SetNameText(std::string_view text);

  // --- device, picture, availability, power panel
  void SetDevice(CVantiroUSBDevice* device) { device_ = device; }
  CVantiroUSBDevice* GetDevice() const { return device_.data(); }
  void SetPreview(CControlUI* preview) { preview_ = preview; }
  CControlUI* GetPreview() const { return preview_.data(); }
  // The item's availability flag; the item is shown exactly while it is set.
  void SetItemVisible(bool visible);
  int GetPowerTabIndex() const { return powerTabIndex_; }
  void SetPowerTabIndex(int index) { powerTabIndex_ = index; }
  const std::string& GetPowerTabName() const { return powerTabName_; }
  void SetPowerTabName(std::string_view name) { powerTabName_ = std::string(name); }

  // --- IDeviceItem
  bool IsItemVisible() const override { return itemVisible_; }
  // "device_select" is selected.
  bool IsItemSelected() const override;
  void ArmTimer(uint32_t id, uint32_t elapseMs) override { SetTimer(id, elapseMs); }
  void KillTimer(uint32_t id) override { CControlUI::KillTimer(id); }
  void RedrawPreview() override;

  // --- timers
  using TimerHandler = std::function<void(uint32_t id)>;
  // Takes the item's timers instead of the device (an empty one gives them back).
  void SetTimerHandler(TimerHandler handler) { timerHandler_ = std::move(handler); }
  void OnTimer(uint32_t id) override;

  // User changes of "synchro_device_select" (the item listens to its window).
  void Notify(TNotifyUI& msg) override;

 private:
  void ApplyToolTip();

  int modelCode_ = 0;
  int variant_ = 0;
  std::string kind_;
  QPointer<CVantiroUSBDevice> device_;
  QPointer<CControlUI> preview_;
  bool itemVisible_ = true;
  int powerTabIndex_ = -1;
  std::string powerTabName_ = "device_power_switch";
  std::string synchroSelectedImage_;
  std::string synchroNormalImage_;
  std::string selectedImage_;
  std::string normalImage_;
  TimerHandler timerHandler_;
  CPaintManagerUI* listeningTo_ = nullptr;
};

}  // namespace ririr
