// The main window's device list: the run-time interface table, one list of
// device objects per kind, and what arrivals and removals of interfaces do to
// them: creating a device object with its selector item and power panel,
// opening and closing its command and input interfaces, switching a wireless
// product between cable and receiver, and keeping the selector ("device_select_layout"),
// the device pages ("device_switch"), the power panels ("device_power_switch")
// and "No_device_Link" consistent.
//
// Threads: everything here runs on the user-interface thread. The scan
// thread reaches it only through the window messages 0x0C12 / 0x0C13 that
// the window hands to HandleMessage (CWindowDiscoverySink sends them
// synchronously, so the scan thread waits while a row is handled). The
// run-time table is shared with the scanner under the table's own lock
// (CInterfaceTable); this class only reads it.
//
// Device objects, items and panels belong to the window's layouts; the
// manager keeps weak references. Devices are never destroyed while the
// program runs: an unplugged product's item is hidden and its object keeps
// its settings until the product returns.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device_objects/device_option.h"
#include "device/discovery_scanner.h"
#include "device_objects/power_panel.h"
#include "device_objects/usb_device.h"
#include "platform/qt/window_messages.h"
#include "ui/container.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"

namespace ririr {

// Messages from the scan thread to the main window: wParam = the row index.
inline constexpr uint32_t kWmDeviceArrived = 0x0C12;
inline constexpr uint32_t kWmDeviceRemoved = 0x0C13;

// The item timer that spaces the online checks after a switch to the
// receiver (the device's service timers are 1000-1007).
inline constexpr uint32_t kTimerLinkCheck = 1020;
inline constexpr int kLinkCheckAttempts = 26;
inline constexpr uint32_t kLinkCheckIntervalMs = 50;
// Timer 1001 after an attach or a return to cable mode; 1007 after a switch
// to the receiver.
inline constexpr uint32_t kFirstLoadDelayMs = 500;
inline constexpr uint32_t kReceiverPresenceDelayMs = 2000;

// Names of the main window's layouts and controls that the list drives.
inline constexpr const char* kDeviceSelectLayout = "device_select_layout";
inline constexpr const char* kDeviceSwitch = "device_switch";
inline constexpr const char* kDevicePowerSwitch = "device_power_switch";
inline constexpr const char* kNoDeviceLink = "No_device_Link";
inline constexpr const char* kSelectPrevious = "device_select_prev";
inline constexpr const char* kSelectNext = "device_select_next";

// What the main window does for the list.
class IDeviceManagerHost {
 public:
  virtual ~IDeviceManagerHost() = default;
  // After an interface arrived: refresh ("No_device_Link", bring the window
  // to the front).
  virtual void OnDeviceListRefresh() {}
  // Before the selected visible item is hidden: the window leaves the
  // current device (stops captures, saves what is pending).
  virtual void LeaveCurrentDevice() {}
  // Whether the lighting panels offer synchronised lighting (more than one
  // item visible).
  virtual void OfferLightSync(bool /*offered*/) {}
  // The identifier of the window's current profile, given to new devices.
  virtual std::string CurrentProfileName() { return {}; }
  // The selection changed (SyncSelection): item index, model code, variant.
  virtual void OnCurrentDeviceChanged(int /*index*/, int /*modelCode*/, int /*variant*/) {}
};

// The scanner's sink on the window side: arrivals and losses go to the
// window as the synchronous messages 0x0C12 / 0x0C13 (cut short by the
// scanner's stop event), the end of the first pass as the posted wake-up
// message (wParam 0, lParam 0). On the window's own thread the sends are
// direct calls, so the same sink serves single passes run there.
class CWindowDiscoverySink : public IDiscoverySink {
 public:
  CWindowDiscoverySink(MessageTargetHandle window, uint32_t wakeUpMessage, CEvent* stopEvent)
      : window_(std::move(window)), wakeUpMessage_(wakeUpMessage), stopEvent_(stopEvent) {}

  bool InterfaceArrived(int row) override;
  bool InterfaceLost(int row) override;
  bool FirstPassDone() override;

 private:
  bool Hand(uint32_t msg, int row);

  MessageTargetHandle window_;
  uint32_t wakeUpMessage_;
  CEvent* stopEvent_;
};

// Shows a device's status record (6 bytes) on its power panel; false when
// the device has no power panel or the panel shows nothing. The models'
// PollPowerStatus ends here.
bool ShowDevicePowerStatus(CVantiroUSBDevice& device, std::span<const uint8_t> record);

class CDeviceManager {
 public:
  // `paint` is the window's paint manager (its layouts hold the named
  // controls above); `builder` builds the controls of the skin files (the
  // window); `host` takes the window's hooks (may be null); `mainWindow` is
  // the window handle the devices send 0x0D03 to.
  CDeviceManager(CPaintManagerUI& paint, IDialogBuilderCallback* builder, IDeviceManagerHost* host,
                 MessageTargetHandle mainWindow);
  ~CDeviceManager();
  CDeviceManager(const CDeviceManager&) = delete;
  CDeviceManager& operator=(const CDeviceManager&) = delete;

  // The run-time interface table, shared with the scanner.
  const std::shared_ptr<CInterfaceTable>& Table() const { return table_; }

