/*
 * Implements the selector item: it builds the item from its layout file, chooses the four icon
 * files and the tooltip from the model code and variant, keeps "device_select" showing the plain
 * or the synchro icons to match "synchro_device_select", and routes the item's timers. The item
 * registers itself as a notifier of the paint manager it is given (SetManager) and undoes that in
 * the destructor, so Notify sees the synchro option's changes. Children are looked up by name on
 * every call rather than cached. Until the layout's children exist, the icon and tooltip setters
 * do nothing, so AddAt and Build apply them again.
 */
#include "device_objects/device_option.h"

#include "ui/button.h"
#include "ui/dialog_builder.h"
#include "ui/label.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

constexpr const char* kSelectName = "device_select";
constexpr const char* kSynchroName = "synchro_device_select";
constexpr const char* kNameLabel = "device_select_name";

// For example, kind "kb" and state "normal" give "common/device_ico/kb_device_normal.png".
std::string IconFile(const std::string& kind, const char* state) {
  return std::string(CDeviceOptionUI::kIconFolder) + kind + "_device_" + state + ".png";
}

}  // namespace

// The children do not exist yet, so only the file names are stored here; AddAt and Build put them
// on "device_select" later.
CDeviceOptionUI::CDeviceOptionUI(QWidget* parent) : CVerticalLayoutUI(parent) {
  // A new item shows the icons of an unknown device.
  kind_ = "unknow";
  normalImage_ = IconFile(kind_, "normal");
  selectedImage_ = IconFile(kind_, "selected");
  synchroNormalImage_ = IconFile(kind_, "synchro_normal");
  synchroSelectedImage_ = IconFile(kind_, "synchro_selected");
}

// Undoes the registration that SetManager made with the manager the item last listened to.
CDeviceOptionUI::~CDeviceOptionUI() {
  if (listeningTo_ != nullptr) listeningTo_->RemoveNotifier(this);
}

// A built control that is not a "DeviceOption" is deleted here, so the caller gets either a ready
// item or nullptr and never a stray control. The icons and tooltip are applied once the layout's
// children exist.
CDeviceOptionUI* CDeviceOptionUI::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager) {
  CControlUI* built = CDialogBuilder::Create(kLayout, callback, manager);
  auto* item = qobject_cast<CDeviceOptionUI*>(built);
  if (item == nullptr) {
    delete built;
    return nullptr;
  }
  item->UpdateIcons();
  item->ApplyToolTip();
  return item;
}

// An empty result comes only from model code 3 with a variant other than 0 or 1; SetKind reads
// that as "keep the icons". For example, (7, any variant) gives "hd", (3, 2) gives "", and (9, 0)
// gives "unknow".
std::string CDeviceOptionUI::KindOf(int modelCode, int variant) {
  switch (modelCode) {
    case 1: return "kb";
    case 2: return "ms";
    case 3:
      if (variant == 0) return "hard_mp";
      if (variant == 1) return "soft_mp";
      return {};
    case 4:
    case 7: return "hd";
    case 5: return "hub";
    default: return "unknow";
  }
}

std::string CDeviceOptionUI::GetClass() const { return "DeviceOption"; }

// Registration changes only when the manager changes, so calling this again with the same manager
// does not add a second registration; a null manager just unregisters.
void CDeviceOptionUI::SetManager(CPaintManagerUI* manager) {
  CVerticalLayoutUI::SetManager(manager);
  if (manager == listeningTo_) return;
  if (listeningTo_ != nullptr) listeningTo_->RemoveNotifier(this);
  listeningTo_ = manager;
  if (listeningTo_ != nullptr) listeningTo_->AddNotifier(this);
}

bool CDeviceOptionUI::AddAt(CControlUI* control, int index) {
  if (!CVerticalLayoutUI::AddAt(control, index)) return false;
  UpdateIcons();
  return true;
}

void CDeviceOptionUI::ReloadText() {
  CVerticalLayoutUI::ReloadText();
  ApplyToolTip();
}

