#include "OutputFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::cli
{

// The partial file's stream, on the descriptor it was created with: the
// file is never opened again by its name, which someone could have replaced
// by then.
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream(int fd) : descriptor(fd), buffer(kBufferSize) {}
    ~DescriptorOutputStream() override { close(); }

    void flush() override { drain(); }

    bool setPosition(juce::int64 position) override
    {
        if (!drain() || ::lseek(descriptor, position, SEEK_SET) < 0)
            return fail();
        bufferStart = position;
        return true;
    }

    juce::int64 getPosition() override { return bufferStart + static_cast<juce::int64>(used); }

    bool write(const void* data, size_t bytes) override
    {
        if (bytes > kBufferSize - used && !drain())
            return false;
        if (bytes >= kBufferSize)
        {
            if (!writeAll(static_cast<const char*>(data), bytes))
                return false;
            bufferStart += static_cast<juce::int64>(bytes);
            return true;
        }
        std::memcpy(buffer.data() + used, data, bytes);
        used += bytes;
        return true;
    }

    int fd() const { return descriptor; }
    bool hasFailed() const { return failed; }

    // Writes what is buffered and closes the descriptor; false if anything
    // written since opening was lost.
    bool close()
    {
        if (descriptor < 0)
            return !failed;
        drain();
        if (::close(descriptor) != 0)
            fail();
        descriptor = -1;
        return !failed;
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool fail()
    {
        failed = true;
        return false;
    }

    bool drain()
    {
        if (used == 0)
            return !failed;
        const bool ok = writeAll(buffer.data(), used);
        bufferStart += static_cast<juce::int64>(used);
        used = 0;
        return ok;
    }

    // A signal may cut a write short; the rest is written after it.
    bool writeAll(const char* data, size_t bytes)
    {
        while (bytes > 0)
        {
            const auto n = ::write(descriptor, data, bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail();
            data += n;
            bytes -= static_cast<size_t>(n);
        }
        return !failed;
    }

    int descriptor;
    std::vector<char> buffer;
    size_t used = 0;
    juce::int64 bufferStart = 0;
    bool failed = false;
};

namespace
{
juce::File fileAt(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a path names, seen as cp sees a destination.
struct Resolved
{
    enum class Kind
    {
        New,     // nothing there yet: created under this name
        Regular, // a regular file, at `path` once symbolic links are followed
        Special, // a device, a FIFO or a socket: written in place
        Folder,
        DanglingLink, // a symbolic link to nothing, which cp will not write through
    };
    Kind kind = Kind::New;
    std::string path;
    struct stat info
    {
    };
};

Resolved resolve(const std::string& given)
{
    Resolved r;
    r.path = fileAt(given).getFullPathName().toStdString();
    if (::stat(r.path.c_str(), &r.info) != 0)
    {
        struct stat link
        {
        };
        if (::lstat(r.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            r.kind = Resolved::Kind::DanglingLink;
        return r;
    }
    if (S_ISDIR(r.info.st_mode))
        r.kind = Resolved::Kind::Folder;
    else if (!S_ISREG(r.info.st_mode))
        r.kind = Resolved::Kind::Special;
    else
    {
        r.kind = Resolved::Kind::Regular;
        char real[PATH_MAX];
        if (::realpath(r.path.c_str(), real) != nullptr)
            r.path = real;
    }
    return r;
}

// Root may write anything, but a file whose mode lets nobody write it is
// refused all the same: replacing it is what its owner meant to prevent.
bool writableByUs(const Resolved& r)
{
    if (::geteuid() == 0)
        return (r.info.st_mode & 0222) != 0;
    return ::access(r.path.c_str(), W_OK) == 0;
}

std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The process's umask, read without setting it: setting and restoring it
// would race any other thread that creates a file.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    const auto mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Makes a rename durable: it lives in the folder's own data.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// The process a partial file belongs to, from its name: ".NAME.partial-PID"
// (written so by earlier versions) or ".NAME.partial-PID-XXXXXX".
std::optional<pid_t> partialOwner(std::string_view name)
{
    constexpr std::string_view marker = ".partial-";
    const auto at = name.rfind(marker);
    if (name.empty() || name[0] != '.' || at == std::string_view::npos || at < 2)
        return std::nullopt;
    auto rest = name.substr(at + marker.size());
    if (const auto dash = rest.find('-'); dash != std::string_view::npos)
    {
        const auto suffix = rest.substr(dash + 1);
        if (suffix.size() != 6 || !std::all_of(suffix.begin(), suffix.end(),
                                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        rest = rest.substr(0, dash);
    }
    if (rest.empty() || rest.size() > 9 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto pid = static_cast<pid_t>(std::strtol(std::string(rest).c_str(), nullptr, 10));
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// A file by its device and inode when it exists; otherwise by the real path
// of its folder and its own name, which is where it would be created.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string where;

    bool operator==(const FileIdentity& other) const
    {
        if (exists != other.exists)
            return false;
        return exists ? device == other.device && inode == other.inode : where == other.where;
    }
};

FileIdentity identify(const std::string& path)
{
    const auto file = fileAt(path);
    FileIdentity identity;
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();
    char real[PATH_MAX];
    identity.where = std::string(::realpath(folder.c_str(), real) != nullptr ? real : folder.c_str()) + "/" +
                     file.getFileName().toStdString();
    return identity;
}
} // namespace

OutputFile::OutputFile() = default;

OutputFile::~OutputFile()
{
    if (!committed)
        abandon();
}

bool OutputFile::regularFileExists(const std::string& path)
{
    return resolve(path).kind == Resolved::Kind::Regular;
}

bool OutputFile::sameFile(const std::string& a, const std::string& b)
{
    return identify(a) == identify(b);
}

std::optional<std::string> OutputFile::checkWritable(const std::string& path)
{
    const auto r = resolve(path);
    const std::string prefix = "cannot write " + quoted(path) + ": ";
    switch (r.kind)
    {
    case Resolved::Kind::Folder: return prefix + "it is a folder";
    case Resolved::Kind::DanglingLink:
    {
        const auto to = fileAt(path).getLinkedTarget().getFullPathName().toStdString();
        return prefix + "it is a symbolic link to " + quoted(to) + ", which does not exist";
    }
    case Resolved::Kind::Special:
        return ::access(r.path.c_str(), W_OK) == 0 ? std::nullopt
                                                   : std::optional<std::string>(prefix + "permission denied");
    case Resolved::Kind::Regular:
        if (!writableByUs(r))
            return prefix + "the file is write-protected (mode " + octal(r.info.st_mode) + ")";
        break;
    case Resolved::Kind::New: break;
    }
    const auto folder = folderOf(r.path);
    if (!juce::File(folder).isDirectory())
        return prefix + "folder '" + folder + "' does not exist";
    if (::access(folder.c_str(), W_OK) != 0)
        return prefix + "folder '" + folder + "' is not writable";
    return std::nullopt;
}

void OutputFile::removeStalePartials(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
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

std::optional<std::string> OutputFile::open(const std::string& path)
{
    if (auto error = checkWritable(path))
        return error;

    name = quoted(path);
    const auto r = resolve(path);
    if (r.kind == Resolved::Kind::Special)
    {
        // Opened for writing as it is: no truncation or seeking on a device.
        auto stream = std::make_unique<juce::FileOutputStream>(fileAt(path));
        if (stream->failedToOpen())
            return "cannot write " + name + ": " + stream->getStatus().getErrorMessage().toStdString();
        output = std::move(stream);
        return std::nullopt;
    }

    target = r.path;
    const auto folder = folderOf(target);
    removeStalePartials(folder);
    // An existing file keeps its mode, as it would if written in place; a
    // new one gets what the umask gives any new file.
    finalMode = r.kind == Resolved::Kind::Regular ? (r.info.st_mode & 0777) : (0666 & ~currentUmask());

    // Created here and nowhere else: mkostemp picks a name nobody could
    // have predicted and creates it exclusively, never through a link.
    constexpr size_t kNameRoom = 200; // the suffixes must fit in a file name
    const auto base = target.substr(folder.size() + (folder == "/" ? 0 : 1)).substr(0, kNameRoom);
    auto pattern = folder + "/." + base + ".partial-" + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "cannot write " + name + ": " + std::strerror(errno);
    temporary = pattern;
    auto stream = std::make_unique<DescriptorOutputStream>(fd);
    partial = stream.get();
    output = std::move(stream);
    return std::nullopt;
}

std::optional<std::string> OutputFile::commit()
{
    if (output != nullptr && partial == nullptr)
    {
        // Written in place. A device cannot be synced (its flush fails with
        // nothing lost); failed writes to it were reported when they happened.
        output->flush();
        output.reset();
    }
    committed = true;
    if (partial == nullptr)
        return std::nullopt;

    output->flush();
    bool ok = !partial->hasFailed() && ::fchmod(partial->fd(), finalMode) == 0 && ::fsync(partial->fd()) == 0;
    ok = partial->close() && ok;
    output.reset();
    partial = nullptr;
    if (!ok)
    {
        abandon();
        return "cannot write " + name + ": write error (disk full?)";
    }
    // rename() replaces the target in one step: an old file of that name is
    // never gone before the new one is in place.
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        abandon();
        return "cannot write " + name + ": the file could not be put in place";
    }
    temporary.clear();
    syncFolder(folderOf(target));
    return std::nullopt;
}

void OutputFile::abandon()
{
    output.reset();
    partial = nullptr;
    if (!temporary.empty())
        ::unlink(temporary.c_str());
    temporary.clear();
}

} // namespace velmora::cli
