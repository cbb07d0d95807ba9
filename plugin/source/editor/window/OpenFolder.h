#pragma once

#include <string>

// Shows a folder in the desktop's file manager (xdg-open), where the desktop
// has one.
namespace velmora::desktop
{

// Whether xdg-open is on the PATH.
bool canOpenFolders();

// Starts xdg-open with the folder as its one argument, through an argument
// vector (no shell ever reads the path), without waiting for it. False when
// it could not be started.
bool openFolder(const std::string& folder);

} // namespace velmora::desktop