// Both codes are stored even when the kind comes back empty, so GetModelCode reports the new code
// while the old icons and tooltip stay.
bool CDeviceOptionUI::SetKind(int modelCode, int variant) {
  modelCode_ = modelCode;
  variant_ = variant;
  const std::string kind = KindOf(modelCode, variant);
  if (kind.empty()) return false;
  kind_ = kind;
  normalImage_ = IconFile(kind_, "normal");
  selectedImage_ = IconFile(kind_, "selected");
  synchroNormalImage_ = IconFile(kind_, "synchro_normal");
  synchroSelectedImage_ = IconFile(kind_, "synchro_selected");
  UpdateIcons();
  ApplyToolTip();
  return true;
}

void CDeviceOptionUI::ApplyToolTip() {
  COptionUI* select = GetSelectOption();
  if (select == nullptr) return;
  // For example, kind "ms" looks up "ms_device_name_text".
  const std::string key = kind_ + "_device_name_text";
  // A name text control of the window wins over the language key.
  CControlUI* nameText = GetManager() != nullptr ? GetManager()->FindControl(key) : nullptr;
  select->SetToolTip(nameText != nullptr ? nameText->GetText() : CResourceManager::Instance().Text(key));
}

// The hot images equal the normal and selected ones, so hovering does not change how the tile
// looks.
void CDeviceOptionUI::UpdateIcons() {
  COptionUI* select = GetSelectOption();
  if (select == nullptr) return;
  const bool synchro = IsSynchroSelected();
  const std::string& normal = synchro ? synchroNormalImage_ : normalImage_;
  const std::string& selected = synchro ? synchroSelectedImage_ : selectedImage_;
  select->SetNormalImage(normal);
  select->SetHotImage(normal);
  select->SetSelectedImage(selected);
  select->SetSelectedHotImage(selected);
}

// The icons are updated here whether or not sendNotify lets a notification reach Notify.
void CDeviceOptionUI::SetSynchroSelected(bool selected, bool sendNotify) {
  if (COptionUI* synchro = GetSynchroOption()) synchro->Selected(selected, sendNotify);
  UpdateIcons();
}

bool CDeviceOptionUI::IsSynchroSelected() const {
  const COptionUI* synchro = GetSynchroOption();
  return synchro != nullptr && synchro->IsSelected();
}

COptionUI* CDeviceOptionUI::GetSelectOption() const {
  return qobject_cast<COptionUI*>(CPaintManagerUI::FindSubControlByName(const_cast<CDeviceOptionUI*>(this), kSelectName));
}

COptionUI* CDeviceOptionUI::GetSynchroOption() const {
  return qobject_cast<COptionUI*>(
      CPaintManagerUI::FindSubControlByName(const_cast<CDeviceOptionUI*>(this), kSynchroName));
}

CLabelUI* CDeviceOptionUI::GetNameLabel() const {
  return qobject_cast<CLabelUI*>(CPaintManagerUI::FindSubControlByName(const_cast<CDeviceOptionUI*>(this), kNameLabel));
}

void CDeviceOptionUI::SetNameText(std::string_view text) {
  if (CLabelUI* label = GetNameLabel()) label->SetText(text);
}

// Keeps the availability flag that IsItemVisible reports in step with the control's own
// visibility.
void CDeviceOptionUI::SetItemVisible(bool visible) {
  itemVisible_ = visible;
  SetVisible(visible);
}

bool CDeviceOptionUI::IsItemSelected() const {
  const COptionUI* select = GetSelectOption();
  return select != nullptr && select->IsSelected();
}

void CDeviceOptionUI::RedrawPreview() {
  if (CControlUI* preview = preview_.data()) preview->Invalidate();
}

// A set handler takes every timer id, including the device's service timers; only with no handler
// and no device does the id reach the base class.
void CDeviceOptionUI::OnTimer(uint32_t id) {
  if (timerHandler_) {
    timerHandler_(id);
  } else if (CVantiroUSBDevice* device = device_.data()) {
    device->HandleServiceTimer(id);
  } else {
    CVerticalLayoutUI::OnTimer(id);
  }
}

// The item listens to the whole window, so the sender comparison drops the synchro options of
// other items and every other control.
void CDeviceOptionUI::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.sType != notify::kSelectChanged) return;
  if (msg.pSender == GetSynchroOption()) UpdateIcons();
}

}  // namespace ririr
