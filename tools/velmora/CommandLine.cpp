/*
 * Turns the words of a velmora command line into an Invocation or a ParseError, and builds the
 * usage texts. describe declares every command to CLI11, and parseCommandLine parses the reversed
 * words and turns a help request into a help topic. After that, misplacedValue and then interpret
 * check what CLI11 let through. interpret hands each command to its own interpret function, which
 * copies the values into the Invocation and rejects bad ones with a message. commandUsage and
 * usageText hold the help texts, and interpretHelp also uses them to decide whether a topic
 * exists.
 */
#include "CommandLine.h"

#include "ParameterArguments.h"

#include "presets/PresetManager.h"
#include "presets/user/PresetNames.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace velmora::cli
{
namespace
{
// Upper bound for --block, checked in interpretRender and named in its error message.
constexpr int kMaxBlockSize = 16384;
// Upper bound for --tail; the error message in interpretRender writes the limit out as 60, so the
// two change together.
constexpr double kMaxTailSeconds = 60.0;

// The whole text must be one integer: from_chars skips no spaces and takes no '+', so ' 5', '+5'
// and '12x' fail, as do an empty text and a value outside T's range.
template <typename T>
bool parseWhole(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Same rule as parseWhole for a decimal number, and it also refuses the infinity and NaN
// from_chars can read: 'inf' fails, and so does '1e400', which is out of range.
bool parseReal(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    // The characters are passed as unsigned char, so tolower never gets a negative value; texts of
    // different lengths differ at once.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The format OUT's extension names, any letter case. A name without one (a
// device such as /dev/stdout, a FIFO) gets WAV.
std::optional<AudioFileFormat> formatOfOutput(const std::string& path)
{
    // Only the part after the last slash is examined, so a dot in a folder name does not count:
    // 'out.d/mix' is WAV.
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot, as in '.mix', is not taken as an extension, so that name also gets WAV.
    if (dot == std::string::npos || dot == 0)
        return AudioFileFormat::Wav;
    const std::string extension = name.substr(dot);
    if (sameIgnoringCase(extension, ".wav"))
        return AudioFileFormat::Wav;
    if (sameIgnoringCase(extension, ".aif") || sameIgnoringCase(extension, ".aiff"))
        return AudioFileFormat::Aiff;
    if (sameIgnoringCase(extension, ".flac"))
        return AudioFileFormat::Flac;
    // Any other extension, such as '.mp3', is refused rather than written as WAV.
    return std::nullopt;
}

// A factory preset by index or by name, any letter case; any other name is
// a user preset's, looked up when the command runs.
std::variant<int, std::string, ParseError> parsePreset(const std::string& text)
{
    const auto& presets = PresetManager::getFactoryPresets();
    int index = -1;
    // Text that reads as a whole number is always an index and never a name: '3' picks the fourth
    // factory preset, and '-1' or too large a number is an error.
    if (parseWhole(text, index))
    {
        if (index >= 0 && index < PresetManager::numFactoryPresets)
            return index;
        return ParseError { "--preset: no factory preset '" + text + "'; give an index from 0 to " +
                            std::to_string(PresetManager::numFactoryPresets - 1) +
                            " or a name ('velmora presets' lists them)" };
    }
    // Names are compared case-blind, and the first match wins.
    for (size_t i = 0; i < presets.size(); ++i)
        if (sameIgnoringCase(text, presets[i].name))
            return static_cast<int>(i);
    // Empty text cannot be an index, because parseWhole refuses it, so it is caught here before it
    // could become a user preset name.
    if (text.empty())
        return ParseError { "--preset needs a value" };
    // Anything else is kept as a user preset name; whether that preset exists is found out only
    // when the command runs.
    return text;
}

// Every command and option the tool takes. CLI11 only sorts the words of a
// line; what a value means is checked afterwards, in this tool's own words,
// so that --help anywhere on a line still wins over a bad value. Extras are
// allowed (every command inherits that) so that an unknown word, too, is
// reported with the command it was given to.
void describe(CLI::App& app)
{
    app.allow_extras();
    // Inherited as well: once a command is chosen, "help render" and
    // "render help" read the second word as a plain word.
    app.require_subcommand(0, 1);
    // An option given twice keeps its last value, as it always has.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The top-level --version, which interpret treats like the version command.
    app.add_flag("--version");

    // Words taken in any number; how many is for the command to judge.
    const auto words = [](CLI::App& command, const std::string& name)
    { command.add_option(name)->expected(-1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll); };
    // A value is optional to CLI11, so that a missing one is left empty for
    // misplacedValue() to report, and a following --help is still seen as help.
    const auto value = [](CLI::App& command, const std::string& name)
    { return command.add_option(name)->expected(0, 1); };
    // The options shared by render, state make and preset save, all read back by interpretSetup.
    const auto setup = [value](CLI::App& command)
    {
        value(command, "--preset");
        // TakeAll overrides the TakeLast default, so every --set is kept, in the order given.
        value(command, "--set")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command.add_flag("--hq");
        command.add_flag("--true-peak");
    };

    app.add_subcommand("version");
    // help takes its topic words as COMMAND, and interpretHelp joins them.
    words(*app.add_subcommand("help"), "COMMAND");

    auto& render = *app.add_subcommand("render");
    words(render, "FILES");
    setup(render);
    // These values come back as strings through valueOf and are checked in interpretRender.
    for (const char* option : { "--state-in", "--state-out", "--block", "--tail", "--bits" })
        value(render, option);
    // '-q,--quiet' gives one flag two names; interpretRender counts it under --quiet.
    for (const char* flag : { "--no-latency-compensation", "--overwrite", "-q,--quiet" })
        render.add_flag(flag);

    app.add_subcommand("params")->add_flag("--json");
    app.add_subcommand("presets")->add_flag("--json");
    auto& info = *app.add_subcommand("info");
    info.add_flag("--json");
    value(info, "--rate");

    auto& state = *app.add_subcommand("state");
    auto& dump = *state.add_subcommand("dump");
    words(dump, "FILE");
    dump.add_flag("--json");
    auto& make = *state.add_subcommand("make");
    words(make, "OUT");
    setup(make);

    // preset has only the save subcommand, and interpretPresetSave refuses any other word.
    auto& save = *app.add_subcommand("preset")->add_subcommand("save");
    words(save, "NAME");
    setup(save);
    value(save, "--folder");
    value(save, "--state-in");
    save.add_flag("--overwrite");
}

using Parsed = std::variant<Invocation, ParseError>;

// The last value given to an option, if it was given at all.
std::optional<std::string> valueOf(const CLI::App& command, const std::string& option)
{
    // get_option throws for an option the command does not declare, so only names that describe
    // gave to that command are passed here; the back of the list is the last value given.
    const auto& results = command.get_option(option)->results();
    return results.empty() ? std::nullopt : std::optional(results.back());
}

// A word CLI11 could not place in `command` ("state dump"): an option it does
// not take, or a word where it takes none.
std::optional<ParseError> unknownWord(const CLI::App& command, const std::string& name, const std::string& what)
{
    // With extras allowed, words CLI11 could not place end up in remaining(); only the first one
    // is named in the error.
    const auto rest = command.remaining();
    if (rest.empty())
        return std::nullopt;
    return ParseError { name + ": unknown " + what + " '" + rest.front() + "'" };
}

// --preset, --set, --hq and --true-peak, taken by the commands that set up a
// processor.
std::optional<ParseError> interpretSetup(const CLI::App& command, std::optional<int>& preset,
                                         UserPresetName& userPreset, std::vector<ParameterSetting>& settings,
                                         EngineSwitches& switches)
{
    // Only render and state make take the switches.
    const auto given = [&command](const char* flag)
    {
        const auto* option = command.get_option_no_throw(flag);
        return option != nullptr && option->count() > 0;
    };
    // A flag the command does not declare counts as not given.
    switches.highQuality = given("--hq");
    switches.truePeak = given("--true-peak");
    // --preset is read before --set, so its error is the one returned when both are bad.
    if (const auto text = valueOf(command, "--preset"))
    {
        auto parsed = parsePreset(*text);
        if (auto* error = std::get_if<ParseError>(&parsed))
            return *error;
        // A factory preset fills the index and a user preset fills the name; only one of the two
        // is set.
        if (const auto* index = std::get_if<int>(&parsed))
            preset = *index;
        else
            userPreset = std::get<std::string>(parsed);
    }
    // Each --set is parsed in order, stopping at the first bad one; a std::string alternative in
    // parseAssignment's result is its error text.
    for (const auto& text : command.get_option("--set")->results())
    {
        auto parsed = parseAssignment(text);
        if (auto* error = std::get_if<std::string>(&parsed))
            return ParseError { *error };
        auto& [id, value] = std::get<std::pair<std::string, float>>(parsed);
        settings.push_back({ id, value });
    }
    return std::nullopt;
}

Parsed interpretRender(const CLI::App& command)
{
    // Unknown options are reported before any value is checked.
    if (auto error = unknownWord(command, "render", "option"))
        return *error;
    Invocation inv;
    inv.verb = Invocation::Verb::Render;
    auto& r = inv.render;
    if (auto error = interpretSetup(command, r.preset, r.userPreset, r.settings, r.switches))
        return *error;

    r.stateIn = valueOf(command, "--state-in");
    r.stateOut = valueOf(command, "--state-out");

    // The value must be a whole number from 1 to kMaxBlockSize: '0' and '512k' fail, '512' passes.
    if (const auto v = valueOf(command, "--block"))
        if (!parseWhole(*v, r.blockSize) || r.blockSize < 1 || r.blockSize > kMaxBlockSize)
            return ParseError { "--block takes a whole number of samples from 1 to " + std::to_string(kMaxBlockSize) +
                                ", got '" + *v + "'" };
    // 'auto' leaves tailSeconds as the Invocation already has it; any other value must be a number
    // of seconds from 0 to kMaxTailSeconds, such as '2.5'.
    if (const auto v = valueOf(command, "--tail"); v && *v != "auto")
    {
        double seconds = 0.0;
        if (!parseReal(*v, seconds) || seconds < 0.0 || seconds > kMaxTailSeconds)
            return ParseError { "--tail takes 'auto' or seconds from 0 to 60, got '" + *v + "'" };
        r.tailSeconds = seconds;
    }
    if (const auto v = valueOf(command, "--bits"))
    {
        // '32' is taken the same as '32f'; both store 32, which the format check below treats as
        // float.
        if (*v == "16" || *v == "24")
            r.bits = *v == "16" ? 16 : 24;
        else if (*v == "32f" || *v == "32")
            r.bits = 32;
        else
            return ParseError { "--bits takes 16, 24 or 32f, got '" + *v + "'" };
    }
    // The flags are counted, so giving one twice is the same as giving it once.
    r.latencyCompensation = command.count("--no-latency-compensation") == 0;
    r.overwrite = command.count("--overwrite") > 0;
    r.quiet = command.count("--quiet") > 0;

    // One file is OUT, and two are IN then OUT: 'a.wav b.flac' reads a.wav and writes b.flac.
    const auto& files = command.get_option("FILES")->results();
    if (files.empty())
        return ParseError { "render needs an output file: velmora render [IN] OUT" };
    if (files.size() > 2)
        return ParseError { "render takes at most two files, IN and OUT; got " + std::to_string(files.size()) };
    if (files.size() == 2)
        r.input = files.front();
    r.output = files.back();

    // Both are known before any file is touched, so a render is never run
    // only to be written in a format the name does not promise.
    const auto format = formatOfOutput(r.output);
    // An extension formatOfOutput does not know fails here.
    if (!format)
        return ParseError { "render: cannot tell the format of '" + r.output +
                            "' from its extension; name OUT .wav, .aif, .aiff or .flac" };
    r.format = *format;
    // 32-bit float fits WAV only, so '--bits 32f out.flac' fails here.
    if (r.bits == 32 && r.format != AudioFileFormat::Wav)
        return ParseError { std::string("--bits 32f: ") + formatName(r.format) +
                            " holds 16- or 24-bit integer audio only; name OUT .wav for 32-bit float" };
    return inv;
}

Parsed interpretStateDump(const CLI::App& command)
{
    if (auto error = unknownWord(command, "state dump", "option"))
        return *error;
    const auto& files = command.get_option("FILE")->results();
    // Zero words and more than one are both refused.
    if (files.size() != 1)
        return ParseError { "state dump takes one state file: velmora state dump FILE [--json]" };
    Invocation inv;
    inv.verb = Invocation::Verb::StateDump;
    inv.json = command.count("--json") > 0;
    inv.state.file = files.front();
    return inv;
}

Parsed interpretStateMake(const CLI::App& command)
{
    if (auto error = unknownWord(command, "state make", "option"))
        return *error;
    Invocation inv;
    inv.verb = Invocation::Verb::StateMake;
    // Setup is read before the file count is checked, so a bad --preset is reported even when OUT
    // is missing.
    if (auto error =
            interpretSetup(command, inv.state.preset, inv.state.userPreset, inv.state.settings, inv.state.switches))
        return *error;
    const auto& files = command.get_option("OUT")->results();
    if (files.size() != 1)
        return ParseError { "state make takes one output file: velmora state make OUT [--preset P] [--set ID=VALUE]" };
    inv.state.file = files.front();
    return inv;
}

Parsed interpretState(const CLI::App& state)
{
    // A word after 'state' that is neither dump nor make ends up in remaining().
    if (!state.remaining().empty())
        return ParseError { "state: unknown subcommand '" + state.remaining().front() + "'; use dump or make" };
    if (state.get_subcommands().empty())
        return ParseError { "state needs a subcommand: dump or make" };
    const auto& command = *state.get_subcommands().front();
    // Only dump and make are declared under state, so any choice other than dump is make.
    return command.get_name() == "dump" ? interpretStateDump(command) : interpretStateMake(command);
}

Parsed interpretPresetSave(const CLI::App& preset)
{
    if (!preset.remaining().empty())
        return ParseError { "preset: unknown subcommand '" + preset.remaining().front() + "'; use save" };
    if (preset.get_subcommands().empty())
        return ParseError { "preset needs a subcommand: save" };
    const auto& command = *preset.get_subcommands().front();
    if (auto error = unknownWord(command, "preset save", "option"))
        return *error;
    Invocation inv;
    inv.verb = Invocation::Verb::PresetSave;
    auto& p = inv.presetSave;
    EngineSwitches noSwitches; // a preset holds parameters only
    // Setup errors are reported before the name count and the name itself are checked.
    if (auto error = interpretSetup(command, p.preset, p.userPreset, p.settings, noSwitches))
        return *error;
    p.stateIn = valueOf(command, "--state-in");
    p.overwrite = command.count("--overwrite") > 0;
    const auto& names = command.get_option("NAME")->results();
    if (names.size() != 1)
        return ParseError { "preset save takes one name: velmora preset save NAME [--folder SUB] [--state-in FILE] "
                            "[--set ID=VALUE]... [--overwrite]" };
    p.name = names.front();
    // Without --folder the path is empty, and the preset goes straight into the user folder.
    p.folder = valueOf(command, "--folder").value_or("");

    // Checked here, so that nothing is built or written for a name that
    // cannot be one.
    if (auto error = presets::checkName(p.name, presets::NameKind::Preset))
        return ParseError { "preset save: " + *error +
                            (p.name.find('/') != std::string::npos ? " (put it in a sub-folder with --folder)" : "") };
    // Any error that checkFolderPath gives is reported under --folder.
    std::vector<std::string> pieces;
    if (auto error = presets::checkFolderPath(p.folder, pieces))
        return ParseError { "--folder: " + *error };
    return inv;
}

Parsed interpretListing(const CLI::App& command, Invocation::Verb verb)
{
    // The listing commands take no positional words, so any leftover is reported as an unknown
    // argument.
    if (auto error = unknownWord(command, command.get_name(), "argument"))
        return *error;
    Invocation inv;
    inv.verb = verb;
    inv.json = command.count("--json") > 0;
    // Only info has --rate, so params and presets return here.
    if (verb != Invocation::Verb::Info)
        return inv;
    // The rate must be a finite number of Hz from 8000 to 768000: '44.1k' fails, '44100' passes.
    if (const auto v = valueOf(command, "--rate"))
        if (!parseReal(*v, inv.sampleRate) || inv.sampleRate < 8000.0 || inv.sampleRate > 768000.0)
            return ParseError { "--rate takes a sample rate in Hz from 8000 to 768000, got '" + *v + "'" };
    return inv;
}

// "help COMMAND [SUBCOMMAND]" is the same as "COMMAND [SUBCOMMAND] --help".
Parsed interpretHelp(const CLI::App& command)
{
    Invocation inv;
    // The topic is the words joined by single spaces: 'help state dump' gives 'state dump'.
    for (const auto& word : command.get_option("COMMAND")->results())
        inv.helpTopic += (inv.helpTopic.empty() ? "" : " ") + word;
    // The first word CLI11 left over is added as well, so it becomes part of the topic checked
    // below.
    if (const auto rest = command.remaining(); !rest.empty())
        inv.helpTopic += (inv.helpTopic.empty() ? "" : " ") + rest.front();
    // An empty topic is valid and stands for the overall usage; any other topic must have usage
    // text.
    if (!inv.helpTopic.empty() && usageText(inv.helpTopic).empty())
        return ParseError { "help: unknown command '" + inv.helpTopic + "'" };
    return inv;
}

Parsed interpret(const CLI::App& app)
{
    // A word left at the top level is neither a command nor a known option.
    if (!app.remaining().empty())
        return ParseError { "unknown command '" + app.remaining().front() + "'" };
    Invocation inv;
    const auto chosen = app.get_subcommands();
    // --version wins over any command given with it.
    if (app.count("--version") > 0 || (!chosen.empty() && chosen.front()->get_name() == "version"))
    {
        inv.verb = Invocation::Verb::Version;
        return inv;
    }
    if (chosen.empty())
        return ParseError { "no command given" };
    const auto& command = *chosen.front();
    const auto& name = command.get_name();
    if (name == "help")
        return interpretHelp(command);
    if (name == "render")
        return interpretRender(command);
    if (name == "state")
        return interpretState(command);
    if (name == "preset")
        return interpretPresetSave(command);
    // After the branches above, the only commands left are params, presets and info, which are all
    // listings.
    return interpretListing(command, name == "params"    ? Invocation::Verb::Params
                                     : name == "presets" ? Invocation::Verb::Presets
                                                         : Invocation::Verb::Info);
}

// What CLI11 lets through but this tool refuses: an option left without a
// value (last on the line, before another option, or "--tail="), and a switch
// given one ("--quiet=false" must not mean quiet).
std::optional<ParseError> misplacedValue(const CLI::App& command)
{
    // Positional words are skipped; only options and flags are checked.
    for (const auto* option : command.get_options([](const CLI::Option* o) { return !o->get_positional(); }))
    {
        // An option that can take a value has an expected maximum above 0, and a flag has 0.
        const bool takesValue = option->get_expected_max() > 0;
        for (const auto& value : option->results())
            if (takesValue ? value.empty() : value != "true")
                return ParseError { option->get_name() + (takesValue ? " needs a value" : " takes no value") };
    }
    // Chosen subcommands are checked too, depth first, and the first error wins, so 'state make
    // OUT --preset' is caught.
    for (const auto* chosen : command.get_subcommands())
        if (auto error = misplacedValue(*chosen))
            return error;
    return std::nullopt;
}

// The commands a parse went into, as far as it got: "state make".
std::string commandPath(const CLI::App& app)
{
    std::string path;
    // Each step follows the first chosen subcommand until none is left; when no command was
    // chosen, the path is empty.
    for (const auto* command = &app; !command->get_subcommands().empty();)
    {
        command = command->get_subcommands().front();
        path += (path.empty() ? "" : " ") + command->get_name();
    }
    return path;
}
} // namespace

std::variant<Invocation, ParseError> parseCommandLine(const std::vector<std::string>& args)
{
    CLI::App app;
    describe(app);
    try
    {
        // CLI11 takes the words last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        // The usage of the deepest command on the line; "help --help" is
        // the usage of them all.
        Invocation inv;
        // The topic is where the parse stopped: 'state make --help' gives 'state make'.
        inv.helpTopic = commandPath(app);
        // 'help --help' gives the path 'help', which is cleared so the overall usage is shown.
        if (inv.helpTopic == "help")
            inv.helpTopic.clear();
        return inv;
    }
    catch (const CLI::ParseError& e)
    {
        const auto path = commandPath(app);
        // The command path goes in front of CLI11's message when there is one, as in 'render:
        // ...'.
        return ParseError { (path.empty() ? "" : path + ": ") + e.what() };
    }
    // This runs only after a parse that threw nothing, and before any value is interpreted.
    if (auto error = misplacedValue(app))
        return *error;
    return interpret(app);
}

const char* formatName(AudioFileFormat format)
{
    switch (format)
    {
    case AudioFileFormat::Wav: return "WAV";
    case AudioFileFormat::Aiff: return "AIFF";
    case AudioFileFormat::Flac: return "FLAC";
    }
    // Reached only for a value outside the three enumerators.
    return "WAV";
}

namespace
{
// Shared by the render usage and the overall usage, where it is indented by four spaces.
constexpr const char* kRenderOptions =
    R"(  --preset INDEX|NAME     start from a preset (applied before --set): a factory
                          one by index or name, or a user preset by name or as
                          "User/Sub/Name"
  --set ID=VALUE          set a parameter (repeatable): a bare number is the raw
                          value (mix=0.3); with a unit it is read as the editor
                          shows it (mix=40%, expanse=500ms, hpf_freq=2k,
                          output_gain=-6dB, lpf_freq=bypass, char_pos=Last)
  --hq                    high quality: the drive, dream and derez oversampled
  --true-peak             hold the output under 0 dBTP (4x oversampled peaks),
                          not only its samples under 0 dBFS
  --state-in FILE         load a saved state first (before --preset and --set)
  --state-out FILE        save the state after the render
  --block N               host block size in samples (default 512)
  --tail SECONDS|auto     render past the input's end (default auto: until the
                          output stays below -90 dBFS for a second, at most 60 s)
  --bits 16|24|32f        output sample format (default 24; 32f for WAV only)
  --no-latency-compensation
                          keep the plug-in's latency at the start of the output
  --quiet                 print nothing but errors and warnings
  --overwrite             without IN, replace an existing OUT with the demo
)";

// Appended to every command's usage and to the overall usage.
constexpr const char* kExitStatus =
    "exit status: 0 done, 1 a file could not be read, written or used, 2 bad arguments\n";

// Every line gets the spaces, including a last line without a newline: 'a', newline, 'b' with 2
// spaces gives '  a', newline, '  b'. Empty text stays empty.
std::string indented(const std::string& text, size_t spaces)
{
    std::string out;
    size_t from = 0;
    while (from < text.size())
    {
        const auto newline = text.find('\n', from);
        const auto end = newline == std::string::npos ? text.size() : newline + 1;
        out += std::string(spaces, ' ') + text.substr(from, end - from);
        from = end;
    }
    return out;
}

// An unknown command gives an empty string, which usageText passes on and interpretHelp reports as
// an unknown command.
std::string commandUsage(const std::string& command)
{
    if (command == "render")
        return std::string(R"(usage: velmora render [IN] OUT [options]

Processes IN (WAV, AIFF, FLAC or Ogg Vorbis; without IN, a built-in demo)
through VELMORA and writes OUT in the format its extension names: .wav, .aif
or .aiff, .flac (no extension: WAV). No output may be an input (IN,
--state-in) or the other output.

options:
)") + kRenderOptions;
    if (command == "params")
        return R"(usage: velmora params [--json]

The parameters in host order: ID, name, range, default, automatable.
)";
    if (command == "presets")
        return R"(usage: velmora presets [--json]

The factory presets (index, name, folder), then the user presets (folder
"User/..."; a damaged one is marked with what is wrong with it).
)";
    // 'preset' alone shows the usage of save, its only subcommand.
    if (command == "preset save" || command == "preset")
        return R"(usage: velmora preset save NAME [--folder SUB] [--state-in FILE] [--preset P]
                           [--set ID=VALUE]... [--overwrite]

Saves a user preset, as the editor's Save does: a saved state first, then the
preset, then every --set. The preset goes into the user folder
($XDG_DATA_HOME/VELMORA/Presets, or ~/.local/share/VELMORA/Presets), in its
sub-folder SUB ("Pads/Soft") when given. An existing preset of that name is
replaced only with --overwrite.
)";
    if (command == "info")
        return R"(usage: velmora info [--json] [--rate R]

