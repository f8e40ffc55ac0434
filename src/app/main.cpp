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

int main(int argc, char** argv) {
  ririr::AppOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      options.emulate = "mouse,keyboard,pad,headset";
    } else if (std::strcmp(argv[i], "--emulate") == 0 && i + 1 < argc) {
      options.emulate = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: ririr-ezudoror [--demo] [--emulate mouse,keyboard,pad,headset]\n");
      return 0;
    } else if (std::strncmp(argv[i], "--", 2) == 0) {
      // Single-dash options are Qt's (-platform, -display, -session …).
      std::fprintf(stderr, "ririr-ezudoror: unknown option %s\nusage: ririr-ezudoror [--demo] [--emulate SPEC]\n",
                   argv[i]);
      return 2;
    }
  }
  return ririr::RunApplication(argc, argv, options);
}
