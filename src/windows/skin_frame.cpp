/*
 * Runs a popup frame that offers skin choices: pictures, colours, a reset to the default and a
 * custom picture file. Each choice is broadcast to a SkinObserver (the one in the options, or the
 * shared instance) and recorded in the choice file. A custom file is opened only after
 * CheckSkinImageFile has accepted it. Open creates the frame, places it under its button and shows
 * it. The frame closes on Escape, on losing activation or focus, and when the application goes
 * inactive. Its closeEvent schedules its deletion exactly once, so the frame owns itself.
 */
#include "windows/skin_frame.h"

#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPointer>
#include <utility>

#include "platform/debug_log.h"
#include "platform/file_reader.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

// Decoding a picture of the largest accepted size (8192 x 8192, four bytes a
// pixel) needs 256 MiB; Qt's own default limit is just at that size.
constexpr int kDecodeLimitMiB = 260;

// The observer given in the options, or the shared instance when none is given.
SkinObserver& ObserverOf(const SkinFrameOptions& options) {
  return options.observer != nullptr ? *options.observer : SkinObserver::Instance();
}

std::string ChoiceFileOf(const SkinFrameOptions& options) {
  return options.choiceFile.empty() ? SkinChoiceFile() : options.choiceFile;
}

// The background a picture button offers: its user data, or the file of its
// bkimage.
std::string ImageOf(const CControlUI& button) {
  // User data takes precedence over the file named in the background image.
  if (!button.GetUserData().empty()) return button.GetUserData();
  return ParseImageSpec(button.GetBkImage()).file;
}

}  // namespace

SkinImageCheck CheckSkinImageFile(const std::string& path) {
  std::string bytes;
  // The file is read whole up to kSkinImageFileLimit bytes; each read failure maps to its own
  // check result.
  switch (ReadRegularFile(path, kSkinImageFileLimit, bytes)) {
    case FileReadResult::kOk:
      break;
    case FileReadResult::kMissing:
      return SkinImageCheck::kMissing;
    case FileReadResult::kNotRegular:
      return SkinImageCheck::kNotRegular;
    case FileReadResult::kUnreadable:
      return SkinImageCheck::kUnreadable;
    case FileReadResult::kTooLarge:
      return SkinImageCheck::kTooLarge;
  }
  // No copy is made; bytes must outlive data, the buffer and the reader, which are all locals of
  // this function.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return SkinImageCheck::kNotAnImage;
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeLimitMiB);
  // The header first: a size too large is refused before anything is decoded.
  const QSize size = reader.size();
  // A header giving no size, or a zero size, counts as not an image.
  if (!size.isValid() || size.isEmpty()) return SkinImageCheck::kNotAnImage;
  // Example: a picture 9000 pixels wide is refused here whenever the side limit is smaller than
  // that, before any pixel is decoded.
  if (size.width() > kSkinImageSideLimit || size.height() > kSkinImageSideLimit) {
    return SkinImageCheck::kTooManyPixels;
  }
  // Only a full decode proves the data is a picture.
  const QImage image = reader.read();
  if (image.isNull()) return SkinImageCheck::kNotAnImage;
  return SkinImageCheck::kOk;
}

// Texts for the log. The final "?" covers values outside the enumerators.
const char* Describe(SkinImageCheck check) {
  switch (check) {
    case SkinImageCheck::kOk:
      return "ok";
    case SkinImageCheck::kMissing:
      return "missing";
    case SkinImageCheck::kNotRegular:
      return "not a regular file";
    case SkinImageCheck::kUnreadable:
      return "unreadable";
    case SkinImageCheck::kTooLarge:
      return "too large";
    case SkinImageCheck::kTooManyPixels:
      return "too many pixels";
    case SkinImageCheck::kNotAnImage:
      return "not an image";
  }
  return "?";
}

// Returns true only after a chosen file passed the check, was broadcast and was recorded;
// cancelling or a refused file changes nothing.
bool ChooseCustomSkinImage(QWidget* parent, const SkinFrameOptions& options) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kOpen;
  request.title = CResourceManager::Instance().Text("skin_frame_custom_title");
  request.filter = "(*.png) | *.png |(*.*)|*.*||";
  request.defaultExtension = "png";
  request.initialName = "*.png";
  const std::string path = OpenFileDialog(parent, request);
  if (path.empty()) return false;  // cancelled: nothing changes
  const SkinImageCheck check = CheckSkinImageFile(path);
  if (check != SkinImageCheck::kOk) {
    DebugLogF("skin frame: %s refused (%s)", path.c_str(), Describe(check));
    // The message box takes the owner's DPI when the parent is a WindowImplBase, and 96 otherwise.
    const auto* owner = qobject_cast<const WindowImplBase*>(parent);
    ShowMessageBox(parent, "", "message_skin_image_unusable", owner != nullptr ? owner->GetDPI() : 96, true,
                   kMessageButtonsConfirm);
    return false;
  }
  // The first field false, with a path, marks a picture choice; colours pass true with the colour
  // value.
  ObserverOf(options).Broadcast(SkinChangedParam{false, 0, path});
  // Kept with its full path, so the picture returns at the next start.
  if (!RecordSkinImage(ChoiceFileOf(options), path)) DebugLog("skin frame: main.ini cannot be written");
  return true;
}

CSkinFrame::CSkinFrame(SkinFrameOptions options) : options_(std::move(options)) {}

