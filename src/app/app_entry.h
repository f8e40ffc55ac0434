// The program's start-up and teardown around the main window's message loop.
#pragma once

#include <string>

namespace ririr {

struct AppOptions {
  // The emulated products ("mouse,keyboard,pad,headset" …); empty: as the
  // environment (RIRIR_EMULATE) says, else the real devices.
  std::string emulate;
  // Start hidden in the tray (minimised where there is no tray), as an
  // entry that starts the program with the session would.
  bool startInTray = false;
};

// Runs the program: private fonts, single instance (a second start wakes
// the first and returns), skin resources, control classes, named messages,
// the HID back end, the main window and its message loop. 0, also for a
// second start; 1 when the main window cannot be built from the skin; 2
// when the HID back end asked for (an emulated product list) cannot be set
// up. Both failures are said on standard error.
int RunApplication(int& argc, char** argv, const AppOptions& options);

// Registers the program's control classes with the control factory: the
// device controls under their layout and long names, and the device pages.
void RegisterApplicationControls();

// Registers the six named messages the program exchanges with others, and
// the hook and game messages.
void RegisterApplicationMessages();

}  // namespace ririr
