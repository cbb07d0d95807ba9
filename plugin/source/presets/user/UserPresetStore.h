#pragma once

#include "presets/user/PresetFile.h"
#include "presets/user/PresetNames.h"

#include <optional>
#include <string>
#include <vector>

// The user's own presets: one file per preset in a folder of the user's data
// ($XDG_DATA_HOME/VELMORA/Presets, ~/.local/share/VELMORA/Presets when that
// is unset), its sub-folders the browser's folders. Plain C++ on the file
// system, shared by the editor, the standalone app and the command-line tool;
// never used on the audio thread.
//
// Every write is whole or not at all (files/PartialFile.h), every name is
// checked before it touches the file system, and each operation reports
// what went wrong in words for the user. Each saved preset is also kept as an
// LV2 preset of the plug-in, so hosts that never show the editor list it.
namespace velmora::presets
{

struct UserPresetEntry
{
    PresetPath path;
    std::vector<std::string> notes; // what is odd or wrong with the file
    bool usable = true;             // false: it cannot be loaded at all
};

struct UserPresetListing
{
    std::vector<UserPresetEntry> presets; // by folder, then by name
    std::vector<std::string> folders;     // every sub-folder, empty ones too: "Sub", "Sub/Deeper"
};

// What an operation did: an error (nothing changed), or done, with a note
// when a side matter (the LV2 copy) could not be kept up.
struct StoreOutcome
{
    bool ok = true;
    std::string message;
};

class UserPresetStore
{
public:
    // `lv2Bundle` empty: no LV2 copies are kept.
    explicit UserPresetStore(std::string presetsFolder, std::string lv2Bundle = {});

    // The folders for this user, from the environment; empty when there is
    // neither XDG_DATA_HOME nor HOME.
    static std::string defaultFolder();
    static std::string defaultLv2Bundle();
    static UserPresetStore forThisUser();

    const std::string& folder() const { return root; }

    // Reads every preset file, so that damaged ones carry their notes. Files
    // and folders whose names could not be a preset's or a folder's, hidden
    // files and anything deeper than kMaxFolderDepth are not listed.
    UserPresetListing list() const;

    ReadPreset read(const PresetPath& path) const;
    bool exists(const PresetPath& path) const;

    // Writes a preset. An existing one is replaced only with `overwrite`.
    StoreOutcome save(const PresetPath& path, const PresetData& preset, bool overwrite);
    // Renames within its folder; never over another preset.
    StoreOutcome rename(const PresetPath& from, const std::string& newName);
    StoreOutcome remove(const PresetPath& path);

    // The folder on disk for a folder path ("" the top), created if needed;
    // empty with `error` set when it cannot be.
    std::string makeFolder(const std::vector<std::string>& folders, std::string& error) const;

    std::string fileOf(const PresetPath& path) const;

    // Rewrites the LV2 copies from the presets as they are now.
    StoreOutcome syncLv2() const;

private:
    std::string root;
    std::string lv2Bundle;
};

} // namespace velmora::presets
