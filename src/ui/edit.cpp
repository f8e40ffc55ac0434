#include "ui/edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextEdit>

namespace ririr {
namespace {

// Text colour, font and style class of the control carried over to its
// editor. A colour given to the control (alpha not 0) is set as the editor's
// own style sheet, so that it wins over the application's sheet; without one
// the application's sheet (or the palette) decides, also for the disabled look.
void SyncEditorLook(QWidget* editor, const QFont& font, uint32_t textArgb, const std::string& styleClass) {
  QString sheet;
  if ((textArgb >> 24) != 0) {
    sheet = QString("color: rgba(%1, %2, %3, %4);")
                .arg((textArgb >> 16) & 0xFF)
                .arg((textArgb >> 8) & 0xFF)
                .arg(textArgb & 0xFF)
                .arg(textArgb >> 24);
  }
  if (editor->styleSheet() != sheet) editor->setStyleSheet(sheet);
  QPalette palette = editor->palette();
  bool changed = false;
  if ((textArgb >> 24) != 0 && palette.color(QPalette::Text) != ColourOf(textArgb)) {
    palette.setColor(QPalette::Text, ColourOf(textArgb));
    changed = true;
  }
  if (palette.color(QPalette::Base) != QColor(Qt::transparent)) {
    palette.setColor(QPalette::Base, Qt::transparent);
    changed = true;
  }
  if (changed) editor->setPalette(palette);
  if (editor->font() != font) editor->setFont(font);
  const QString cls = ToQString(styleClass);
  if (editor->property("class").toString() != cls) {
    editor->setProperty("class", cls);
    editor->style()->unpolish(editor);
    editor->style()->polish(editor);
  }
}

// The colour the control asks for in its current state (0 = none: the
// style sheet's).
uint32_t EditorTextColour(const CControlUI& control) {
  return control.IsEnabled() ? control.GetTextColor() : control.GetDisabledTextColor();
}

}  // namespace

// ---------------------------------------------------------------- edit

CEditUI::CEditUI(QWidget* parent) : CLabelUI(parent), editor_(new QLineEdit(this)) {
  editor_->setObjectName("ririr_edit_field");
  editor_->setFrame(false);
  editor_->setMaxLength(255);
  editor_->installEventFilter(this);
  setFocusProxy(editor_);
  setFocusPolicy(Qt::StrongFocus);
  connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Keep the stored text in step without writing it back into the editor.
    fromEditor_ = true;
    CControlUI::SetText(ToStdString(text));
    fromEditor_ = false;
    SendNotify(notify::kTextChanged);
  });
  connect(editor_, &QLineEdit::returnPressed, this, [this] { SendNotify(notify::kReturn); });
  ApplyLook();
}

std::string CEditUI::GetClass() const { return "Edit"; }

CControlUI* CEditUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "Edit")) return this;
  return CLabelUI::GetInterface(name);
}

std::string CEditUI::GetText() const { return ToStdString(editor_->text()); }

void CEditUI::OnTextChanged() {
  if (fromEditor_) return;
  // setText emits textChanged but not textEdited: no notification.
  editor_->setText(ToQString(DisplayText()));
}

void CEditUI::SetMaxChar(int maxChar) { editor_->setMaxLength(maxChar > 0 ? maxChar : 32767); }
int CEditUI::GetMaxChar() const { return editor_->maxLength(); }

void CEditUI::SetNumberOnly(bool numberOnly) {
  numberOnly_ = numberOnly;
  if (numberOnly) {
    // One pattern for all edits: it is compiled once, not once per edit.
    static const QRegularExpression digits("[0-9]*");
    editor_->setValidator(new QRegularExpressionValidator(digits, editor_));
  } else {
    const QValidator* old = editor_->validator();
    editor_->setValidator(nullptr);
    delete old;
  }
}

void CEditUI::SetPasswordMode(bool password) {
  editor_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}
bool CEditUI::IsPasswordMode() const { return editor_->echoMode() == QLineEdit::Password; }
void CEditUI::SetReadOnly(bool readOnly) { editor_->setReadOnly(readOnly); }
bool CEditUI::IsReadOnly() const { return editor_->isReadOnly(); }

void CEditUI::SetSel(int start, int end) {
  const int length = static_cast<int>(editor_->text().size());
  if (start < 0 || start > length) start = length;
  if (end < 0 || end > length) end = length;
  if (start == end) {
    editor_->deselect();
    editor_->setCursorPosition(start);
  } else {
    editor_->setSelection(start, end - start);
  }
}

int CEditUI::GetCaretPos() const { return editor_->cursorPosition(); }

void CEditUI::SetTipValue(std::string_view tip) { editor_->setPlaceholderText(ToQString(tip)); }

void CEditUI::SetFocus() { editor_->setFocus(Qt::OtherFocusReason); }

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "maxchar")) SetMaxChar(ParseInt(value));
  else if (NameEquals(name, "numberonly")) SetNumberOnly(ParseBool(value));
  else if (NameEquals(name, "password")) SetPasswordMode(ParseBool(value));
  else if (NameEquals(name, "readonly")) SetReadOnly(ParseBool(value));
  else if (NameEquals(name, "tipvalue")) SetTipValue(value);
  else CLabelUI::SetAttribute(name, value);
  ApplyLook();
}

