// Text input controls, each a native Qt editor filling the control:
//  - "Edit": one line (QLineEdit, object name "ririr_edit_field");
//  - "RichEdit": plain multi-line text (QTextEdit, object name
//    "ririr_richedit_field").
// The editors have no frame or background of their own: the control paints
// its background, image and border; the application style sheet can still
// style them by object name or by the "class" property, which carries the
// control's style class.
// Notifications, sender = the control, parameters 0:
//  "textchanged"  the user changed the text (typing, pasting, deleting); never
//                 for SetText;
//  "return"       Enter in an edit; in a rich edit only when "wantreturn" is
//                 false (otherwise Enter starts a new line);
//  "setfocus"/"killfocus" the editor gained / lost the keyboard focus.
#pragma once

#include <string>

#include "ui/label.h"

class QLineEdit;
class QTextEdit;

namespace ririr {

class CEditUI : public CLabelUI {
  Q_OBJECT

 public:
  explicit CEditUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  // The text as it stands in the editor (read as is, also when "numberonly"
  // was bypassed by SetText).
  std::string GetText() const override;
  // SetText replaces the editor's text without notification.

  void SetMaxChar(int maxChar);
  int GetMaxChar() const;
  // Only the digits 0-9 can be typed; SetText is not filtered.
  void SetNumberOnly(bool numberOnly);
  bool IsNumberOnly() const { return numberOnly_; }
  void SetPasswordMode(bool password);
  bool IsPasswordMode() const;
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  // Selects characters [start, end); end -1 means up to the end. SetSel(0, -1)
  // selects everything, SetSel(-1, -1) puts the caret at the end.
  void SetSel(int start, int end);
  void SetSelAll() { SetSel(0, -1); }
  void SetCaretToEnd() { SetSel(-1, -1); }
  int GetCaretPos() const;
  // The hint shown while the edit is empty.
  void SetTipValue(std::string_view tip);

  void SetFocus() override;
  void SetAttribute(std::string_view name, std::string_view value) override;

  // The embedded editor (tests drive user input through it).
  QLineEdit* Editor() const { return editor_; }

 protected:
  void OnTextChanged() override;
  void PaintText(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyLook();
  QLineEdit* editor_;
  bool numberOnly_ = false;
  bool fromEditor_ = false;
};

class CRichEditUI : public CLabelUI {
  Q_OBJECT

 public:
  explicit CRichEditUI(QWidget* parent = nullptr);

  std::string GetClass() const override;
  CControlUI* GetInterface(std::string_view name) override;

  std::string GetText() const override;
  void Clear() { SetText(""); }
  // The hint shown while the edit is empty (a translated text).
  void SetTipValue(std::string_view tip);
  std::string GetTipValue() const;
  // True: Enter inserts a new line; false: Enter sends "return" instead.
  void SetWantReturn(bool wantReturn) { wantReturn_ = wantReturn; }
  bool IsWantReturn() const { return wantReturn_; }
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  // At most this many characters (0 = no limit); longer user input is cut.
  void SetMaxChar(int maxChar) { maxChar_ = maxChar; }
  int GetMaxChar() const { return maxChar_; }
  void SetCaretToEnd();

  void SetFocus() override;
  void SetAttribute(std::string_view name, std::string_view value) override;

  QTextEdit* Editor() const { return editor_; }

 protected:
  void OnTextChanged() override;
  void PaintText(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnEditorChanged();
  void ApplyLook();
  QTextEdit* editor_;
  bool wantReturn_ = true;
  int maxChar_ = 0;
  bool programmatic_ = false;
  bool fromEditor_ = false;
};

}  // namespace ririr