Name, version, latency at rate R (default 48000), tail, buses.
)";
    const std::string dump = R"(usage: velmora state dump FILE [--json]

Loads a saved state as a host would (older states are migrated) and prints
every parameter and page field.
)";
    const std::string make =
        R"(usage: velmora state make OUT [--preset INDEX|NAME] [--set ID=VALUE]... [--hq] [--true-peak]

Writes a state blob: the factory preset first, then every --set in order;
--hq and --true-peak turn those switches on in it.
)";
    if (command == "state dump")
        return dump;
    if (command == "state make")
        return make;
    // 'state' alone shows both of its subcommands, one after the other.
    if (command == "state")
        return dump + "\n" + make;
    return {};
}
} // namespace

std::string usageText(const std::string& command)
{
    // A topic that has usage gets the exit statuses added; an unknown topic stays empty.
    if (!command.empty())
    {
        const auto usage = commandUsage(command);
        return usage.empty() ? usage : usage + "\n" + kExitStatus;
    }
    // Without a topic, the text lists every command, with the render options in full.
    return std::string(R"(usage: velmora COMMAND [ARGS]

commands:
  render [IN] OUT [options]   process IN (WAV, AIFF, FLAC or Ogg Vorbis; without IN, a
                              built-in demo) through VELMORA and write OUT as WAV, AIFF
                              or FLAC, as its extension says (none: WAV)
)") + indented(kRenderOptions, 4) +
           R"(  params [--json]             the parameters in host order
  presets [--json]            the factory presets (index, name, folder) and the user presets
  preset save NAME [--folder SUB] [--state-in FILE] [--preset P] [--set ID=VALUE]...
         [--overwrite]        save the settings as a user preset
  state dump FILE [--json]    load a saved state as a host would (older states are
                              migrated) and print every parameter and page field
  state make OUT [--preset INDEX|NAME] [--set ID=VALUE]... [--hq] [--true-peak]
                              write a state blob
  info [--json] [--rate R]    name, version, latency at rate R (default 48000), tail, buses
  help [COMMAND], --version   COMMAND --help (or -h) shows the usage of one command

)" + kExitStatus;
}

} // namespace velmora::cli
