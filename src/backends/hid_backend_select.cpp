/*
 * Chooses and installs the process's HID back end: a blank spec gives the hidraw back end, and any
 * other spec goes to emu::Emulator::FromSpec. InstallHidBackend sets whatever SelectHidBackend
 * returns as the default. InstalledEmulator reads that default back, so it finds an emulator only
 * after an install with a non-blank spec.
 */
#include "backends/hid_backend_select.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/hidraw/hidraw_backend.h"

namespace ririr {
namespace {

bool IsBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text) {
    // The cast keeps bytes above 0x7F from reaching std::isspace as negative values, which it does
    // not accept.
    if (std::isspace(static_cast<unsigned char>(*text)) == 0) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<IHidBackend> SelectHidBackend(const char* emulateSpec, std::string* error) {
  if (IsBlank(emulateSpec)) {
    std::shared_ptr<IHidBackend> hidraw = MakeHidrawBackend();
    if (!hidraw && error != nullptr) *error = "the hidraw back end could not be created";
    return hidraw;
  }
  std::string reason;
  std::shared_ptr<emu::Emulator> emulator = emu::Emulator::FromSpec(emulateSpec, &reason);
  if (!emulator) {
    if (error != nullptr) *error = reason;
    return nullptr;
  }
  return emulator;
}

bool InstallHidBackend(const char* emulateSpec, std::string* error) {
  std::shared_ptr<IHidBackend> backend = SelectHidBackend(emulateSpec, error);
  if (!backend) return false;
  SetDefaultHidBackend(std::move(backend));
  return true;
}

bool InstallHidBackendFromEnvironment(std::string* error) {
  const char* spec = std::getenv("RIRIR_EMULATE");
  if (InstallHidBackend(spec, error)) return true;
  // A product list that cannot be emulated is blamed on where it came from.
  if (error != nullptr && !IsBlank(spec)) *error = "RIRIR_EMULATE: " + *error;
  return false;
}

std::shared_ptr<emu::Emulator> InstalledEmulator() {
  return std::dynamic_pointer_cast<emu::Emulator>(DefaultHidBackend());
}

}  // namespace ririr
