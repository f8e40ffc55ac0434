// Chooses the HID back end of a program: the hidraw back end for real
// devices, or the device emulator when RIRIR_EMULATE (or the program's
// --emulate / --demo option) names products to simulate.
#pragma once

#include <memory>
#include <string>

#include "hid/hid_backend.h"
#include "emulator/emulator.h"

namespace ririr {

// A null or empty (blank) spec gives the hidraw back end; anything else is
// parsed as an emulator spec ("mouse@both,keyboard@receiver,pad,headset").
// Returns nullptr and a one-line reason when the product list is malformed or the
// back end cannot be created.
std::shared_ptr<IHidBackend> SelectHidBackend(const char* emulateSpec, std::string* error);

// Selects with SelectHidBackend and installs the result as the process's
// default back end. On failure nothing is installed and false is returned.
bool InstallHidBackend(const char* emulateSpec, std::string* error);

// The same with the product list taken from the environment variable RIRIR_EMULATE.
bool InstallHidBackendFromEnvironment(std::string* error);

// The installed default back end when it is the emulator (tools inject
// faults and inspect traffic through it); nullptr otherwise.
std::shared_ptr<emu::Emulator> InstalledEmulator();

}  // namespace ririr
