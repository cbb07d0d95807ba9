#pragma once

#include "CommandLine.h"
#include "Io.h"

#include "presets/user/PresetFile.h"
#include "presets/user/PresetNames.h"

#include <optional>
#include <string>

namespace velmora::cli
{

// "velmora presets": index, name and folder of every factory preset, then
// every user preset (folder "User/...").
int runPresets(bool json, Io& io);

// "velmora preset save NAME": the settings, made as for a render, saved as a
// user preset.
int runPresetSave(const PresetSaveOptions& options, Io& io);

// A user preset named on the command line, read and ready to apply.
struct UserPresetChoice
{
    presets::PresetPath path;
    presets::PresetData data;
};

// Finds and reads the user preset `--preset` named: "User/Sub/Name" by its
// place, a bare name wherever it is (two of that name are ambiguous). On
// failure says why on io.err and sets `status` (2: no such preset, 1: it
// cannot be read); notes about a preset that loads are printed as warnings.
std::optional<UserPresetChoice> findUserPreset(const std::string& text, Io& io, int& status);

} // namespace velmora::cli
