// Hands URLs, files and folders to the desktop's handler (xdg-open), and
// starts helper programs without waiting for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ririr {

// Opens a URL ("https://…", "mailto:…") with the desktop's handler. False
// when the URL is empty or the handler cannot be started.
bool OpenUrl(std::string_view url);

// Opens an existing file or folder with the desktop's handler. False when
// the path does not exist or the handler cannot be started.
bool OpenPath(std::string_view path);

// Starts a program detached from this one (found on PATH when the name has
// no "/"). False when it cannot be started.
bool StartDetachedProgram(std::string_view program, const std::vector<std::string>& arguments);

// Replaces the opener ("xdg-open") for the rest of the process; empty
// restores it. For tests.
void SetOpenCommandForTesting(std::string command);

}  // namespace ririr
