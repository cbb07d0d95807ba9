/*
 * Sets up a VelmoraProcessor as a command asks and moves its state to and from files.
 * setUpProcessor loads an optional state file, then applyPresetAndSettings lays a preset and every
 * --set over it. The state writers go through OutputFile, so a state file appears under its name
 * only when it is committed. Failures come back as a SetupError whose message starts with the
 * quoted path.
 */
#include "ProcessorSetup.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"
#include "session/EditSession.h"
#include "state/StateCodec.h"

namespace velmora::cli
{
namespace
{
// A relative path is resolved against the working directory; an absolute path is kept as it is.
juce::File fileAt(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}
} // namespace

std::optional<SetupError> loadStateFile(VelmoraProcessor& processor, const std::string& path)
{
    const auto file = fileAt(path);
    const std::string name = "cannot load " + quoted(path) + ": ";
    // The checks run before anything is read, and the size cap keeps an oversized file from being
    // loaded into memory.
    if (file.isDirectory())
        return SetupError { name + "it is a folder" };
    if (!file.existsAsFile())
        return SetupError { name + "no such file" };
    if (file.getSize() > kMaxStateFileBytes)
        return SetupError { name + "not a VELMORA state (far too large)" };

    juce::MemoryBlock blob;
    if (!file.loadFileAsData(blob))
        return SetupError { name + "it could not be read" };

    // The decoder has no side effects, so asking it first tells an unusable
    // blob apart; setStateInformation itself reports nothing, as hosts expect.
    if (!state::decodeState(blob.getData(), blob.getSize()))
        return SetupError { name + "not a usable VELMORA state (nothing was loaded)" };

    // The int cast holds because the size was capped at kMaxStateFileBytes (16 MiB).
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    return std::nullopt;
}

std::optional<SetupError> checkWritable(const std::string& path)
{
    if (auto error = OutputFile::checkWritable(path))
        return SetupError { *error };
    return std::nullopt;
}

std::optional<SetupError> writeStateFile(VelmoraProcessor& processor, const std::string& path, OutputFile& file)
{
    if (auto error = file.open(path))
        return SetupError { *error };
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    // On success the file is left open and uncommitted for the caller. On failure it is abandoned,
    // so no partial file stays behind.
    if (!file.stream()->write(blob.getData(), blob.getSize()))
    {
        file.abandon();
        return SetupError { "cannot write " + quoted(path) + ": write error (disk full?)" };
    }
    return std::nullopt;
}

std::optional<SetupError> saveStateFile(VelmoraProcessor& processor, const std::string& path)
{
    OutputFile file;
    if (auto error = writeStateFile(processor, path, file))
        return error;
    // Nothing appears under the path until this commit succeeds.
    if (auto error = file.commit())
        return SetupError { *error };
    return std::nullopt;
}

void applyPresetAndSettings(VelmoraProcessor& processor, std::optional<int> preset,
                            const std::optional<UserPresetChoice>& userPreset,
                            const std::vector<ParameterSetting>& settings, const EngineSwitches& switches)
{
    // The switches only turn options on; a switch not given leaves whatever the loaded state set.
    if (switches.highQuality)
        processor.highQuality = true;
    if (switches.truePeak)
        processor.truePeakCeiling = true;
    // Order sets precedence: the factory preset, then a user preset, then each setting. When both
    // presets are given, the user preset applies last.
    if (preset)
        PresetManager::applyFactoryPreset(processor, *preset);
    if (userPreset)
        session::applyUserPreset(processor, userPreset->path.text(), userPreset->data);
    for (const auto& s : settings)
        if (auto* parameter = processor.apvts.getParameter(s.id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(s.value));
}

std::optional<SetupError> setUpProcessor(VelmoraProcessor& processor, const std::optional<std::string>& stateIn,
                                         std::optional<int> preset, const std::optional<UserPresetChoice>& userPreset,
                                         const std::vector<ParameterSetting>& settings, const EngineSwitches& switches)
{
    // The state loads first, so the preset and settings override it. A failed load returns before
    // anything else is applied.
    if (stateIn)
        if (auto error = loadStateFile(processor, *stateIn))
            return error;
    applyPresetAndSettings(processor, preset, userPreset, settings, switches);
    return std::nullopt;
}

} // namespace velmora::cli
