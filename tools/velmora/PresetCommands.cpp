/*
 * Lists the factory and user presets, finds the user preset a --preset names, and saves the
 * current settings as a user preset. Each of the three opens the per-user store through
 * UserPresetStore::forThisUser. runPresetSave calls findUserPreset and setUpProcessor, so a saved
 * preset is built the way a render sets up its processor. Failures are reported on io.err, with
 * kExitUsage for a bad name and kExitFileError for a file that cannot be read or written.
 */
#include "PresetCommands.h"

#include "JsonWriter.h"
#include "ProcessorSetup.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"
#include "presets/user/UserPresetStore.h"
#include "session/EditSession.h"

#include <algorithm>
#include <string>

namespace velmora::cli
{
namespace
{
constexpr std::string_view kUserFolder = "User";

// A folder of "Pads" is shown as "User/Pads", and no folder as "User".
std::string userFolderOf(const presets::PresetPath& path)
{
    const auto folder = path.folder();
    return folder.empty() ? std::string(kUserFolder) : std::string(kUserFolder) + "/" + folder;
}

// The notes are joined with "; "; no notes give an empty string.
std::string joined(const std::vector<std::string>& notes)
{
    std::string out;
    for (const auto& note : notes)
        out += (out.empty() ? "" : "; ") + note;
    return out;
}

// Both sides are decoded from UTF-8 before the comparison, so letter case is folded for more than
// plain ASCII.
bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return juce::String::fromUTF8(a.c_str()).equalsIgnoreCase(juce::String::fromUTF8(b.c_str()));
}
} // namespace

int runPresets(bool json, Io& io)
{
    const PresetManager manager;
    const auto& presets = PresetManager::getFactoryPresets();
    const auto user = presets::UserPresetStore::forThisUser().list();

    if (json)
    {
        JsonWriter writer(io.out);
        writer.beginArray();
        for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
        {
            writer.beginObject();
            writer.key("index").value(i);
            writer.key("name").value(presets[static_cast<size_t>(i)].name);
            writer.key("folder").value(manager.getPresetFolder(i).toStdString());
            writer.endObject();
        }
        // User presets have no index: they are chosen by name or path.
        for (const auto& entry : user.presets)
        {
            writer.beginObject();
            writer.key("name").value(entry.path.name);
            writer.key("folder").value(userFolderOf(entry.path));
            writer.key("user").value(true);
            writer.key("usable").value(entry.usable);
            writer.key("notes").value(joined(entry.notes));
            writer.endObject();
        }
        writer.endArray();
        return kExitOk;
    }

    // The width starts at 4, the length of the "NAME" heading, and grows to the longest factory or
    // user name, so the folder column lines up.
    size_t nameWidth = 4;
    for (const auto& p : presets)
        nameWidth = std::max(nameWidth, std::string(p.name).size());
    for (const auto& entry : user.presets)
        nameWidth = std::max(nameWidth, entry.path.name.size());

    const auto row =
        [&](const std::string& index, const std::string& name, const std::string& folder, const std::string& note = {})
    {
        // The index column is 7 characters wide: "INDEX" gets 2 spaces and "12" gets 5. An index
        // of 6 or more characters still gets one space.
        io.out << index << std::string(7 - std::min<size_t>(index.size(), 6), ' ') << name;
        if (!folder.empty())
            io.out << std::string(nameWidth - std::min(nameWidth, name.size()) + 2, ' ') << folder;
        if (!note.empty())
            io.out << "  [" << note << "]";
        io.out << '\n';
    };
    row("INDEX", "NAME", "FOLDER");
    for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
        row(std::to_string(i), presets[static_cast<size_t>(i)].name, manager.getPresetFolder(i).toStdString());
    for (const auto& entry : user.presets)
        row("-", entry.path.name, userFolderOf(entry.path),
            entry.usable ? joined(entry.notes) : "cannot be loaded: " + joined(entry.notes));
    return kExitOk;
}

