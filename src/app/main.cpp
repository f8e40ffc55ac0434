// ririr-ezudoror: configures the gaming mouse, keyboard, mouse pad and
// headset.
//
//   ririr-ezudoror [--demo] [--emulate SPEC]
//
// --demo emulates all four products (RIRIR_EMULATE=mouse,keyboard,pad,headset);
// --emulate takes a list in the same form as RIRIR_EMULATE. An unknown
// option or a product list that cannot be emulated ends it with 2.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_entry.h"
#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

constexpr const char* kUsage =
    "usage: ririr-ezudoror [--demo] [--emulate SPEC] [--tray]\n"
    "  --demo           emulate a mouse, a keyboard, a mouse pad and a headset\n"
    "  --emulate SPEC   emulate the products of SPEC, a comma-separated list of\n"
    "                   mouse, keyboard, pad, headset; mouse and keyboard take\n"
    "                   @receiver or @both (e.g. mouse@both,keyboard,pad)\n"
    "  --tray           start hidden in the tray (minimised where there is none)\n";

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "ririr-ezudoror: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ririr::AppOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      options.emulate = "mouse,keyboard,pad,headset";
    } else if (std::strcmp(argv[i], "--emulate") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
        return UsageError("--emulate needs a list of products");
      }
      options.emulate = argv[++i];
    } else if (std::strcmp(argv[i], "--tray") == 0) {
      options.startInTray = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      // Single-dash options are Qt's (-platform, -display, -session …).
      return UsageError(std::string("unknown option ") + argv[i]);
    }
  }
  return ririr::RunApplication(argc, argv, options);
}
