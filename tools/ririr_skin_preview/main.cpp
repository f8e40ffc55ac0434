// ririr-skin-preview: renders a layout of the skin folder to a PNG file, the
// way a window of the program shows it, without a display.
//
//   ririr-skin-preview RESOURCE_ID OUT.png [options]
//
// RESOURCE_ID is an id of the skin's "res.xml" (for example XML_GALLERY) or a
// layout file under the skin folder; menu layouts (rows of "MenuElement")
// and the device pages (XML\DeviceXml\*.xml, with the program's custom
// controls and the panels it builds from XML\CustomControlXML) render too.
// Options:
//   --scale DPI        window scale: 48, 72, 96 (default), 120, 144, 168, 192
//   --skin DIR         the skin folder (default: the program's "skin" folder)
//   --size WxH         window size in 96-dpi units (default: <Window size>)
//   --language FILE    shows language keys in the language of FILE, a language
//                      file of the skin folder (lan_en.xml, lan_cn.xml)
//   --hover NAME       shows the control as under the mouse (repeatable)
//   --press NAME       shows the control with the left button held on it (repeatable)
//   --focus NAME       gives the control the keyboard focus
//   --select NAME=N    selects item N of a list or combo, or page N of a tab layout;
//                      turns an option or check box on (N=1) or off (N=0)
//                      (repeatable; no notification)
//   --open NAME        opens the drop-down of a combo (drawn into the picture)
//   --strict           fails when the layout, its images or the style sheet
//                      reported a problem (unknown class, missing image, ...)
//   --check-not-blank  fails when the picture has fewer than 32 colours
// The application runs on the offscreen platform unless QT_QPA_PLATFORM is set.
// Exit status 0 on success; otherwise 1 with a one-line reason on stderr
// (2 for a wrong command line).
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/controls_register.h"
#include "controls/panel_layouts.h"
#include "platform/debug_log.h"
#include "platform/folders.h"
#include "platform/qt/file_paths.h"
#include "ui/button.h"
#include "ui/combo.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/font_table.h"
#include "ui/language_manager.h"
#include "ui/list.h"
#include "ui/popup_menu.h"
#include "ui/resource_manager.h"
#include "ui/window.h"
#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

using ririr::CControlUI;

constexpr int kMinColours = 32;

struct Options {
  std::string layout;
  std::string output;
  int dpi = 96;
  std::string skin;
  std::string language;
  QSize size;
  std::vector<std::string> hover;
  std::vector<std::string> press;
  std::string focus;
  std::string open;
  std::vector<std::pair<std::string, int>> select;
  bool strict = false;
  bool checkNotBlank = false;
};

[[noreturn]] void Fail(const std::string& reason, int code = 1) {
  std::fprintf(stderr, "ririr-skin-preview: %s\n", reason.c_str());
  std::exit(code);
}

void Usage() {
  Fail("usage: ririr-skin-preview RESOURCE_ID OUT.png [--scale DPI] [--skin DIR] [--size WxH] [--language FILE] "
       "[--hover NAME] [--press NAME] [--focus NAME] [--select NAME=N] [--open NAME] [--strict] "
       "[--check-not-blank]",
       2);
}

bool ParseNumber(const std::string& text, int& out) {
  if (text.empty() || text.size() > 6) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  out = std::stoi(text);
  return true;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value", 2);
      return argv[++i];
    };
    if (arg == "--scale") {
      if (!ParseNumber(value(), options.dpi)) Fail("--scale takes a number of dots per inch", 2);
    } else if (arg == "--skin") {
      options.skin = value();
    } else if (arg == "--size") {
      const std::string text = value();
      const size_t x = text.find('x');
      int w = 0;
      int h = 0;
      if (x == std::string::npos || !ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h) ||
          w == 0 || h == 0) {
        Fail("--size takes WIDTHxHEIGHT, for example 1000x640", 2);
      }
      options.size = QSize(w, h);
    } else if (arg == "--language") {
      options.language = value();
    } else if (arg == "--hover") {
      options.hover.push_back(value());
    } else if (arg == "--press") {
      options.press.push_back(value());
    } else if (arg == "--focus") {
      options.focus = value();
    } else if (arg == "--open") {
      options.open = value();
    } else if (arg == "--select") {
      const std::string text = value();
      const size_t eq = text.rfind('=');
      int index = 0;
      if (eq == std::string::npos || eq == 0 || !ParseNumber(text.substr(eq + 1), index)) {
        Fail("--select takes NAME=INDEX", 2);
      }
      options.select.emplace_back(text.substr(0, eq), index);
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--check-not-blank") {
      options.checkNotBlank = true;
    } else if (arg == "-h" || arg == "--help") {
      Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      Fail("unknown option " + arg, 2);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) Usage();
  options.layout = positional[0];
  options.output = positional[1];
  return options;
}

