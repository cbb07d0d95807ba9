/*
 * Shows a folder through xdg-open, looked up on PATH like the browser opener and started detached.
 */
#include "editor/window/OpenFolder.h"

#include "editor/window/ExternalBrowser.h"

#include <cstdlib>

namespace velmora::desktop
{
namespace
{
std::optional<std::string> findOpener()
{
    const char* path = std::getenv("PATH");
    return korvane::findProgram("xdg-open", path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin");
}
} // namespace

bool canOpenFolders()
{
    return findOpener().has_value();
}

bool openFolder(const std::string& folder)
{
    // Only absolute paths are passed, so the argument can never begin with a dash.
    if (folder.empty() || folder[0] != '/')
        return false;
    const auto opener = findOpener();
    return opener && korvane::launchDetached({ *opener, folder });
}

} // namespace velmora::desktop
