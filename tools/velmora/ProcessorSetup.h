#pragma once

#include "CommandLine.h"
#include "OutputFile.h"
#include "PresetCommands.h"

#include <optional>
#include <string>
#include <vector>

class VelmoraProcessor;

namespace velmora::cli
{

// Anything bigger is no state of ours; refusing it spares reading it whole.
inline constexpr long long kMaxStateFileBytes = 16ll << 20;

struct SetupError
{
    std::string message;
};

// Reads a state file and loads it through setStateInformation, as a host
// would. Fails, with nothing loaded, when the file cannot be read or is not
// a usable state.
std::optional<SetupError> loadStateFile(VelmoraProcessor& processor, const std::string& path);

// Fails when the file could not be written whole; never leaves a partial file
// under the name.
std::optional<SetupError> saveStateFile(VelmoraProcessor& processor, const std::string& path);

// Writes the state into `file`, opened on `path`, for its owner to commit
// together with other output.
std::optional<SetupError> writeStateFile(VelmoraProcessor& processor, const std::string& path, OutputFile& file);

// Fails when the file could not be written there: a folder, no such folder,
// no permission. Lets a command stop before doing its work.
std::optional<SetupError> checkWritable(const std::string& path);

// The preset first (a factory one, or a user one, which sets mix and the gains
// only when the state loaded says user presets do), then every --set in
// order, so a --set wins; then the switches asked for are turned on.
void applyPresetAndSettings(VelmoraProcessor& processor, std::optional<int> preset,
                            const std::optional<UserPresetChoice>& userPreset,
                            const std::vector<ParameterSetting>& settings, const EngineSwitches& switches = {});

// A processor set up as a command asks: the saved state `stateIn` first, when
// given, then the preset and the settings as above. Fails, with nothing
// applied, when the state cannot be loaded.
std::optional<SetupError> setUpProcessor(VelmoraProcessor& processor, const std::optional<std::string>& stateIn,
                                         std::optional<int> preset, const std::optional<UserPresetChoice>& userPreset,
                                         const std::vector<ParameterSetting>& settings,
                                         const EngineSwitches& switches = {});

} // namespace velmora::cli