// Aligns the frame's right edge with the button's and puts its top at the button's bottom.
// Example: a button at (500, 40) sized 30x20 and a 200x150 frame give (330, 60).
QPoint CSkinFrame::PlaceUnder(const QRect& buttonOnScreen, QSize frameSize) {
  return QPoint(buttonOnScreen.x() + buttonOnScreen.width() - frameSize.width(),
                buttonOnScreen.y() + buttonOnScreen.height());
}

CSkinFrame* CSkinFrame::Open(WindowImplBase& owner, const CControlUI* button, SkinFrameOptions options) {
  // On a build failure the frame is deleted and null is returned; otherwise it deletes itself when
  // closed.
  auto* frame = new CSkinFrame(std::move(options));
  if (!frame->Create(&owner, "skinframe", QSize(), true)) {
    DebugLog("skin frame: skin.xml cannot be built");
    delete frame;
    return nullptr;
  }
  frame->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                        Qt::WindowStaysOnTopHint);
  // The DPI is set before the size is read for placement below.
  frame->SetDPI(owner.GetDPI());
  // Without a button, the anchor is the owner's top edge with zero height, so the frame sits at
  // the owner's top right.
  const QRect anchor = button != nullptr
                           ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size())
                           : QRect(owner.mapToGlobal(QPoint(0, 0)), QSize(owner.width(), 0));
  frame->move(PlaceUnder(anchor, frame->size()));
  // Another program taking the focus closes the frame as well.
  QPointer<CSkinFrame> self(frame);
  // The frame is the connection's context, so the connection ends with it; the QPointer also
  // guards a frame that is already gone.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, frame, [self](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && self) self->close();
  });
  frame->ShowWindow(true, false);
  frame->FlushWindowInit();
  return frame;
}

// Returns -1 when the layout has no "skin_tab".
int CSkinFrame::CurrentPage() const {
  auto* tabs = FindControlAs<CTabLayoutUI>("skin_tab");
  return tabs != nullptr ? tabs->GetCurSel() : -1;
}

void CSkinFrame::ShowPage(int index) {
  if (auto* tabs = FindControlAs<CTabLayoutUI>("skin_tab")) tabs->SelectItem(index);
}

void CSkinFrame::Choose(const SkinChangedParam& param) { ObserverOf(options_).Broadcast(param); }

void CSkinFrame::Notify(TNotifyUI& msg) {
  // Only clicks are handled here, and those are not passed on to the base Notify.
  if (msg.sType != notify::kClick || msg.pSender == nullptr) {
    WindowImplBase::Notify(msg);
    return;
  }
  const CControlUI& sender = *msg.pSender;
  const std::string& name = sender.GetName();
  if (NameEquals(name, "skin_image_btn")) {
    const std::string image = ImageOf(sender);
    // A picture button offering no image does nothing.
    if (image.empty()) return;
    Choose(SkinChangedParam{false, 0, image});
    if (!RecordSkinImage(ChoiceFileOf(options_), image)) DebugLog("skin frame: main.ini cannot be written");
  } else if (NameEquals(name, "skin_color_btn")) {
    const uint32_t color = sender.GetBkColor();
    Choose(SkinChangedParam{true, color, ""});
    // Kept as well, so the colour returns at the next start.
    if (!RecordSkinColor(ChoiceFileOf(options_), color)) DebugLog("skin frame: main.ini cannot be written");
  } else if (NameEquals(name, "skin_color")) {
    // "skin_color" shows page 1 and "skin_image" shows page 0.
    ShowPage(1);
  } else if (NameEquals(name, "skin_image")) {
    ShowPage(0);
  } else if (NameEquals(name, "skin_reset")) {
    // The default skin is broadcast and recorded as the choice.
    Choose(DefaultSkin());
    if (!RecordDefaultSkin(ChoiceFileOf(options_))) DebugLog("skin frame: main.ini cannot be written");
  } else if (NameEquals(name, "skin_Custom")) {
    ChooseCustomImage();
  }
}

void CSkinFrame::ChooseCustomImage() {
  // The dialog takes the focus, which closes the frame: it closes first and
  // the dialog belongs to the frame's owner. Nothing of the frame is used
  // after this point but copies.
  QWidget* owner = parentWidget();
  // The options are copied before close(), which schedules the frame's deletion.
  const SkinFrameOptions options = options_;
  close();
  ChooseCustomSkinImage(owner, options);
}

void CSkinFrame::keyPressEvent(QKeyEvent* event) {
  // Escape closes the frame and is not passed on.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close();
    return;
  }
  WindowImplBase::keyPressEvent(event);
}

void CSkinFrame::changeEvent(QEvent* event) {
  WindowImplBase::changeEvent(event);
  // Closes on losing activation only after the frame has been active once. This check runs before
  // the flag is set, so the first activation change cannot close it.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && hasBeenActive_) close();
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) hasBeenActive_ = true;
}

void CSkinFrame::focusOutEvent(QFocusEvent* event) {
  WindowImplBase::focusOutEvent(event);
  // Focus lost because another window became active closes the frame.
  if (event->reason() == Qt::ActiveWindowFocusReason) close();
}

void CSkinFrame::closeEvent(QCloseEvent* event) {
  WindowImplBase::closeEvent(event);
  // A refused close keeps the frame. closing_ ensures that the several paths leading here schedule
  // the deletion only once.
  if (!event->isAccepted() || closing_) return;
  closing_ = true;
  deleteLater();
}

}  // namespace ririr
