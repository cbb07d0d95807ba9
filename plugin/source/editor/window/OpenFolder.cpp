#include "editor/window/OpenFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::desktop
{
namespace
{
constexpr const char* kOpener = "xdg-open";

std::string findOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();)
    {
        const auto colon = folders.find(':', from);
        const auto folder = folders.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty or relative entry would mean the current folder.
        if (!folder.empty() && folder[0] == '/')
        {
            const auto candidate = folder + "/" + program;
            struct stat info
            {
            };
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    return {};
}
} // namespace

bool canOpenFolders()
{
    return !findOnPath(kOpener).empty();
}

bool openFolder(const std::string& folder)
{
    const auto opener = findOnPath(kOpener);
    if (opener.empty() || folder.empty() || folder[0] != '/')
        return false;

    // Everything the child needs is made before it exists: between fork and
    // exec only async-signal-safe calls may run in a threaded host.
    std::string program = opener;
    std::string argument = folder;
    char* argv[] = { program.data(), argument.data(), nullptr };

    // The opener runs as a grandchild that init adopts, so it never lingers
    // as a zombie of the host and nothing of ours waits for it.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        ::setsid();
        if (::fork() == 0)
        {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execv(argv[0], argv);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

} // namespace velmora::desktop
