/*
 * Finds a program on a PATH-style list and starts it detached from the host, and openInBrowser
 * joins the two to hand a URL to xdg-open. launchDetached forks a middle process that starts a
 * session of its own and forks again, then exits at once; the caller waits only for that exit, so
 * the program is never the host's child. Before exec, the program gets /dev/null on descriptors 0
 * to 2, loses every other descriptor, and gets default signal handlers and an empty signal mask.
 */
#include "editor/window/ExternalBrowser.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane
{
namespace
{
constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// Only async-signal-safe calls: the host has other threads, and this runs
// between fork and exec.
void closeDescriptorsFrom(int first)
{
#if defined(SYS_close_range)
    // Closes every descriptor from `first` upward in one call; when the kernel lacks it and the
    // call fails, the loop below does the work.
    if (syscall(SYS_close_range, static_cast<unsigned int>(first), ~0U, 0) == 0)
        return;
#endif
    const long limit = sysconf(_SC_OPEN_MAX);
    // The bound is sysconf's limit only when it is positive and below 65536, so an unknown (-1) or
    // huge limit still stops at 65536.
    for (int fd = first; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd)
        close(fd);
}

[[noreturn]] void becomeDetached(char* const* argv)
{
    setsid();
    // The middle process leaves at once, so the program is nobody's child
    // here and the system reaps it.
    const pid_t program = fork();
    if (program != 0)
        _exit(program < 0 ? 1 : 0);

    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        for (int fd = 0; fd <= 2; ++fd)
            dup2(devNull, fd);
    }
    closeDescriptorsFrom(3);

    struct sigaction defaultAction
    {
    };
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &defaultAction, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execv(argv[0], argv);
    _exit(127);
}
} // namespace

std::optional<std::string> findProgram(const std::string& program, const std::string& searchPath)
{
    std::size_t start = 0;
    while (start <= searchPath.size())
    {
        // find gives npos past the last colon, clamped to the end: "/a::/b" yields "/a", "" and
        // "/b", and the loop ends once start passes the size.
        const auto end = std::min(searchPath.find(':', start), searchPath.size());
        const auto folder = searchPath.substr(start, end - start);
        start = end + 1;

        if (folder.empty() || folder[0] != '/')
            continue;

        struct stat info
        {
        };
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & S_IWOTH) != 0)
            continue;

        const auto candidate = folder + (folder.back() == '/' ? "" : "/") + program;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool launchDetached(const std::vector<std::string>& argv)
{
    // execv does not search PATH, so only an absolute program path is accepted.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return false;

    std::vector<char*> args;
    for (const auto& argument : argv)
        args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);

    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0)
        becomeDetached(args.data());

    int status = 0;
    // Retries after EINTR; ECHILD means the middle was already reaped elsewhere, which counts as
    // started.
    while (waitpid(middle, &status, 0) < 0)
        if (errno != EINTR)
            return errno == ECHILD; // a host that lets the system reap its children

    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openInBrowser(const std::string& url)
{
    const char* path = std::getenv("PATH");
    const auto opener = findProgram("xdg-open", path != nullptr && *path != '\0' ? path : kDefaultSearchPath);
    return opener && launchDetached({ *opener, url });
}

} // namespace korvane
