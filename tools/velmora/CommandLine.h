#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::cli
{

// What `render` writes, named by OUT's extension.
enum class AudioFileFormat
{
    Wav,
    Aiff,
    Flac
};

const char* formatName(AudioFileFormat format); // "WAV", "AIFF", "FLAC"

// A parameter assignment from --set, already checked against the table.
struct ParameterSetting
{
    std::string id;
    float value = 0.0f;
};

// --preset when it names no factory preset: a user preset, looked up when the
// command runs ("Name", or "User/Sub/Name" with its folder).
using UserPresetName = std::optional<std::string>;

// --hq and --true-peak: the engine's two switches of the saved state, turned
// on; a state loaded with one on keeps it on without its flag.
struct EngineSwitches
{
    bool highQuality = false;
    bool truePeak = false;
};

struct RenderOptions
{
    std::optional<std::string> input; // none: the built-in demo
    std::string output;
    AudioFileFormat format = AudioFileFormat::Wav;
    std::vector<ParameterSetting> settings;
    int blockSize = 512;
    std::optional<double> tailSeconds; // none: until the output has died away
    int bits = 24;                     // 16, 24, or 32 (float)
    bool latencyCompensation = true;
    bool quiet = false;
    bool overwrite = false;              // without IN: may replace an existing OUT with the demo
    std::optional<int> preset;           // a factory preset, applied before `settings`
    UserPresetName userPreset;           // or a user preset
    std::optional<std::string> stateIn;  // a state blob loaded before everything else
    std::optional<std::string> stateOut; // where to save the state after the render
    EngineSwitches switches;
};

// "state dump FILE" and "state make OUT".
struct StateOptions
{
    std::string file;
    std::optional<int> preset;
    UserPresetName userPreset;
    std::vector<ParameterSetting> settings;
    EngineSwitches switches;
};

// "preset save NAME": the settings to save, built as for a render.
struct PresetSaveOptions
{
    std::string name;
    std::string folder; // "Sub/Deeper" under the user folder, "" for its top
    std::optional<std::string> stateIn;
    std::optional<int> preset;
    UserPresetName userPreset;
    std::vector<ParameterSetting> settings;
    bool overwrite = false;
};

struct Invocation
{
    enum class Verb
    {
        Help,
        Version,
        Render,
        Params,
        Info,
        Presets,
        StateDump,
        StateMake,
        PresetSave
    };

    Verb verb = Verb::Help;
    std::string helpTopic; // Help: a command ("render", "state dump"), or empty for all of them
    RenderOptions render;
    StateOptions state;
    PresetSaveOptions presetSave;
    bool json = false;
    double sampleRate = 48000.0;
};

struct ParseError
{
    std::string message;
};

// Every argument of every verb is parsed here, so the grammar stays in one place.
std::variant<Invocation, ParseError> parseCommandLine(const std::vector<std::string>& args);

// The usage of one command ("render", "state", "state make"), or of all of
// them for an empty name.
std::string usageText(const std::string& command = {});

} // namespace velmora::cli
