// The skin frame: a small pop-up under the caption's "skinbtn" that offers
// backgrounds for the main window — pictures ("skin_image_btn" buttons, each
// naming its picture in its user data, or its bkimage when it has none),
// colours ("skin_color_btn" buttons, each showing its colour as bkcolor), a
// picture of the user's own ("skin_Custom") and the default ("skin_reset").
// The choice goes to the receivers of the observer as a SkinChangedParam and
// is kept in "main.ini" (platform/skin_choice.h) so that it returns at the
// next start.
//
// The frame is a frameless pop-up that stays above its owner. It closes when
// the user clicks outside it, presses Escape, or it loses the focus, and it
// deletes itself once closed; nobody keeps a pointer to it but a QPointer.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <string>

#include "platform/skin_choice.h"
#include "ui/window.h"

namespace ririr {

// A picture of the user's own is refused when its file is larger than this,
// or when it is wider or taller than kSkinImageSideLimit pixels.
inline constexpr size_t kSkinImageFileLimit = 16 * 1024 * 1024;
inline constexpr int kSkinImageSideLimit = 8192;

enum class SkinImageCheck {
  kOk,
  kMissing,        // no file at the path
  kNotRegular,     // a folder, FIFO, device node or socket
  kUnreadable,     // cannot be opened or read
  kTooLarge,       // more than kSkinImageFileLimit bytes
  kTooManyPixels,  // wider or taller than kSkinImageSideLimit
  kNotAnImage,     // does not decode as a picture
};

// Whether the file at `path` can be the background: a regular readable file
// of at most kSkinImageFileLimit bytes whose header gives a size of at most
// kSkinImageSideLimit on each side and which then decodes as a picture.
SkinImageCheck CheckSkinImageFile(const std::string& path);
const char* Describe(SkinImageCheck check);

struct SkinFrameOptions {
  // Where the choice is kept; empty: SkinChoiceFile().
  std::string choiceFile;
  // Where the choice goes; null: the process-wide SkinObserver.
  SkinObserver* observer = nullptr;
};

class CSkinFrame : public WindowImplBase {
  Q_OBJECT

 public:
  // Opens a frame for `owner` whose top-right corner meets the bottom-right
  // corner of `button` (a control of the owner; null: the owner's top-right
  // corner), at the owner's scale. Returns the frame, or nullptr when the
  // layout cannot be built.
  static CSkinFrame* Open(WindowImplBase& owner, const CControlUI* button, SkinFrameOptions options = {});

  // The frame's top-left corner for a button rectangle in screen pixels.
  static QPoint PlaceUnder(const QRect& buttonOnScreen, QSize frameSize);

  // The frame deletes itself once closed; its owner deletes it when it goes first.
  ~CSkinFrame() override = default;

  std::string GetWindowClassName() const override { return "UISkinFrame"; }
  std::string GetSkinFile() const override { return "skin.xml"; }
  void Notify(TNotifyUI& msg) override;

  // The page "skin_tab" shows (0 pictures, 1 colours); -1 without it.
  int CurrentPage() const;

 protected:
  bool ReceivesNamedMessages() const override { return false; }
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  explicit CSkinFrame(SkinFrameOptions options);

  void ShowPage(int index);
  void Choose(const SkinChangedParam& param);
  // Hides the frame, then asks for the user's picture over `owner`.
  void ChooseCustomImage();

  SkinFrameOptions options_;
  bool closing_ = false;
  bool hasBeenActive_ = false;
};

// Asks for a picture of the user's own with the file dialog over `parent`;
// a picture that passes CheckSkinImageFile is broadcast and kept, any other
// is refused with the message box ("message_skin_image_unusable") and
// changes nothing; a cancelled dialog changes nothing. True when a picture
// was taken.
bool ChooseCustomSkinImage(QWidget* parent, const SkinFrameOptions& options);

}  // namespace ririr