// Problems reported while the layout is built and painted.
std::vector<std::string>& Problems() {
  static std::vector<std::string> problems;
  return problems;
}

void CollectQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  // Remarks about the environment of a headless run do not count; everything
  // else (style sheet parse errors in particular) does.
  if (message.contains("QFont::") || message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR") ||
      message.contains("This plugin does not support")) {
    return;
  }
  Problems().push_back("Qt: " + message.toStdString());
  std::fprintf(stderr, "Qt: %s\n", message.toLocal8Bit().constData());
}

// The device page classes: each is a horizontal layout in the program.
constexpr const char* kDevicePageClasses[] = {"VantiroMouseDevice", "VantiroKeyboardDevice",
                                              "VantiroMousePadDevice", "VantiroHS6533Device"};

// The layout in a window of its own.
class PreviewWindow : public ririr::WindowImplBase {
 public:
  explicit PreviewWindow(std::string layout) : layout_(std::move(layout)) {}
  std::string GetWindowClassName() const override { return "RiririSkinPreview"; }
  std::string GetSkinFile() const override { return layout_; }
  // Menu layouts preview as well: their rows are built by the menu window.
  // Device pages too: the page itself is a horizontal layout, and a panel is
  // built from its layout file as the main window does; a panel whose file
  // is not there is left out, as the program leaves it out.
  CControlUI* CreateControl(std::string_view className) override {
    if (ririr::NameEquals(className, "MenuElement")) return new ririr::CMenuElementUI;
    for (const char* page : kDevicePageClasses) {
      if (ririr::NameEquals(className, page)) return new ririr::CHorizontalLayoutUI;
    }
    if (const std::optional<std::string_view> file = ririr::PanelLayoutFile(className)) {
      if (!ririr::PathExists(ririr::CResourceManager::Instance().ResolveLayout(*file))) {
        std::fprintf(stderr, "note: %.*s is left out (%.*s is not there)\n", static_cast<int>(className.size()),
                     className.data(), static_cast<int>(file->size()), file->data());
        return new ririr::CControlUI;
      }
      return ririr::CDialogBuilder::Create(*file, this, &PaintManager());
    }
    return nullptr;
  }

 private:
  std::string layout_;
};

CControlUI* Require(PreviewWindow& window, const std::string& name) {
  CControlUI* control = window.FindControl(name);
  if (control == nullptr) Fail("no control named \"" + name + "\" in the layout");
  return control;
}

void SelectIn(CControlUI* control, const std::string& name, int index) {
  bool done = false;
  if (auto* list = qobject_cast<ririr::CListUI*>(control)) {
    done = list->SelectItem(index, false, false);
  } else if (auto* combo = qobject_cast<ririr::CComboUI*>(control)) {
    done = combo->SelectItem(index, false, false);
  } else if (auto* tab = qobject_cast<ririr::CTabLayoutUI*>(control)) {
    done = tab->SelectItem(index);
  } else if (auto* option = qobject_cast<ririr::COptionUI*>(control)) {
    if (index > 1) Fail("\"" + name + "\" is an option: --select " + name + "=1 turns it on, =0 off");
    option->Selected(index == 1, false);
    done = true;
  } else {
    Fail("\"" + name + "\" is not a list, combo, tab layout, option or check box");
  }
  if (!done) Fail("\"" + name + "\" has no item " + std::to_string(index));
}

void ShowHover(CControlUI* control) {
  control->setAttribute(Qt::WA_UnderMouse, true);
  const QPointF centre(control->width() / 2.0, control->height() / 2.0);
  QEnterEvent enter(centre, control->mapTo(control->window(), centre), control->mapToGlobal(centre));
  QCoreApplication::sendEvent(control, &enter);
}

