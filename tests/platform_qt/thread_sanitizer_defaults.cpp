// The Qt test program ignores races reported inside the uninstrumented Qt,
// GLib and libdbus libraries when built for ThreadSanitizer.
#include "platform/qt/thread_sanitizer_defaults.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()
