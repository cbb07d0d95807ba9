/*
 * Writes a file under a hidden, unpredictable temporary name in its target folder, and renames it
 * into place only once every byte is written, synced and given its mode. A PartialFile is used as
 * create(), any number of write() calls, then commit(). abandon() or the destructor removes
 * whatever was not committed. create() first sweeps the folder with removeStalePartials(), which
 * reads each owner's process number back out of the name through partialOwner().
 */
#include "files/PartialFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::files
{
namespace
{
// The suffixes must still fit in a file name of 255 bytes.
constexpr std::size_t kNameRoom = 200;
} // namespace

PartialFile::~PartialFile()
{
    // After commit() the descriptor is -1 and the temporary name is empty, so this only removes a
    // partial file that was never put in place.
    abandon();
}

std::optional<WriteFailure> PartialFile::create(const std::string& inFolder, const std::string& name)
{
    abandon();
    folder = inFolder;
    // For folder "/tmp" and name "a.txt" the target is "/tmp/a.txt" and the pattern
    // "/tmp/.a.txt.partial-1234-XXXXXX"; a root folder gets no second slash.
    target = folder + (folder == "/" ? "" : "/") + name;
    removeStalePartials(folder);

    // mkostemp picks a name nobody could have predicted and creates it
    // exclusively (O_EXCL), never through a link.
    auto pattern = folder + (folder == "/" ? "." : "/.") + name.substr(0, kNameRoom) + ".partial-" +
                   std::to_string(::getpid()) + "-XXXXXX";
    // mkostemp overwrites the six X's in place, so `pattern` then holds the real name that
    // `temporary` keeps for commit() and abandon().
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return WriteFailure { WriteFailure::Stage::Create, errno };
    descriptor = fd;
    temporary = pattern;
    failed = false;
    writeError = 0;
    return std::nullopt;
}

bool PartialFile::write(const void* data, std::size_t bytes)
{
    if (descriptor < 0 || failed)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0)
    {
        const auto n = ::write(descriptor, p, bytes);
        if (n < 0 && errno == EINTR)
            continue; // a signal cut the write short; the rest follows
        // A write of zero bytes sets no errno, so it is reported as a full disk.
        if (n <= 0)
        {
            writeError = n < 0 ? errno : ENOSPC;
            // From here on every write() refuses, and commit() reports this errno.
            failed = true;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<WriteFailure> PartialFile::commit(mode_t mode, bool replace)
{
    if (descriptor < 0)
        return WriteFailure { WriteFailure::Stage::Write, EBADF };

    bool ok = !failed;
    if (ok && (::fchmod(descriptor, mode) != 0 || ::fsync(descriptor) != 0))
    {
        writeError = errno;
        ok = false;
    }
    // A close error counts only when nothing failed before, so the first errno is the one
    // reported.
    if (::close(descriptor) != 0 && ok)
    {
        writeError = errno;
        ok = false;
    }
    // Set before abandon() so that it does not close the descriptor a second time; it still
    // unlinks the partial file.
    descriptor = -1;
    if (!ok)
    {
        // markFailed() records no errno, so such a failure comes out as EIO.
        const int error = writeError != 0 ? writeError : EIO;
        abandon();
        return WriteFailure { WriteFailure::Stage::Write, error };
    }

    // rename() replaces the target in one step: an old file of that name is
    // never gone before the new one is in place.
    const int placed = replace ? std::rename(temporary.c_str(), target.c_str())
                               : renameWithoutReplacing(temporary.c_str(), target.c_str());
    if (placed != 0)
    {
        const int error = errno;
        abandon();
        return WriteFailure { error == EEXIST ? WriteFailure::Stage::Exists : WriteFailure::Stage::Place, error };
    }
    // The partial name no longer exists; emptying it means the destructor unlinks nothing.
    temporary.clear();
    syncFolder(folder);
    return std::nullopt;
}

void PartialFile::abandon()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}

// Where the file system cannot rename without replacing in one step, a hard
// link can: it too fails on an existing name.
int renameWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the file system or kernel lacks the flag; any other error, EEXIST
    // included, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // link() fails with EEXIST on an existing `to`. Once it succeeds the file is in place, so
    // success is reported whatever the unlink of the old name does.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

std::optional<WriteFailure> writeWhole(const std::string& folder, const std::string& name, const void* data,
                                       std::size_t size, mode_t mode, bool replace)
{
    PartialFile file;
    if (auto failure = file.create(folder, name))
        return failure;
    // The result is not needed here: a failed write is remembered, and commit() returns it.
    file.write(data, size);
    return file.commit(mode, replace);
}

std::optional<pid_t> partialOwner(const std::string& fileName)
{
    const std::string_view name(fileName);
    constexpr std::string_view marker = ".partial-";
    const auto at = name.rfind(marker);
    // at < 2 requires a leading dot and at least one character of name before the marker. rfind
    // takes the last marker, so a name that itself contains one still parses.
    if (name.empty() || name[0] != '.' || at == std::string_view::npos || at < 2)
        return std::nullopt;
    auto rest = name.substr(at + marker.size());
    // ".a.txt.partial-1234-Ab3xYz" leaves rest "1234" once the six-character suffix is checked;
    // the older ".a.txt.partial-1234" has no dash and is read whole.
    if (const auto dash = rest.find('-'); dash != std::string_view::npos)
    {
        const auto suffix = rest.substr(dash + 1);
        if (suffix.size() != 6 || !std::all_of(suffix.begin(), suffix.end(),
                                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        rest = rest.substr(0, dash);
    }
    // At most nine digits keeps the number below 2^31, so it fits a 32-bit pid_t; a value of zero
    // is rejected below.
    if (rest.empty() || rest.size() > 9 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto pid = static_cast<pid_t>(std::strtol(std::string(rest).c_str(), nullptr, 10));
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

void removeStalePartials(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // fdopendir takes over `dir`, so closedir() closes it later; only on failure is it closed by
    // hand.
    DIR* listing = ::fdopendir(dir);
    if (listing == nullptr)
    {
        ::close(dir);
        return;
    }
    const auto self = ::getpid();
    const auto user = ::geteuid();
    while (const auto* entry = ::readdir(listing))
    {
        const auto owner = partialOwner(entry->d_name);
        if (!owner || *owner == self)
            continue;
        struct stat info
        {
        };
        // Looked up relative to the open folder without following links, so only regular files of
        // this effective user qualify. kill(pid, 0) below treats EPERM, a process of another user,
        // as alive: only ESRCH frees a file.
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != user)
            continue;
        // A process of that number still running may be the writer, or may
        // have taken the number over since: either way the file stays.
        if (::kill(*owner, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(listing);
}

mode_t currentUmask()
{
    // The Umask value is octal: "Umask:\t0022" gives 022, since strtoul skips the tab.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    const auto mask = ::umask(022);
    ::umask(mask);
    return mask;
}

mode_t modeForNewFile()
{
    // With umask 022: 0666 & ~022 = 0644.
    return 0666 & ~currentUmask();
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace velmora::files
