// The main window's background: the skin frame under the caption's
// "skinbtn", the background of "root" as the frame's choice says, and the
// choice kept in "main.ini" applied again at start.
#include "app/main_window.h"

#include "platform/debug_log.h"
#include "ui/resource_manager.h"
#include "windows/skin_frame.h"

namespace ririr {
namespace {

bool IsOwnFile(const std::string& image) { return !image.empty() && image.front() == '/'; }

}  // namespace

void CMainWnd::InitSkin() {
  SkinObserver::Instance().AddReceiver(this);
  std::optional<SkinChangedParam> kept = ReadSkinChoice(SkinChoiceFile());
  if (!kept) return;  // nothing kept: the layout's own background
  if (!kept->bColor) {
    const std::string path = CResourceManager::Instance().SkinPath(kept->bgimage);
    const SkinImageCheck check = CheckSkinImageFile(path);
    if (check != SkinImageCheck::kOk) {
      // The kept choice stays in the file; this start shows the default.
      DebugLogF("main window: kept background %s unusable (%s)", kept->bgimage.c_str(), Describe(check));
      kept = DefaultSkin();
    }
  }
  Receive(*kept);
}

void CMainWnd::OpenSkinFrame() {
  if (skinFrame_ || shutDown_) return;
  skinFrame_ = CSkinFrame::Open(*this, FindControl("skinbtn"));
}

int CMainWnd::Receive(SkinChangedParam param) {
  CControlUI* root = FindControl("root");
  if (root == nullptr) return 1;
  // A picture of the user's own is read again when chosen again (it may
  // have changed on disk); the skin's own pictures stay cached.
  const std::string previous = ParseImageSpec(root->GetBkImage()).file;
  if (IsOwnFile(previous)) CResourceManager::Instance().ForgetImage(previous);
  if (param.bColor) {
    root->SetBkColor(param.bkcolor);
    root->SetBkImage("");
  } else {
    if (IsOwnFile(param.bgimage)) CResourceManager::Instance().ForgetImage(param.bgimage);
    root->SetBkColor(0);
    root->SetBkImage(param.bgimage);
  }
  root->update();
  return 1;
}

}  // namespace ririr