void CEditUI::ApplyLook() {
  SyncEditorLook(editor_, ControlFont(), EditorTextColour(*this), GetStyleClass());
  // Only what changed is set: the editor repaints on every setAlignment, and
  // this runs while the control paints, so an unconditional set would paint
  // the control again and again.
  const Qt::Alignment alignment((GetTextAlign() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  if (editor_->alignment() != alignment) editor_->setAlignment(alignment);
  const QRect geometry = TextRect();
  if (editor_->geometry() != geometry) editor_->setGeometry(geometry);
}

void CEditUI::PaintText(QPainter&) {
  // The editor shows the text; colours and font set since the last paint
  // are carried over here.
  ApplyLook();
}

void CEditUI::resizeEvent(QResizeEvent* event) {
  CLabelUI::resizeEvent(event);
  editor_->setGeometry(TextRect());
}

void CEditUI::changeEvent(QEvent* event) {
  CLabelUI::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) ApplyLook();
}

bool CEditUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::FocusIn) SendNotify(notify::kSetFocus);
    else if (event->type() == QEvent::FocusOut) SendNotify(notify::kKillFocus);
  }
  return CLabelUI::eventFilter(watched, event);
}

// ---------------------------------------------------------------- rich edit

CRichEditUI::CRichEditUI(QWidget* parent) : CLabelUI(parent), editor_(new QTextEdit(this)) {
  editor_->setObjectName("ririr_richedit_field");
  editor_->setAcceptRichText(false);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->installEventFilter(this);
  setFocusProxy(editor_);
  setFocusPolicy(Qt::StrongFocus);
  connect(editor_, &QTextEdit::textChanged, this, [this] { OnEditorChanged(); });
  ApplyLook();
}

std::string CRichEditUI::GetClass() const { return "RichEdit"; }

CControlUI* CRichEditUI::GetInterface(std::string_view name) {
  if (NameEquals(name, "RichEdit")) return this;
  return CLabelUI::GetInterface(name);
}

std::string CRichEditUI::GetText() const { return ToStdString(editor_->toPlainText()); }

void CRichEditUI::OnTextChanged() {
  if (fromEditor_) return;
  programmatic_ = true;
  editor_->setPlainText(ToQString(DisplayText()));
  programmatic_ = false;
}

void CRichEditUI::OnEditorChanged() {
  // QTextEdit reports programmatic changes as well; only the user's count.
  if (programmatic_) return;
  if (maxChar_ > 0 && editor_->toPlainText().size() > maxChar_) {
    programmatic_ = true;
    QTextCursor cursor = editor_->textCursor();
    const int caret = cursor.position();
    editor_->setPlainText(editor_->toPlainText().left(maxChar_));
    cursor = editor_->textCursor();
    cursor.setPosition(std::min(caret, maxChar_));
    editor_->setTextCursor(cursor);
    programmatic_ = false;
  }
  // QTextEdit can report one edit more than once (a new paragraph does);
  // only a text that differs from the last one counts.
  const std::string text = ToStdString(editor_->toPlainText());
  if (text == GetRawText()) return;
  fromEditor_ = true;
  CControlUI::SetText(text);
  fromEditor_ = false;
  SendNotify(notify::kTextChanged);
}

void CRichEditUI::SetTipValue(std::string_view tip) { editor_->setPlaceholderText(ToQString(tip)); }
std::string CRichEditUI::GetTipValue() const { return ToStdString(editor_->placeholderText()); }
void CRichEditUI::SetReadOnly(bool readOnly) { editor_->setReadOnly(readOnly); }
bool CRichEditUI::IsReadOnly() const { return editor_->isReadOnly(); }

void CRichEditUI::SetCaretToEnd() {
  QTextCursor cursor = editor_->textCursor();
  cursor.movePosition(QTextCursor::End);
  editor_->setTextCursor(cursor);
}

void CRichEditUI::SetFocus() { editor_->setFocus(Qt::OtherFocusReason); }

void CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
  if (NameEquals(name, "tipvalue")) SetTipValue(value);
  else if (NameEquals(name, "wantreturn")) SetWantReturn(ParseBool(value));
  else if (NameEquals(name, "readonly")) SetReadOnly(ParseBool(value));
  else if (NameEquals(name, "maxchar")) SetMaxChar(ParseInt(value));
  else CLabelUI::SetAttribute(name, value);
  ApplyLook();
}

void CRichEditUI::ApplyLook() {
  SyncEditorLook(editor_, ControlFont(), EditorTextColour(*this), GetStyleClass());
  editor_->setGeometry(TextRect());
}

void CRichEditUI::PaintText(QPainter&) { ApplyLook(); }

void CRichEditUI::resizeEvent(QResizeEvent* event) {
  CLabelUI::resizeEvent(event);
  editor_->setGeometry(TextRect());
}

void CRichEditUI::changeEvent(QEvent* event) {
  CLabelUI::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) ApplyLook();
}

bool CRichEditUI::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    switch (event->type()) {
      case QEvent::FocusIn:
        SendNotify(notify::kSetFocus);
        break;
      case QEvent::FocusOut:
        SendNotify(notify::kKillFocus);
        break;
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!wantReturn_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
          SendNotify(notify::kReturn);
          return true;  // no new line
        }
        break;
      }
      default:
        break;
    }
  }
  return CLabelUI::eventFilter(watched, event);
}

}  // namespace ririr