  // Start-up: finds the layouts and creates the mouse and keyboard objects
  // (their items hidden). False when the window lacks a layout.
  bool Initialize();

  // 0x0C12, 0x0C13 and 0x0D03; true when the message was one of them.
  bool HandleMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result);
  // "selectchanged" of "device_select" (SyncSelection) and
  // "synchro_device_select" (nothing further); true when handled.
  bool HandleNotify(const TNotifyUI& msg);

  // --- arrivals and removals (rows outside the table are ignored)
  void OnInterfaceArrived(int row);
  void OnInterfaceLost(int row);
  // Creates the device object, its item and its power panel for a command
  // row; nullptr when the kind is unknown or a skin file cannot be built.
  CVantiroUSBDevice* CreateDevice(int row, InterfaceRole role);
  void AttachCommand(int row);
  void DetachCommand(int row);
  // `row` is the cable row of a wireless product.
  void SwitchLink(int row);
  void AttachInput(int row, ModelId model);
  void DetachInput(int row, ModelId model);
  // 0x0D03: available (1) shows a hidden item, unavailable (0) hides it.
  void OnAvailability(int index, bool available);

  // --- selector
  void ShowItem(int index, bool visible, bool select);
  void HideItem(int index);
  void SelectPrevious();
  void SelectNext();
  void SyncSelection();
  // The first visible item's index (-1 when none) and the number of visible items.
  std::pair<int, int> FirstVisibleItem() const;
  // The device of the selected visible item, or nullptr.
  CVantiroUSBDevice* CurrentDevice() const;
  // Shows "No_device_Link" exactly while no item is visible, in place of the
  // device pages and power panels.
  void UpdateNoDeviceLink();
  // The selector's arrows are enabled while a visible item lies that way
  // from the selected one (or from `selected`).
  void UpdateSelectorArrows();
  void UpdateSelectorArrows(int selected);

  // --- lookup
  int ItemCount() const;
  CDeviceOptionUI* ItemAt(int index) const;
  int IndexOfItem(const CDeviceOptionUI* item) const;
  int IndexOfDevice(const CVantiroUSBDevice* device) const;
  // The device whose identity equals the row (vid, pid, mi, col, model,
  // role, usage page, usage), or nullptr.
  CVantiroUSBDevice* FindDevice(int identityRow) const;
  // Devices of a kind (any model code of the kind), in creation order.
  std::vector<CVantiroUSBDevice*> Devices(ModelId model) const;
  std::vector<CVantiroUSBDevice*> AllDevices() const;
  CMpDevicePowerUI* PowerPanelOf(const CVantiroUSBDevice* device) const;
  // The selection recorded by the last SyncSelection (-1 when none).
  int CurrentIndex() const { return currentIndex_; }

  // The spacing of the online checks after a switch to the receiver (50 ms).
  void SetLinkCheckInterval(uint32_t intervalMs) { linkCheckIntervalMs_ = intervalMs; }
  // Online checks not yet answered after a switch to the receiver (0 when none runs).
  int PendingLinkChecks(const CVantiroUSBDevice* device) const;

 private:
  struct Entry {
    QPointer<CVantiroUSBDevice> device;
    QPointer<CDeviceOptionUI> item;
    QPointer<CMpDevicePowerUI> panel;
    int linkChecksDone = 0;  // answered so far
    bool linkCheckRunning = false;
  };

  Entry* EntryOf(const CVantiroUSBDevice* device);
  const Entry* EntryOf(const CVantiroUSBDevice* device) const;
  // The identity row a row stands for (the cable command row for receiver
  // and input rows), or -1.
  int IdentityRowOf(int row) const;
  // The partner of `row` when it names `row` back and is connected with a path.
  bool PartnerInUse(int row) const;
  void OnItemTimer(CDeviceOptionUI* item, uint32_t id);
  void StartLinkChecks(Entry& entry);
  void LinkCheck(Entry& entry);
  void OnLinkCheckAnswer(Entry& entry, bool online);
  void FinishLinkChecks(Entry& entry);
  void StopLinkChecks(Entry& entry);
  void ShowPowerTab(const CDeviceOptionUI* item);
  void UpdateLightSyncOffer();
  void UpdateSynchroButtons();
  // The first visible item whose option is selected, skipping `except`.
  int SelectedItemIndex(int except = -1) const;
  // Records the current device (SyncSelection) as the item at `selected`.
  void RecordSelection(int selected);

  CPaintManagerUI& paint_;
  IDialogBuilderCallback* builder_;
  IDeviceManagerHost* host_;
  MessageTargetHandle mainWindow_;
  std::shared_ptr<CInterfaceTable> table_;
  QPointer<CContainerUI> selectLayout_;
  QPointer<CTabLayoutUI> deviceSwitch_;
  QPointer<CTabLayoutUI> powerSwitch_;
  QPointer<CControlUI> noDeviceLink_;
  // In creation order; the per-kind lists are views of it.
  std::vector<std::unique_ptr<Entry>> entries_;
  int currentIndex_ = -1;
  int currentModelCode_ = 0;
  int currentVariant_ = 0;
  uint32_t linkCheckIntervalMs_ = kLinkCheckIntervalMs;
};

}  // namespace ririr
