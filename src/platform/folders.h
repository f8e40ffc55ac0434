// Where the program finds its shipped data and keeps the user's.
//
// Every folder is returned as an absolute path ending in "/". Paths written
// with backslashes in data files ("XML\\DeviceXml\\mousedevice.xml") are turned
// into native form by NativePath.
#pragma once

#include <string>
#include <string_view>

namespace ririr {

// Folder names of the per-kind data folders below the user data folder.
inline constexpr std::string_view kMouseDataKind = "mouse";
inline constexpr std::string_view kKeyboardDataKind = "keyboard";
inline constexpr std::string_view kMousePadDataKind = "MousePad";
inline constexpr std::string_view kHeadsetDataKind = "HD";

// The folder that holds "skin/" and "DefaultData/": the executable's folder
// when it holds a "skin" folder (a build tree), otherwise
// "<exe folder>/../share/ririr-ezudoror/" (an installed program). The
// environment variable RIRIR_PROGRAM_DIR overrides the search; a folder set
// with SetProgramFolderOverride overrides both.
std::string ProgramFolder();

// Replaces the program folder for the rest of the process (tests, tools). An
// empty string restores the normal search.
void SetProgramFolderOverride(std::string folder);

// The program folder for an executable in `exeFolder` (the search step of
// ProgramFolder without the overrides).
std::string ProgramFolderForExecutable(const std::string& exeFolder);

// The folder of the running executable (from /proc/self/exe); empty when it
// cannot be read.
std::string ExecutableFolder();

// Read-only data shipped with the program: ProgramFolder() + "DefaultData/".
std::string DefaultsFolder();

// "$XDG_DATA_HOME/Ririr ezudoror/" (XDG_DATA_HOME defaults to
// "~/.local/share"), created when missing. The path is returned even when it
// cannot be created; later file operations then fail on their own.
std::string UserDataFolder();

// A device kind's data folder below the user data folder (kind is one of the
// k*DataKind names), created on first use. Empty for an empty kind or one
// containing "/" or "..".
std::string DeviceDataFolder(std::string_view kind);

// "$XDG_CONFIG_HOME/Ririr ezudoror/" (XDG_CONFIG_HOME defaults to
// "~/.config"), created when missing.
std::string ConfigFolder();

// The user's home folder with a trailing "/": $HOME, else the password
// database entry.
std::string HomeFolder();

// Turns a path written with backslashes into one with "/" separators.
std::string NativePath(std::string_view path);

// Creates a folder and its missing parents (mode 0700 for new folders).
// True when the folder exists afterwards.
bool CreateFolders(const std::string& path);

}  // namespace ririr