std::optional<UserPresetChoice> findUserPreset(const std::string& text, Io& io, int& status)
{
    const auto store = presets::UserPresetStore::forThisUser();
    const auto listing = store.list();
    std::vector<presets::PresetPath> found;

    const std::string prefix = std::string(kUserFolder) + "/";
    // A "User/" prefix in any letter case means a path. Text that is exactly "User/" is too short
    // to be a path, so it is looked up as a name.
    if (text.size() > prefix.size() && sameIgnoringCase(text.substr(0, prefix.size()), prefix))
    {
        presets::PresetPath path;
        if (auto error = presets::parsePresetPath(text.substr(prefix.size()), path))
        {
            io.err << "velmora: --preset: " << *error << '\n';
            status = kExitUsage;
            return std::nullopt;
        }
        // A path finds at most one preset.
        if (store.exists(path))
            found.push_back(path);
    }
    else
    {
        // By name: exactly as written first, then in any letter case.
        for (const auto& entry : listing.presets)
            if (entry.path.name == text)
                found.push_back(entry.path);
        // The case-insensitive pass runs only when no exact match was found, so "Warm" beats
        // "warm". Two exact matches in different folders are still ambiguous.
        if (found.empty())
            for (const auto& entry : listing.presets)
                if (sameIgnoringCase(entry.path.name, text))
                    found.push_back(entry.path);
    }

    if (found.empty())
    {
        io.err << "velmora: --preset: no factory preset '" << text
               << "' and no user preset of that name ('velmora presets' lists them)\n";
        status = kExitUsage;
        return std::nullopt;
    }
    // Each candidate is printed with its full "User/..." path, which can be passed back to
    // --preset as it stands.
    if (found.size() > 1)
    {
        io.err << "velmora: --preset: '" << text << "' names " << found.size()
               << " user presets; give the one you mean with its folder:";
        for (const auto& path : found)
            io.err << " '" << prefix << path.text() << "'";
        io.err << '\n';
        status = kExitUsage;
        return std::nullopt;
    }

    // No data means the notes hold the reason. Data with notes loads, and the notes are printed as
    // warnings.
    auto read = store.read(found.front());
    const auto shown = prefix + found.front().text();
    if (!read.data)
    {
        io.err << "velmora: cannot load user preset '" << shown << "': " << joined(read.notes) << '\n';
        status = kExitFileError;
        return std::nullopt;
    }
    for (const auto& note : read.notes)
        io.err << "velmora: warning: user preset '" << shown << "': " << note << '\n';
    return UserPresetChoice { found.front(), std::move(*read.data) };
}

int runPresetSave(const PresetSaveOptions& options, Io& io)
{
    presets::PresetPath path;
    path.name = options.name;
    presets::checkFolderPath(options.folder, path.folders);

    auto store = presets::UserPresetStore::forThisUser();
    // An empty folder means the store found no place for user presets.
    if (store.folder().empty())
    {
        io.err << "velmora: there is no folder for user presets: neither XDG_DATA_HOME nor HOME is set\n";
        return kExitFileError;
    }
    // Refused before any work, as render refuses an existing OUT.
    if (!options.overwrite && store.exists(path))
    {
        io.err << "velmora: user preset '" << userFolderOf(path) << "/" << path.name
               << "' exists: give --overwrite to replace it\n";
        return kExitUsage;
    }

    int status = kExitOk;
    std::optional<UserPresetChoice> userPreset;
    // On failure findUserPreset has already printed the reason and set status, which is returned
    // unchanged.
    if (options.userPreset && !(userPreset = findUserPreset(*options.userPreset, io, status)))
        return status;

    VelmoraProcessor processor;
    if (auto error = setUpProcessor(processor, options.stateIn, options.preset, userPreset, options.settings))
    {
        io.err << "velmora: " << error->message << '\n';
        return kExitFileError;
    }

    const auto outcome = store.save(path, session::currentAsPreset(processor), options.overwrite);
    if (!outcome.ok)
    {
        io.err << "velmora: " << outcome.message << '\n';
        return kExitFileError;
    }
    // A save that succeeds may still carry a message, which is shown as a warning.
    if (!outcome.message.empty())
        io.err << "velmora: warning: " << outcome.message << '\n';
    io.out << "saved user preset '" << userFolderOf(path) << "/" << path.name << "' as " << store.fileOf(path) << '\n';
    return kExitOk;
}

} // namespace velmora::cli
