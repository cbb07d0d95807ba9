/*
 * Keeps user presets as one file per preset under a root folder whose sub-folders are the preset
 * folders, and mirrors them into an LV2 bundle after each change. list walks the tree, reading
 * every preset file to mark it usable or not; read, exists, save, rename and remove each act on
 * the file fileOf maps a PresetPath to. Each successful save, rename or remove ends in syncLv2,
 * which lists and rereads every preset and rewrites the bundle; a bundle failure comes back as
 * success with a note, and the preset change stays made. Names found on disk, and those given to
 * save or rename, must pass checkName.
 */
#include "presets/user/UserPresetStore.h"

#include "files/PartialFile.h"
#include "presets/user/Lv2UserPresets.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::presets
{
namespace
{
// Enough for any real collection; a folder of millions of files is not one.
constexpr std::size_t kMaxListed = 10000;

std::string inQuotes(std::string_view text)
{
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

std::string fileNameOf(const std::string& presetName)
{
    std::string name = presetName;
    name.append(kPresetExtension);
    return name;
}

bool endsWith(const std::string& text, std::string_view suffix)
{
    // Strictly longer than the suffix, so a bare ".velmorapreset" does not count.
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Orders names as a person would: "Pad 2" before "Pad 10", letter case aside.
bool naturalLess(const std::string& a, const std::string& b)
{
    // compareNatural on the UTF-8 text decides the order.
    return juce::String::fromUTF8(a.c_str()).compareNatural(juce::String::fromUTF8(b.c_str())) < 0;
}

StoreOutcome failed(std::string message)
{
    // A failed outcome carrying the user-facing message.
    return { false, std::move(message) };
}

// The whole of a regular file, refusing anything else (a FIFO someone put
// there would block the read for ever) and anything far too large.
std::optional<std::string> readWhole(const std::string& file, std::string& error)
{
    // O_NONBLOCK lets opening a FIFO return at once instead of waiting for a writer; fstat then
    // refuses it as not a file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // ENOENT gets a plain message; other errors their strerror text.
        error = errno == ENOENT ? "there is no such preset" : std::strerror(errno);
        return std::nullopt;
    }
    struct stat info
    {
    };
    std::string text;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        error = "it is not a file";
    else if (static_cast<std::size_t>(info.st_size) > kMaxPresetFileBytes)
        error = "not a VELMORA preset (far too large)";
    else
    {
        // Sized from fstat; short reads loop, EINTR retries, and a file that shrank mid-read ends
        // at what was got.
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < text.size())
        {
            const auto n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    // Any error set means no text is returned, even if some was read.
    if (!error.empty())
        return std::nullopt;
    return text;
}

std::string describeWriteFailure(const files::WriteFailure& failure, const std::string& name)
{
    switch (failure.stage)
    {
    // Exists arises when the target appeared without overwrite allowed.
    case files::WriteFailure::Stage::Exists: return "A preset named " + inQuotes(name) + " already exists there";
    case files::WriteFailure::Stage::Write:
        // A full disk or quota reads as "the disk is full"; other errors give their strerror text.
        return "Could not save " + inQuotes(name) + ": " +
               (failure.error == ENOSPC || failure.error == EDQUOT ? std::string("the disk is full")
                                                                   : std::string(std::strerror(failure.error))) +
               " (nothing was changed)";
    case files::WriteFailure::Stage::Create:
    // Create and Place failures fall to the general message below.
    case files::WriteFailure::Stage::Place: break;
    }
    return "Could not save " + inQuotes(name) + ": " + std::strerror(failure.error) + " (nothing was changed)";
}

// Fills one listing while recursing through the folders.
struct Walk
{
    const std::string& root;
    UserPresetListing& listing;

    // Lists one folder's presets, then recurses into its sub-folders; pieces is the folder's path
    // below the root.
    void folder(const std::string& onDisk, const std::vector<std::string>& pieces)
    {
        DIR* dir = ::opendir(onDisk.c_str());
        if (dir == nullptr)
            return;
        std::vector<std::string> files, folders;
        while (const auto* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.')
                continue; // hidden, partial files among them
            struct stat info
            {
            };
            // Links are followed: a user may link a folder of presets in.
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0)
                continue;
            // Sub-folders are taken only above the depth limit, so at depth 8 none are listed and
            // a loop of links ends.
            if (S_ISDIR(info.st_mode))
            {
                if (pieces.size() < kMaxFolderDepth && !checkName(name, NameKind::Folder))
                    folders.push_back(name);
            }
            else if (S_ISREG(info.st_mode) && endsWith(name, kPresetExtension))
            {
                // The preset name is the file name without the extension.
                auto presetName = name.substr(0, name.size() - kPresetExtension.size());
                // A file whose name fails checkName is not listed at all.
                if (!checkName(presetName, NameKind::Preset))
                    files.push_back(std::move(presetName));
            }
        }
        ::closedir(dir);

        // Presets and folders each sorted naturally within their folder.
        std::sort(files.begin(), files.end(), naturalLess);
        std::sort(folders.begin(), folders.end(), naturalLess);
        for (const auto& name : files)
        {
            // The cap counts presets across all folders; once reached, this folder and all deeper
            // ones stop.
            if (listing.presets.size() >= kMaxListed)
                return;
            UserPresetEntry entry;
            entry.path = { pieces, name };
            std::string error;
            // Every listed file is read and parsed to tell usable from not; an unreadable one is
            // still listed, with the reason.
            if (const auto text = readWhole(onDisk + "/" + fileNameOf(name), error))
            {
                auto read = readPresetText(*text);
                entry.usable = read.data.has_value();
                entry.notes = std::move(read.notes);
            }
            else
            {
                entry.usable = false;
                entry.notes.push_back(error);
            }
            listing.presets.push_back(std::move(entry));
        }
        for (const auto& name : folders)
        {
            auto deeper = pieces;
            deeper.push_back(name);
            // A folder is recorded before its contents, so folders appear parent first.
            listing.folders.push_back(PresetPath { deeper, {} }.folder());
            folder(onDisk + "/" + name, deeper);
        }
    }
};
} // namespace

UserPresetStore::UserPresetStore(std::string presetsFolder, std::string bundle) :
    root(std::move(presetsFolder)), lv2Bundle(std::move(bundle))
{
}

// An absolute XDG_DATA_HOME wins, then HOME under .local/share; with neither the root is empty,
// list finds nothing and save fails.
std::string UserPresetStore::defaultFolder()
{
    // XDG says a relative XDG_DATA_HOME is invalid
    // and ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/VELMORA/Presets";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/VELMORA/Presets";
    return {};
}

// Only an absolute HOME gives a bundle; empty turns the LV2 copy off in syncLv2.
std::string UserPresetStore::defaultLv2Bundle()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.lv2/" + std::string(kLv2BundleName);
    return {};
}

UserPresetStore UserPresetStore::forThisUser()
{
    return UserPresetStore(defaultFolder(), defaultLv2Bundle());
}

// Root "/home/u/P" and path {["Pads"], "Warm"} map to "/home/u/P/Pads/Warm.velmorapreset"; the
// pieces are not checked here.
std::string UserPresetStore::fileOf(const PresetPath& path) const
{
    std::string file = root;
    for (const auto& piece : path.folders)
        file += "/" + piece;
    return file + "/" + fileNameOf(path.name);
}

UserPresetListing UserPresetStore::list() const
{
    UserPresetListing listing;
    if (!root.empty())
        Walk { root, listing }.folder(root, {});
    return listing;
}

ReadPreset UserPresetStore::read(const PresetPath& path) const
{
    std::string error;
    if (const auto text = readWhole(fileOf(path), error))
        return readPresetText(*text);
    return ReadPreset { std::nullopt, { error } };
}

bool UserPresetStore::exists(const PresetPath& path) const
{
    struct stat info
    {
    };
    // lstat, so a dangling link still counts as existing.
    return ::lstat(fileOf(path).c_str(), &info) == 0;
}

std::string UserPresetStore::makeFolder(const std::vector<std::string>& folders, std::string& error) const
{
    if (root.empty())
    {
        error = "There is no folder for user presets (neither XDG_DATA_HOME nor HOME is set)";
        return {};
    }
    // The top folder and every folder above it, as mkdir -p makes them.
    std::vector<std::string> steps;
    // Searching from index 1 skips the leading '/', so root "/home/u/P" gives steps "/home",
    // "/home/u", "/home/u/P".
    for (auto slash = root.find('/', 1);; slash = root.find('/', slash + 1))
    {
        steps.push_back(root.substr(0, slash));
        if (slash == std::string::npos)
            break;
    }
    // Then each sub-folder: "Pads" adds "/home/u/P/Pads".
    for (const auto& piece : folders)
        steps.push_back(steps.back() + "/" + piece);

    for (const auto& step : steps)
    {
        // An existing entry is accepted only if stat, which follows links, finds a directory.
        if (::mkdir(step.c_str(), 0777) == 0 || errno == EEXIST)
        {
            struct stat info
            {
            };
            if (::stat(step.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            error = "Could not make the folder " + inQuotes(step) + ": something else has that name";
            return {};
        }
        error = "Could not make the folder " + inQuotes(step) + ": " + std::strerror(errno);
        return {};
    }
    // The deepest folder, where the preset file goes.
    return steps.back();
}

// Checks every name, makes the folders, then writes the whole file; an existing file is replaced
// only with overwrite set.
StoreOutcome UserPresetStore::save(const PresetPath& path, const PresetData& preset, bool overwrite)
{
    if (auto error = checkName(path.name, NameKind::Preset))
        return failed(*error);
    for (const auto& piece : path.folders)
        if (auto error = checkName(piece, NameKind::Folder))
            return failed(*error);

    std::string error;
    const auto folderOnDisk = makeFolder(path.folders, error);
    if (folderOnDisk.empty())
        return failed(error);

    // A preset replaced keeps the mode its owner gave it.
    mode_t mode = files::modeForNewFile();
    struct stat info
    {
    };
    if (::lstat(fileOf(path).c_str(), &info) == 0)
    {
        if (!overwrite)
            return failed("A preset named " + inQuotes(path.name) + " already exists there");
        // An existing regular file keeps its permission bits; a link is replaced with the default
        // mode; anything else is refused.
        if (S_ISREG(info.st_mode))
            mode = info.st_mode & 0777;
        else if (!S_ISLNK(info.st_mode))
            return failed("Could not save " + inQuotes(path.name) + ": something that is not a preset has that name");
    }

    // The name stored inside the file is always the path's, whatever preset.name held.
    auto named = preset;
    named.name = path.name;
    const auto text = writePresetText(named);
    // The overwrite flag goes on to writeWhole, so a file that appeared since the check gives the
    // Exists message.
    if (const auto failure =
            files::writeWhole(folderOnDisk, fileNameOf(path.name), text.data(), text.size(), mode, overwrite))
        return failed(describeWriteFailure(*failure, path.name));
    return syncLv2();
}

// Renames within the same folder only; the folders come from the source path.
StoreOutcome UserPresetStore::rename(const PresetPath& from, const std::string& newName)
{
    if (auto error = checkName(newName, NameKind::Preset))
        return failed(*error);
    PresetPath to { from.folders, newName };
    // The same name is a success that changes nothing and skips the LV2 sync.
    if (to == from)
        return {};
    const auto source = fileOf(from);
    const auto target = fileOf(to);
    struct stat info
    {
    };
    if (::lstat(source.c_str(), &info) != 0)
        return failed("Could not rename " + inQuotes(from.name) + ": there is no such preset");
    // EEXIST means the new name is taken; the source is then left as it was.
    if (files::renameWithoutReplacing(source.c_str(), target.c_str()) != 0)
        return failed(errno == EEXIST ? "A preset named " + inQuotes(newName) + " already exists there"
                                      : "Could not rename " + inQuotes(from.name) + ": " + std::strerror(errno));
    const auto folderOnDisk = target.substr(0, target.rfind('/'));
    files::syncFolder(folderOnDisk);

    // The file keeps its name inside in step with its file name; the file
    // name is what counts should this not happen.
    std::string error;
    // The name inside is rewritten to match, keeping the source file's mode; a failure here is not
    // reported.
    if (const auto text = readWhole(target, error))
        if (auto read = readPresetText(*text); read.data && read.data->name != newName)
        {
            read.data->name = newName;
            const auto renamed = writePresetText(*read.data);
            files::writeWhole(folderOnDisk, fileNameOf(newName), renamed.data(), renamed.size(),
                              S_ISREG(info.st_mode) ? info.st_mode & 0777 : files::modeForNewFile(), true);
        }
    return syncLv2();
}

// lstat, so a link is removed itself, not what it points to; a folder is refused.
StoreOutcome UserPresetStore::remove(const PresetPath& path)
{
    const auto file = fileOf(path);
    struct stat info
    {
    };
    if (::lstat(file.c_str(), &info) != 0)
        return failed("Could not delete " + inQuotes(path.name) + ": there is no such preset");
    if (S_ISDIR(info.st_mode))
        return failed("Could not delete " + inQuotes(path.name) + ": it is a folder");
    if (::unlink(file.c_str()) != 0)
        return failed("Could not delete " + inQuotes(path.name) + ": " + std::strerror(errno));
    // Flushes the folder so the removal persists.
    files::syncFolder(file.substr(0, file.rfind('/')));
    return syncLv2();
}

StoreOutcome UserPresetStore::syncLv2() const
{
    // With no bundle path, nothing is mirrored and the outcome is success.
    if (lv2Bundle.empty())
        return {};
    std::vector<Lv2Preset> presets;
    // Only usable presets are mirrored, each read again after list has read it once.
    for (const auto& entry : list().presets)
        if (entry.usable)
            if (auto read = this->read(entry.path); read.data)
                presets.push_back({ entry.path, std::move(*read.data) });
    if (auto error = writeLv2Bundle(lv2Bundle, presets))
        return { true, "Saved, but the copy for LV2 hosts could not be kept up: " + *error };
    return {};
}

} // namespace velmora::presets
