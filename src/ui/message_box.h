// The program's message box: a modal skinned window built from a layout
// (resource "XML_MSG" unless told otherwise) with the controls
// "MessageTitle", "MessageText", "confirm_btn", "cancel_btn" and, when the
// layout has one, "closebtn". "confirm_btn" closes it with 1; "cancel_btn",
// "closebtn" and any other way of closing give 0. Missing controls are
// skipped.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/window.h"

namespace ririr {

// Which buttons the box shows: kMessageButtonsConfirm only "confirm_btn",
// kMessageButtonsConfirmCancel both; any other value keeps the layout's own
// visibility.
inline constexpr int kMessageButtonsConfirm = 0;
inline constexpr int kMessageButtonsConfirmCancel = 1;

class CMessageBoxWnd : public WindowImplBase {
  Q_OBJECT

 public:
  explicit CMessageBoxWnd(std::string skinFile = "XML_MSG");

  std::string GetWindowClassName() const override { return "MsgWnd"; }
  std::string GetSkinFile() const override { return skinFile_; }
  void Notify(TNotifyUI& msg) override;

  // Empty text leaves the layout's text. With `isLanguageKey` the message is
  // a language key shown in the current language.
  void SetTitle(std::string_view title);
  void SetMessage(std::string_view text, bool isLanguageKey);
  void ApplyButtonSet(int buttonSet);

 protected:
  // Nobody addresses a message box by its title.
  bool ReceivesNamedMessages() const override { return false; }

 private:
  std::string skinFile_;
};

// Shows a message box modally over `parent` (may be null) and returns 1 when
// the user confirmed, 0 otherwise (also when the layout cannot be built).
// The box is drawn at `scale` dpi, normally its owner's; a scale the skin
// does not support gives 96. While a hook is set, the hook answers instead
// and no box is shown.
int ShowMessageBox(QWidget* parent, std::string_view title, std::string_view text, int scale, bool textIsLanguageKey,
                   int buttonSet, std::string_view skinFile = "XML_MSG");

// What a message box was asked to show.
struct MessageBoxRequest {
  std::string title;
  std::string text;
  bool textIsLanguageKey = false;
  int buttonSet = kMessageButtonsConfirm;
  int scale = 96;  // a supported scale
  QWidget* parent = nullptr;
  std::string skinFile = "XML_MSG";
};

// Shows the box of a request modally, whether or not a hook is set; 1 when
// the user confirmed, 0 otherwise. A hook that wants the real box shown
// (the scenario runner) calls this.
int ShowMessageBoxWindow(const MessageBoxRequest& request);

// Answers instead of the box while set (tests and the scenario runner): it
// gets the request and returns what the user would have pressed (1 confirm,
// anything else counts as 0). Pass an empty function to show real boxes
// again.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace ririr