void ShowPress(CControlUI* control) {
  ShowHover(control);
  const QPointF centre(control->width() / 2.0, control->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, centre, control->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(control, &press);
}

int CountColours(const QImage& image, int enough) {
  std::unordered_set<QRgb> colours;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      colours.insert(line[x]);
      if (static_cast<int>(colours.size()) >= enough) return enough;
    }
  }
  return static_cast<int>(colours.size());
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qInstallMessageHandler(CollectQtMessages);
  ririr::SetDebugLogSink([](std::string_view line) {
    Problems().emplace_back(line);
    std::fprintf(stderr, "layout: %.*s\n", static_cast<int>(line.size()), line.data());
  });

  std::string skin = options.skin.empty() ? ririr::ProgramFolder() + "skin/" : options.skin;
  if (!skin.empty() && skin.back() != '/') skin += '/';
  if (!ririr::PathExists(skin)) Fail("no skin folder " + skin);
  if (!ririr::CResourceManager::Instance().UseSkin(skin)) {
    Problems().push_back("no style.qss in " + skin);
    std::fprintf(stderr, "layout: no style.qss in %s\n", skin.c_str());
  }

  // The program's fonts: the font table by font id, and the private fonts of
  // the program folder's "Font" folder when there is one.
  ririr::CFontTable fonts;
  fonts.SetUpForProgram();
  // The program's own controls of the device pictures.
  ririr::RegisterCustomControls();

  // Texts marked as language keys show in this language (else as the keys).
  ririr::CLanguageManager language(skin + "Language.config");
  if (!options.language.empty() && !language.LoadLanguageFile(skin + options.language)) {
    Fail("cannot read the language file " + skin + options.language);
  }

  PreviewWindow window(options.layout);
  if (!window.Create(nullptr, "Skin preview", options.size)) {
    const std::string error = ririr::CDialogBuilder::LastError();
    Fail("cannot build layout " + options.layout + (error.empty() ? std::string() : ": " + error));
  }
  if (!window.SetDPI(options.dpi)) Fail("--scale " + std::to_string(options.dpi) + " is not a supported scale");
  // Shown (off screen) so that focus and the style sheet's states apply, away
  // from the pointer so that only --hover shows a control as under the mouse.
  window.move(QCursor::pos() + QPoint(64, 64));
  window.ShowWindow(true, true);
  QApplication::processEvents();
  window.FlushWindowInit();

  for (const auto& [name, index] : options.select) SelectIn(Require(window, name), name, index);
  for (const std::string& name : options.hover) ShowHover(Require(window, name));
  for (const std::string& name : options.press) ShowPress(Require(window, name));
  if (!options.focus.empty()) Require(window, options.focus)->SetFocus();
  QApplication::processEvents();

  ririr::CComboUI* dropped = nullptr;
  if (!options.open.empty()) {
    dropped = qobject_cast<ririr::CComboUI*>(Require(window, options.open));
    if (dropped == nullptr) Fail("\"" + options.open + "\" is not a combo");
    dropped->ShowDropDown();
    QApplication::processEvents();
  }

  QImage picture = window.grab().toImage();
  if (picture.isNull()) Fail("the window could not be rendered");
  if (dropped != nullptr && dropped->GetDropDownList() != nullptr) {
    // The drop-down is a window of its own: drawn where it lies over this one.
    QWidget* popup = dropped->GetDropDownList()->window();
    QPainter painter(&picture);
    painter.drawPixmap(popup->pos() - window.pos(), popup->grab());
  }
  QFile output;
  if (!ririr::OpenFile(options.output, QIODevice::WriteOnly | QIODevice::Truncate, output) ||
      !picture.save(&output, "PNG")) {
    Fail("cannot write " + options.output);
  }

  if (options.checkNotBlank) {
    const int colours = CountColours(picture, kMinColours);
    if (colours < kMinColours) {
      Fail("the picture looks blank: " + std::to_string(colours) + " colours");
    }
  }
  if (options.strict && !Problems().empty()) {
    Fail(std::to_string(Problems().size()) + " problem(s) reported, the first: " + Problems().front());
  }
  std::printf("%s: %dx%d at %d dpi\n", options.output.c_str(), picture.width(), picture.height(), options.dpi);
  return 0;
}
