/*
 * The profile panel control. It owns a CProfileList that SetFolders creates for the kind set at
 * that moment, shows the list's entries in the combo and the active entry's name in the name edit,
 * and forwards the main window's profile operations to the list. Operations that act on one
 * profile first make the combo's selected entry the list's active one through TakeComboSelection.
 * Most operations then rebuild the combo through ShowEntries, so that it matches what the list now
 * holds. Controls are looked up by name on every call, so a control missing from the skin makes an
 * operation return early instead of failing.
 */
#include "profile/panel/device_profile.h"

#include <array>

#include "ui/button.h"
#include "ui/combo.h"
#include "ui/control_factory.h"
#include "ui/list.h"
#include "ui/paint_manager.h"

namespace ririr {
namespace {

constexpr int kItemHeight = 30;

// kOptionTabs[i] is tab number i + 1 for SelectOptionTab; the array size is tied to
// kOptionTabCount, so listing more names than that does not compile.
constexpr std::array<const char*, CDeviceProfileUI::kOptionTabCount> kOptionTabs = {
    "deng_Op_tab",       "key_Op_tab",   "macro_Op_tab", "system_Op_tab", "cursor_Op_tab",
    "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};

}  // namespace

CDeviceProfileUI::CDeviceProfileUI(QWidget* parent) : CHorizontalLayoutUI(parent) {}

CDeviceProfileUI::~CDeviceProfileUI() = default;

std::string CDeviceProfileUI::GetClass() const { return "DeviceProfile"; }

CControlUI* CDeviceProfileUI::GetInterface(std::string_view name) {
  // Only "DeviceProfile" answers with the panel itself; every other name goes to the horizontal
  // layout.
  if (NameEquals(name, "DeviceProfile")) return this;
  return CHorizontalLayoutUI::GetInterface(name);
}

CControlUI* CDeviceProfileUI::Find(std::string_view name) const {
  return CPaintManagerUI::FindSubControlByName(const_cast<CDeviceProfileUI*>(this), name);
}

// qobject_cast yields nullptr when the control is missing or is not a combo, and every operation
// treats that as having no panel to work on.
CComboUI* CDeviceProfileUI::Combo() const { return qobject_cast<CComboUI*>(Find("device_profile_combo")); }

void CDeviceProfileUI::SetDeviceKind(int kind) { kind_ = kind; }

void CDeviceProfileUI::SetFolders(const std::string& dataFolder, const std::string& defaultProfilePath) {
  // Replaces any earlier list. The kind is passed in here, so SetDeviceKind must come first; a
  // later SetDeviceKind does not reach a list that already exists.
  list_ = std::make_unique<CProfileList>(kind_, dataFolder, defaultProfilePath);
}

ProfileListResult CDeviceProfileUI::InitProfileList() {
  if (Combo() == nullptr || !list_) return ProfileListResult::kNoActiveProfile;
  // The list's result is returned as it is, even a failure, but the combo is filled from the list
  // either way.
  const ProfileListResult result = list_->InitProfileList();
  ShowEntries();
  // The tabs a kind does not use; the others keep what the skin gives them.
  std::vector<const char*> hidden;
  std::vector<const char*> shown;
  switch (kind_) {
    case kProfileKindKeyboard:
    case kProfileKindKeyboardWireless:
      hidden = {"cursor_Op_tab"};
      break;
    case kProfileKindMousePad:
    // Kind 5 hides the same four tabs as the mouse pad.
    case 5:
      hidden = {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"};
      break;
    case 4:
      hidden = {"cursor_Op_tab", "macro_Op_tab", "key_Op_tab"};
      break;
    case kProfileKindHeadset:
      hidden = {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"};
      // The headset also makes three tabs visible, whatever visibility the skin gave them.
      shown = {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
      break;
    default:
      break;
  }
  // A tab the skin lacks is skipped, so a partial skin still gets the others hidden.
  for (const char* name : hidden) {
    if (CControlUI* tab = Find(name)) tab->SetVisible(false);
  }
  for (const char* name : shown) {
    if (CControlUI* tab = Find(name)) tab->SetVisible(true);
  }
  return result;
}

void CDeviceProfileUI::SelectOptionTab(int n) {
  std::array<COptionUI*, kOptionTabCount> tabs{};
  // All eight tabs are looked up before any changes, so a skin missing one tab leaves the
  // selection as it was.
  for (size_t i = 0; i < tabs.size(); ++i) {
    tabs[i] = qobject_cast<COptionUI*>(Find(kOptionTabs[i]));
    if (tabs[i] == nullptr) return;
  }
  // Tab numbers start at 1, so n = 3 selects index 2, "macro_Op_tab"; n = 0 or n = 9 matches no
  // index and clears all eight.
  for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->Selected(static_cast<int>(i) + 1 == n, false);
}

std::string CDeviceProfileUI::GetCurrentProfileId() const { return list_ ? list_->ActiveId() : std::string(); }

void CDeviceProfileUI::ShowEntries() {
  CComboUI* combo = Combo();
  if (combo == nullptr || !list_) return;
  combo->RemoveAll();
  for (const ProfileEntry& entry : list_->Entries()) {
    auto* item = new CListLabelElementUI;
    item->SetText(entry.name);
    item->SetUserData(entry.name);
    item->SetFixedHeight(kItemHeight);
    // A combo that refuses the item leaves it with the panel, which deletes it here; an accepted
    // item stays with the combo.
    if (!combo->Add(item)) delete item;
  }
  // When the active index is -1 or past the entries, the name edit is cleared instead of being
  // indexed out of range.
  const int active = list_->ActiveIndex();
  combo->SelectItem(active, false, false);
  const std::vector<ProfileEntry>& entries = list_->Entries();
  SetNameEditText(active >= 0 && static_cast<size_t>(active) < entries.size() ? entries[static_cast<size_t>(active)].name
                                                                              : std::string());
}

bool CDeviceProfileUI::TakeComboSelection() {
  const int selected = GetSelectedIndex();
  if (selected < 0 || !list_) return false;
  // Select is called only when the combo's entry differs from the active one; when Select fails,
  // the calling operation stops with kNoActiveProfile.
  if (selected != list_->ActiveIndex() && list_->Select(selected) != ProfileListResult::kOk) return false;
  return true;
}

ProfileListResult CDeviceProfileUI::SelectProfile(int index, bool notify) {
  CComboUI* combo = Combo();
  if (combo == nullptr || !list_) return ProfileListResult::kNoActiveProfile;
  const ProfileListResult result = list_->Select(index);
  if (result != ProfileListResult::kOk) {
    // A failed Select leaves the combo and the edit unchanged until this rebuild.
    ShowEntries();  // the list changed on disk: show what it holds
    return result;
  }
  // Reading Entries()[index] relies on Select having accepted index as an entry.
  combo->SelectItem(index, false, notify);
  SetNameEditText(list_->Entries()[static_cast<size_t>(index)].name);
  return result;
}

int CDeviceProfileUI::GetSelectedIndex() const {
  const CComboUI* combo = Combo();
  return combo != nullptr ? combo->GetCurSel() : -1;
}

std::string CDeviceProfileUI::GetNameEditText() const {
  const CControlUI* edit = Find("device_profile_name_edit");
  return edit != nullptr ? edit->GetText() : std::string();
}

void CDeviceProfileUI::SetNameEditText(const std::string& text) {
  if (CControlUI* edit = Find("device_profile_name_edit")) edit->SetText(text);
}

ProfileListResult CDeviceProfileUI::AddProfile() {
  if (Combo() == nullptr || !list_) return ProfileListResult::kNoActiveProfile;
  // Adding does not depend on the combo's selection, so TakeComboSelection is not called.
  const ProfileListResult result = list_->Add();
  ShowEntries();
  return result;
}

ProfileListResult CDeviceProfileUI::DeleteProfile() {
  if (Combo() == nullptr || !TakeComboSelection()) return ProfileListResult::kNoActiveProfile;
  const ProfileListResult result = list_->Delete();
  ShowEntries();
  return result;
}

ProfileListResult CDeviceProfileUI::CopyProfile() {
  if (Combo() == nullptr || !TakeComboSelection()) return ProfileListResult::kNoActiveProfile;
  const ProfileListResult result = list_->Copy();
  ShowEntries();
  return result;
}

ProfileListResult CDeviceProfileUI::RenameProfile(const std::string& name) {
  if (Combo() == nullptr || !TakeComboSelection()) return ProfileListResult::kNoActiveProfile;
  const ProfileListResult result = list_->Rename(name);
  ShowEntries();
  return result;
}

ProfileListResult CDeviceProfileUI::ResetProfile() {
  if (Combo() == nullptr || !TakeComboSelection()) return ProfileListResult::kNoActiveProfile;
  // The combo is not rebuilt after a reset, and not after an export either.
  return list_->Reset();
}

ProfileListResult CDeviceProfileUI::ImportProfile(const std::string& path) {
  if (Combo() == nullptr || !list_) return ProfileListResult::kNoActiveProfile;
  // An import adds to the list without selecting, so only the combo and the list are needed.
  const ProfileListResult result = list_->Import(path);
  ShowEntries();
  return result;
}

ProfileListResult CDeviceProfileUI::ExportProfile(const std::string& path) {
  if (Combo() == nullptr || !TakeComboSelection()) return ProfileListResult::kNoActiveProfile;
  return list_->Export(path);
}

void CDeviceProfileUI::ShowProfileMenu(bool visible) {
  if (CControlUI* menu = Find("profile_menu_layout")) menu->SetVisible(visible);
}

bool CDeviceProfileUI::IsProfileMenuShown() const {
  const CControlUI* menu = Find("profile_menu_layout");
  return menu != nullptr && menu->IsVisible();
}

void RegisterProfilePanelControls() {
  CControlFactory& factory = CControlFactory::Instance();
  // Both names share one creator, so a layout naming either class gets a new panel.
  const auto create = [] { return static_cast<CControlUI*>(new CDeviceProfileUI); };
  factory.Register("DeviceProfile", create);
  factory.Register("CDeviceProfileUI", create);
}

}  // namespace ririr
