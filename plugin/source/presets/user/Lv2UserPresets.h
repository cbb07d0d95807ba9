#pragma once

#include "presets/user/PresetFile.h"
#include "presets/user/PresetNames.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace juce
{
class MemoryBlock;
}

// The user presets as LV2 presets of the plug-in, in a bundle of their own in
// the user's LV2 folder, so that a host that never shows our editor (jalv, a
// headless box) lists them in its own preset menu. Each carries the preset as
// a state blob marked as a preset: loading it sets the parameters and the
// preset's name, and leaves the rest of the plug-in's state alone.
namespace velmora::presets
{

inline constexpr std::string_view kLv2BundleName = "VELMORA-user-presets.lv2";

struct Lv2Preset
{
    PresetPath path;
    PresetData data;
};

std::string lv2PresetUri(const PresetPath& path);

// The blob a host hands back to the plug-in when the preset is chosen.
void lv2PresetState(const Lv2Preset& preset, juce::MemoryBlock& blob);

std::string lv2PresetTurtle(const Lv2Preset& preset);
std::string lv2ManifestTurtle(const std::vector<Lv2Preset>& presets);

// Makes the bundle hold exactly these presets: each written whole, stale
// ones removed, the bundle itself removed when there are none. The reason
// when it could not.
std::optional<std::string> writeLv2Bundle(const std::string& bundle, const std::vector<Lv2Preset>& presets);

} // namespace velmora::presets
