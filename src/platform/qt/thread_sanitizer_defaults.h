// ThreadSanitizer checks only code compiled with it. Qt, GLib and libdbus
// come from the distribution uninstrumented: they hand memory between their
// threads under futex locks the checker cannot see, so it reports races
// inside them (and lock cycles inside libdbus) that do not exist. A program
// built with -DRIRIR_TSAN=ON that runs Qt's event loop or the D-Bus
// connection writes RIRIR_QT_THREAD_SANITIZER_DEFAULTS() once, at namespace
// scope in one of its source files: the checker then ignores the calls made
// from inside those libraries. Our own code, including every hand-over it
// makes through Qt, stays checked (window messages carry their own
// release/acquire pair).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define RIRIR_QT_THREAD_SANITIZER_DEFAULTS()                 \
  extern "C" const char* __tsan_default_suppressions();     \
  extern "C" const char* __tsan_default_suppressions() {    \
    return "called_from_lib:libQt6Core.so.6\n"              \
           "called_from_lib:libQt6DBus.so.6\n"              \
           "called_from_lib:libQt6Gui.so.6\n"               \
           "called_from_lib:libQt6Widgets.so.6\n"           \
           "called_from_lib:libglib-2.0.so.0\n"             \
           "called_from_lib:libdbus-1.so.3\n"               \
           "deadlock:libdbus-1.so.3\n";                     \
  }
#else
#define RIRIR_QT_THREAD_SANITIZER_DEFAULTS()
#endif
