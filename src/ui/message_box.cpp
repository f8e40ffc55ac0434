/*
 * Shows the skinned message box, or hands the request to a hook when one is set. ShowMessageBox
 * turns an unsupported scale into 96, packs its arguments into a MessageBoxRequest, and then
 * either asks the hook (mapping its answer to 1 or 0) or calls ShowMessageBoxWindow. That function
 * builds the box from its layout, rescales it, fills in the title, message and buttons, centres it
 * and runs it modally. Notify turns clicks on the named buttons into the code passed to Close,
 * which becomes the result.
 */
#include "ui/message_box.h"

#include <utility>

#include "platform/debug_log.h"
#include "ui/control.h"
#include "ui/paint_manager.h"

namespace ririr {
namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; an empty function means no hook is set.
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

CMessageBoxWnd::CMessageBoxWnd(std::string skinFile) : skinFile_(std::move(skinFile)) {}

void CMessageBoxWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != notify::kClick || msg.pSender == nullptr) return;
  const std::string& name = msg.pSender->GetName();
  if (NameEquals(name, "confirm_btn")) Close(1);
  else if (NameEquals(name, "cancel_btn") || NameEquals(name, "closebtn")) Close(0);
}

void CMessageBoxWnd::SetTitle(std::string_view title) {
  if (title.empty()) return;
  if (CControlUI* label = FindControl("MessageTitle")) label->SetText(title);
}

void CMessageBoxWnd::SetMessage(std::string_view text, bool isLanguageKey) {
  if (text.empty()) return;
  if (CControlUI* label = FindControl("MessageText")) {
    // The flag is set before SetText, so the text is read as a language key or as plain text from
    // the start.
    label->SetResourceText(isLanguageKey);
    label->SetText(text);
  }
}

void CMessageBoxWnd::ApplyButtonSet(int buttonSet) {
  // Any other value returns before touching the buttons, which leaves the layout's own visibility.
  if (buttonSet != kMessageButtonsConfirm && buttonSet != kMessageButtonsConfirmCancel) return;
  if (CControlUI* confirm = FindControl("confirm_btn")) confirm->SetVisible(true);
  if (CControlUI* cancel = FindControl("cancel_btn")) cancel->SetVisible(buttonSet == kMessageButtonsConfirmCancel);
}

int ShowMessageBox(QWidget* parent, std::string_view title, std::string_view text, int scale, bool textIsLanguageKey,
                   int buttonSet, std::string_view skinFile) {
  if (!IsSupportedDpi(scale)) {
    DebugLog("MSG_WND DPI SET ERROR");
    scale = 96;
  }
  const MessageBoxRequest request{std::string(title), std::string(text), textIsLanguageKey, buttonSet, scale,
                                  parent,             std::string(skinFile)};
  // A hook answer of 1 gives 1; 0, 2, -1 or any other value gives 0.
  if (Hook()) return Hook()(request) == 1 ? 1 : 0;
  return ShowMessageBoxWindow(request);
}

int ShowMessageBoxWindow(const MessageBoxRequest& request) {
  CMessageBoxWnd box{request.skinFile};
  if (!box.Create(request.parent, "msgwnd", QSize(), true)) {
    DebugLog("message box: the layout cannot be built");
    return 0;
  }
  // Built at 96 dpi; the owner's scale resizes it before it is placed.
  if (request.scale != box.GetDPI()) box.SetDPI(request.scale);
  box.SetTitle(request.title);
  box.SetMessage(request.text, request.textIsLanguageKey);
  box.ApplyButtonSet(request.buttonSet);
  box.CenterWindow();
  // ShowModal gives the code passed to Close, which is 1 only from confirm_btn.
  return box.ShowModal() == 1 ? 1 : 0;
}

}  // namespace ririr
