// ririr-window-shots: pictures of the settings, about and message windows
// and of the skin frame as the program shows them, at 96 and 144 dpi,
// without a display.
//
//   ririr-window-shots OUTPUT_DIR [--language INDEX]
//
// Writes OUTPUT_DIR/settings-DPI.png, about-DPI.png, message-DPI.png and
// skin-DPI.png for DPI 96 and 144. The settings window lists a mouse, a keyboard, a mouse pad
// and the program, answered at once by a fixed set of answers (one newer
// version with its download address, one row without a server); the about
// window lists four products; the message box asks the question of
// "message_text_22"; the skin frame shows its pictures. Texts are in the language at INDEX of the program's
// "Language.config" (default 0). The skin is the program folder's. Nothing
// is written outside OUTPUT_DIR.
// Exit status 0 on success; otherwise 1 with a one-line reason on stderr
// (2 for a wrong command line).
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/device_tables.h"
#include "platform/folders.h"
#include "platform/qt/file_paths.h"
#include "platform/qt/thread_sanitizer_defaults.h"
#include "platform/qt/window_messages.h"
#include "ui/font_table.h"
#include "ui/language_manager.h"
#include "ui/message_box.h"
#include "ui/resource_manager.h"
#include "windows/about_wnd.h"
#include "windows/set_wnd.h"
#include "windows/skin_frame.h"
#include "windows/update_source.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

using namespace ririr;

[[noreturn]] void Fail(const std::string& reason, int code = 1) {
  std::fprintf(stderr, "ririr-window-shots: %s\n", reason.c_str());
  std::exit(code);
}

// Answers every row at once, as a service would for these products.
class ShowcaseSource : public IUpdateSource {
 public:
  bool Start(const std::vector<UpdateModelEntry>& rows, UpdateChanged /*changed*/) override {
    rows_ = rows;
    return true;
  }
  UpdateProgress Poll() override {
    UpdateProgress progress;
    progress.finished = true;
    for (const UpdateModelEntry& row : rows_) {
      UpdateRowInfo info;
      if (row.kind2 == "MS") {
        info = {"", "", "V0106", UpdateRowStatus::kNewer, "https://downloads.example.org/firmware/ms-v0106.zip"};
      } else if (row.kind2 == "T48") {
        info.status = UpdateRowStatus::kNoServer;
      } else {
        info.status = UpdateRowStatus::kSame;
        info.newestVersion = InstalledVersionText(row);
      }
      progress.rows.push_back(info);
    }
    return progress;
  }
  bool Stop(int /*boundMs*/) override { return true; }

 private:
  std::vector<UpdateModelEntry> rows_;
};

void Save(WindowImplBase& window, const std::string& file) {
  // Shown (off screen, away from the pointer) so that the style sheet applies.
  window.move(QCursor::pos() + QPoint(64, 64));
  window.ShowWindow(true, false);
  QApplication::processEvents();
  window.FlushWindowInit();
  QApplication::processEvents();
  const QPixmap picture = window.grab();
  QFile output;
  if (picture.isNull() || !OpenFile(file, QIODevice::WriteOnly | QIODevice::Truncate, output) ||
      !picture.save(&output, "PNG")) {
    Fail("cannot write " + file);
  }
  window.ShowWindow(false);
  std::printf("%s\n", file.c_str());
}

UpdateModelEntry Row(size_t index, int32_t version) {
  UpdateModelEntry row = UpdateModels().at(index);
  row.version = version;
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int language = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--language" && i + 1 < argc) {
      language = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
      out = arg;
    } else {
      Fail("usage: ririr-window-shots OUTPUT_DIR [--language INDEX]", 2);
    }
  }
  if (out.empty()) Fail("usage: ririr-window-shots OUTPUT_DIR [--language INDEX]", 2);
  if (out.back() != '/') out += '/';
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const std::string skin = ProgramFolder() + "skin/";
  if (!CResourceManager::Instance().UseSkin(skin)) Fail("no usable skin in " + skin);
  CFontTable fonts;
  fonts.SetUpForProgram();
  CLanguageManager languages(DefaultsFolder() + "Language.config");
  languages.Install();
  languages.SetLanguage(language);
  // The check date goes to a folder of its own, never to the user's.
  QTemporaryDir scratch;
  if (!scratch.isValid()) Fail("no temporary folder");
  CMessageTarget main;

  for (const int dpi : {96, 144}) {
    const std::string suffix = "-" + std::to_string(dpi) + ".png";
    {
      SetWndOptions options;
      options.mainWindow = main.Handle();
      options.languageIndex = language;
      options.updateRows = {Row(0, 0x0105), Row(1, 0x0104), Row(2, 0x0103), Row(3, 10)};
      options.updateSource = std::make_unique<ShowcaseSource>();
      options.openUrl = [](std::string_view) { return false; };
      options.checkDateFile = scratch.filePath(QString::fromUtf8(kUpdateDateFileName.data(), static_cast<qsizetype>(kUpdateDateFileName.size()))).toStdString();
      CSetWnd settings(std::move(options));
      if (!settings.Create(nullptr, "SetWnd", QSize(CSetWnd::kWidth, CSetWnd::kHeight), true)) {
        Fail("the settings window cannot be built");
      }
      settings.SetDPI(dpi);
      Save(settings, out + "settings" + suffix);
    }
    {
      CAboutWnd about(AboutWndOptions{UpdateModels().back().versionText,
                                      {{"ms_device_name_text", 0x0105},
                                       {"kb_device_name_text", 0x0104},
                                       {"hard_mp_device_name_text", 0x0103},
                                       {"hd_device_name_text", 0x0100}}});
      if (!about.Create(nullptr, "  ", QSize(CAboutWnd::kWidth, CAboutWnd::kHeight), true)) {
        Fail("the about window cannot be built");
      }
      about.SetDPI(dpi);
      Save(about, out + "about" + suffix);
    }
    {
      CMessageBoxWnd box;
      if (!box.Create(nullptr, "msgwnd", QSize(), true)) Fail("the message box cannot be built");
      box.SetDPI(dpi);
      box.SetMessage("message_text_22", true);
      box.ApplyButtonSet(kMessageButtonsConfirmCancel);
      Save(box, out + "message" + suffix);
    }
    {
      // The frame's choices would go to this observer and file only.
      CMessageBoxWnd owner;
      if (!owner.Create(nullptr, "owner", QSize(), true)) Fail("the skin frame's owner cannot be built");
      owner.SetDPI(dpi);
      SkinObserver observer;
      QPointer<CSkinFrame> frame =
          CSkinFrame::Open(owner, nullptr, SkinFrameOptions{scratch.filePath("main.ini").toStdString(), &observer});
      if (frame.isNull()) Fail("the skin frame cannot be built");
      Save(*frame, out + "skin" + suffix);
      delete frame.data();
    }
  }
  return 0;
}
