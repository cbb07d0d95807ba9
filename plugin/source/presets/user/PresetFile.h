#pragma once

#include "ParameterTable.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a user preset file: XML, as the saved state is, one parameter
// to a line so that a person can read and diff it:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <VelmoraPreset format="1" name="Big Cinema Dark" hissEnabled="1">
//     <PARAM id="mix" value="0.25"/>
//     ...
//   </VelmoraPreset>
//
// Values are in the parameters' own units (a list's index, a switch's 0 or
// 1), by id as the state stores them, so a value reads the same in both.
namespace velmora::presets
{

inline constexpr int kPresetFormat = 1;
inline constexpr std::string_view kPresetExtension = ".velmorapreset";
inline constexpr std::string_view kPresetElement = "VelmoraPreset";
// A preset is a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxPresetFileBytes = 256 * 1024;

// What a preset holds: a value for each parameter it sets, in real units,
// and the page-side switch a preset carries.
struct PresetData
{
    std::string name;
    std::array<std::optional<float>, params::kNumParameters> values {};
    bool hissEnabled = false;
};

// A file read back: its data, or nothing when it cannot be used, and what
// the user is told about it either way.
struct ReadPreset
{
    std::optional<PresetData> data;
    std::vector<std::string> notes;
};

std::string writePresetText(const PresetData& preset);

// Never throws and never trusts the text: a file that is not a preset of
// ours is refused with a note; unknown settings are ignored, missing or
// unreadable ones left out (the parameter keeps its value) and values out of
// range brought into it, each with a note. A file of a newer format is read
// for what this version knows.
ReadPreset readPresetText(std::string_view text);

} // namespace velmora::presets
