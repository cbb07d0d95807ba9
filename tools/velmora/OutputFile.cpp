#include "OutputFile.h"

#include "files/PartialFile.h"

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

// The partial file's stream: buffered writes into the file created for it,
// which is never opened again by its name (someone could have replaced it).
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream(files::PartialFile& file) : partial(file), buffer(kBufferSize) {}
    ~DescriptorOutputStream() override { drain(); }

    void flush() override { drain(); }

    bool setPosition(juce::int64 position) override
    {
        if (!drain() || ::lseek(partial.fd(), position, SEEK_SET) < 0)
        {
            partial.markFailed();
            return false;
        }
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
            if (!partial.write(data, bytes))
                return false;
            bufferStart += static_cast<juce::int64>(bytes);
            return true;
        }
        std::memcpy(buffer.data() + used, data, bytes);
        used += bytes;
        return true;
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool drain()
    {
        if (used == 0 || partial.fd() < 0)
            return partial.fd() >= 0;
        const bool ok = partial.write(buffer.data(), used);
        bufferStart += static_cast<juce::int64>(used);
        used = 0;
        return ok;
    }

    files::PartialFile& partial;
    std::vector<char> buffer;
    size_t used = 0;
    juce::int64 bufferStart = 0;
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
    files::removeStalePartials(folder);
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
    // An existing file keeps its mode, as it would if written in place; a
    // new one gets what the umask gives any new file.
    finalMode = r.kind == Resolved::Kind::Regular ? (r.info.st_mode & 0777) : files::modeForNewFile();

    const auto folder = folderOf(target);
    const auto base = target.substr(folder.size() + (folder == "/" ? 0 : 1));
    if (const auto failure = partial.create(folder, base))
        return "cannot write " + name + ": " + std::strerror(failure->error);
    output = std::make_unique<DescriptorOutputStream>(partial);
    writingPartial = true;
    return std::nullopt;
}

std::optional<std::string> OutputFile::commit()
{
    committed = true;
    if (!writingPartial)
    {
        // Written in place. A device cannot be synced (its flush fails with
        // nothing lost); failed writes to it were reported when they happened.
        if (output != nullptr)
            output->flush();
        output.reset();
        return std::nullopt;
    }

    output.reset(); // writes what it holds
    writingPartial = false;
    if (const auto failure = partial.commit(finalMode))
        return "cannot write " + name +
               (failure->stage == files::WriteFailure::Stage::Write ? ": write error (disk full?)"
                                                                    : ": the file could not be put in place");
    return std::nullopt;
}

void OutputFile::abandon()
{
    output.reset();
    writingPartial = false;
    partial.abandon();
}

} // namespace velmora::cli
