// The profile panel (class "DeviceProfile", also "CDeviceProfileUI"), built
// from "XML\\CustomControlXML\\DeviceProfile.xml" and placed in each device
// page as "DeviceProfileItem": the device's profiles in a combo, the active
// profile's name, the buttons of the profile menu, and the function tabs of
// the page. The files behind it are CProfileList's; the panel shows the
// list and asks it. The main window handles the buttons' notifications and
// makes the device load a profile once it became the active one.
//
// Controls, looked up inside the panel: "device_profile_combo",
// "device_profile_name_edit", "profile_menu_layout" and the eight option
// tabs "deng_Op_tab" (1), "key_Op_tab" (2), "macro_Op_tab" (3),
// "system_Op_tab" (4), "cursor_Op_tab" (5), "6533_voice_Op_tab" (6),
// "magic_Op_tab" (7), "Virtual7.1_Op_tab" (8). Every operation does nothing
// (and answers kNoActiveProfile) without the combo.
#pragma once

#include <memory>
#include <string>

#include "profile/profile_list.h"
#include "ui/container.h"

namespace ririr {

class CComboUI;
class CPaintManagerUI;
class IDialogBuilderCallback;

class CDeviceProfileUI : public CHorizontalLayoutUI {
  Q_OBJECT

 public:
  static constexpr const char* kLayout = "XML\\CustomControlXML\\DeviceProfile.xml";
  static constexpr int kOptionTabCount = 8;

  explicit CDeviceProfileUI(QWidget* parent = nullptr);
  ~CDeviceProfileUI() override;

  std::string GetClass() const override;  // "DeviceProfile"
  CControlUI* GetInterface(std::string_view name) override;

  // --- set-up by the device
  void SetDeviceKind(int kind);
  int GetDeviceKind() const { return kind_; }
  // The data folder and the default profile file; a new list object.
  void SetFolders(const std::string& dataFolder, const std::string& defaultProfilePath);
  // Creates the list on first use, fills the combo, shows the stored active
  // profile, hides the tabs the kind does not use.
  ProfileListResult InitProfileList();
  // Selects tab n (1 … 8) and clears the others, without notifying; any
  // other n clears all. Nothing without all eight tabs.
  void SelectOptionTab(int n);
  std::string GetCurrentProfileId() const;

  // --- the main window's operations
  // Makes entry `index` the active one: the combo shows it (notifying only
  // when `notify`), the name edit shows its name, the list stores it.
  ProfileListResult SelectProfile(int index, bool notify);
  int GetSelectedIndex() const;
  std::string GetNameEditText() const;
  void SetNameEditText(const std::string& text);
  ProfileListResult AddProfile();
  ProfileListResult DeleteProfile();
  ProfileListResult CopyProfile();
  ProfileListResult RenameProfile(const std::string& name);
  ProfileListResult ResetProfile();
  ProfileListResult ImportProfile(const std::string& path);
  ProfileListResult ExportProfile(const std::string& path);
  void ShowProfileMenu(bool visible);
  bool IsProfileMenuShown() const;
  // The files behind the panel (nullptr before SetFolders).
  const CProfileList* List() const { return list_.get(); }

 private:
  CControlUI* Find(std::string_view name) const;
  CComboUI* Combo() const;
  // The combo's items made again from the list's entries; the active
  // profile's item selected (without notifying) and its name in the edit.
  void ShowEntries();
  // The combo's selected profile made the active one in the list first, so
  // that an operation acts on the profile the user sees selected.
  bool TakeComboSelection();

  int kind_ = 0;
  std::unique_ptr<CProfileList> list_;
};

// Registers the panel with the control factory under "DeviceProfile" and
// "CDeviceProfileUI".
void RegisterProfilePanelControls();

}  // namespace ririr
