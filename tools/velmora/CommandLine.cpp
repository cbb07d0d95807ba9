#include "CommandLine.h"

#include "ParameterArguments.h"

#include "presets/PresetManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace velmora::cli
{
namespace
{
constexpr int kMaxBlockSize = 16384;
constexpr double kMaxTailSeconds = 60.0;

template <typename T>
bool parseWhole(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseReal(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(out);
}

class Arguments
{
public:
    explicit Arguments(const std::vector<std::string>& all) : args(all) {}

    bool done() const { return index >= args.size(); }
    const std::string& next() { return args[index++]; }

    // The value of a flag, either "--flag VALUE" or "--flag=VALUE".
    std::optional<std::string> valueOf(const std::string& flag, const std::string& arg)
    {
        if (arg.size() > flag.size() && arg.compare(0, flag.size() + 1, flag + "=") == 0)
            return arg.substr(flag.size() + 1);
        if (done())
            return std::nullopt;
        return next();
    }

    static bool matches(const std::string& arg, const std::string& flag)
    {
        return arg == flag || (arg.size() > flag.size() && arg.compare(0, flag.size() + 1, flag + "=") == 0);
    }

private:
    const std::vector<std::string>& args;
    size_t index = 0;
};

ParseError missingValue(const std::string& flag)
{
    return { flag + " needs a value" };
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The format OUT's extension names, any letter case. A name without one (a
// device such as /dev/stdout, a FIFO) gets WAV.
std::optional<AudioFileFormat> formatOfOutput(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return AudioFileFormat::Wav;
    const std::string extension = name.substr(dot);
    if (sameIgnoringCase(extension, ".wav"))
        return AudioFileFormat::Wav;
    if (sameIgnoringCase(extension, ".aif") || sameIgnoringCase(extension, ".aiff"))
        return AudioFileFormat::Aiff;
    if (sameIgnoringCase(extension, ".flac"))
        return AudioFileFormat::Flac;
    return std::nullopt;
}

// A factory preset by index or by name, any letter case.
std::variant<int, ParseError> parsePreset(const std::string& text)
{
    const auto& presets = PresetManager::getFactoryPresets();
    int index = -1;
    if (parseWhole(text, index))
    {
        if (index >= 0 && index < PresetManager::numFactoryPresets)
            return index;
    }
    else
    {
        for (size_t i = 0; i < presets.size(); ++i)
            if (sameIgnoringCase(text, presets[i].name))
                return static_cast<int>(i);
    }
    return ParseError { "--preset: no factory preset '" + text + "'; give an index from 0 to " +
                        std::to_string(PresetManager::numFactoryPresets - 1) +
                        " or a name ('velmora presets' lists them)" };
}

// --preset and --set, shared by the verbs that set up a processor. Sets
// `taken` when `arg` is one of them; an error ends the parse.
std::optional<ParseError> parseSetup(Arguments& a, const std::string& arg, std::optional<int>& preset,
                                     std::vector<ParameterSetting>& settings, bool& taken)
{
    taken = true;
    if (Arguments::matches(arg, "--set"))
    {
        const auto v = a.valueOf("--set", arg);
        if (!v)
            return missingValue("--set");
        auto parsed = parseAssignment(*v);
        if (auto* error = std::get_if<std::string>(&parsed))
            return ParseError { *error };
        auto& [id, value] = std::get<std::pair<std::string, float>>(parsed);
        settings.push_back({ id, value });
        return std::nullopt;
    }
    if (Arguments::matches(arg, "--preset"))
    {
        const auto v = a.valueOf("--preset", arg);
        if (!v)
            return missingValue("--preset");
        auto parsed = parsePreset(*v);
        if (auto* error = std::get_if<ParseError>(&parsed))
            return *error;
        preset = std::get<int>(parsed);
        return std::nullopt;
    }
    taken = false;
    return std::nullopt;
}

std::variant<Invocation, ParseError> parseRender(Arguments& a)
{
    Invocation inv;
    inv.verb = Invocation::Verb::Render;
    auto& r = inv.render;
    std::vector<std::string> positional;

    while (!a.done())
    {
        const std::string arg = a.next();
        bool taken = false;
        if (auto error = parseSetup(a, arg, r.preset, r.settings, taken))
            return *error;
        if (taken)
            continue;

        if (Arguments::matches(arg, "--state-in") || Arguments::matches(arg, "--state-out"))
        {
            const bool in = Arguments::matches(arg, "--state-in");
            const std::string flag = in ? "--state-in" : "--state-out";
            const auto v = a.valueOf(flag, arg);
            if (!v || v->empty())
                return missingValue(flag);
            (in ? r.stateIn : r.stateOut) = *v;
        }
        else if (Arguments::matches(arg, "--block"))
        {
            const auto v = a.valueOf("--block", arg);
            if (!v)
                return missingValue("--block");
            int size = 0;
            if (!parseWhole(*v, size) || size < 1 || size > kMaxBlockSize)
                return ParseError { "--block takes a whole number of samples from 1 to " +
                                    std::to_string(kMaxBlockSize) + ", got '" + *v + "'" };
            r.blockSize = size;
        }
        else if (Arguments::matches(arg, "--tail"))
        {
            const auto v = a.valueOf("--tail", arg);
            if (!v)
                return missingValue("--tail");
            double seconds = 0.0;
            if (*v == "auto")
                r.tailSeconds.reset();
            else if (parseReal(*v, seconds) && seconds >= 0.0 && seconds <= kMaxTailSeconds)
                r.tailSeconds = seconds;
            else
                return ParseError { "--tail takes 'auto' or seconds from 0 to 60, got '" + *v + "'" };
        }
        else if (Arguments::matches(arg, "--bits"))
        {
            const auto v = a.valueOf("--bits", arg);
            if (!v)
                return missingValue("--bits");
            if (*v == "16")
                r.bits = 16;
            else if (*v == "24")
                r.bits = 24;
            else if (*v == "32f" || *v == "32")
                r.bits = 32;
            else
                return ParseError { "--bits takes 16, 24 or 32f, got '" + *v + "'" };
        }
        else if (arg == "--no-latency-compensation")
        {
            r.latencyCompensation = false;
        }
        else if (arg == "--overwrite")
        {
            r.overwrite = true;
        }
        else if (arg == "--quiet" || arg == "-q")
        {
            r.quiet = true;
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            return ParseError { "render: unknown option '" + arg + "'" };
        }
        else
        {
            positional.push_back(arg);
        }
    }

    if (positional.empty())
        return ParseError { "render needs an output file: velmora render [IN] OUT" };
    if (positional.size() > 2)
        return ParseError { "render takes at most two files, IN and OUT; got " + std::to_string(positional.size()) };
    if (positional.size() == 2)
        r.input = positional[0];
    r.output = positional.back();

    // Both are known before any file is touched, so a render is never run
    // only to be written in a format the name does not promise.
    const auto format = formatOfOutput(r.output);
    if (!format)
        return ParseError { "render: cannot tell the format of '" + r.output +
                            "' from its extension; name OUT .wav, .aif, .aiff or .flac" };
    r.format = *format;
    if (r.bits == 32 && r.format != AudioFileFormat::Wav)
        return ParseError { std::string("--bits 32f: ") + formatName(r.format) +
                            " holds 16- or 24-bit integer audio only; name OUT .wav for 32-bit float" };
    return inv;
}

std::variant<Invocation, ParseError> parseStateDump(Arguments& a)
{
    Invocation inv;
    inv.verb = Invocation::Verb::StateDump;
    std::vector<std::string> positional;
    while (!a.done())
    {
        const std::string arg = a.next();
        if (arg == "--json")
            inv.json = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return ParseError { "state dump: unknown option '" + arg + "'" };
        else
            positional.push_back(arg);
    }
    if (positional.size() != 1)
        return ParseError { "state dump takes one state file: velmora state dump FILE [--json]" };
    inv.state.file = positional[0];
    return inv;
}

std::variant<Invocation, ParseError> parseStateMake(Arguments& a)
{
    Invocation inv;
    inv.verb = Invocation::Verb::StateMake;
    auto& s = inv.state;
    std::vector<std::string> positional;
    while (!a.done())
    {
        const std::string arg = a.next();
        bool taken = false;
        if (auto error = parseSetup(a, arg, s.preset, s.settings, taken))
            return *error;
        if (taken)
            continue;
        if (arg.size() > 1 && arg[0] == '-')
            return ParseError { "state make: unknown option '" + arg + "'" };
        positional.push_back(arg);
    }
    if (positional.size() != 1)
        return ParseError { "state make takes one output file: velmora state make OUT [--preset P] [--set ID=VALUE]" };
    s.file = positional[0];
    return inv;
}

std::variant<Invocation, ParseError> parseState(Arguments& a)
{
    if (a.done())
        return ParseError { "state needs a subcommand: dump or make" };
    const std::string sub = a.next();
    if (sub == "dump")
        return parseStateDump(a);
    if (sub == "make")
        return parseStateMake(a);
    return ParseError { "state: unknown subcommand '" + sub + "'; use dump or make" };
}

std::variant<Invocation, ParseError> parseListing(Arguments& a, Invocation::Verb verb, bool takesRate)
{
    Invocation inv;
    inv.verb = verb;
    const std::string name = verb == Invocation::Verb::Params    ? "params"
                             : verb == Invocation::Verb::Presets ? "presets"
                                                                 : "info";
    while (!a.done())
    {
        const std::string arg = a.next();
        if (arg == "--json")
        {
            inv.json = true;
        }
        else if (takesRate && Arguments::matches(arg, "--rate"))
        {
            const auto v = a.valueOf("--rate", arg);
            if (!v)
                return missingValue("--rate");
            double rate = 0.0;
            if (!parseReal(*v, rate) || rate < 8000.0 || rate > 768000.0)
                return ParseError { "--rate takes a sample rate in Hz from 8000 to 768000, got '" + *v + "'" };
            inv.sampleRate = rate;
        }
        else
        {
            return ParseError { name + ": unknown argument '" + arg + "'" };
        }
    }
    return inv;
}
} // namespace

std::variant<Invocation, ParseError> parseCommandLine(const std::vector<std::string>& args)
{
    Arguments a(args);
    if (a.done())
        return ParseError { "no command given" };

    const std::string verb = a.next();
    if (verb == "help" || verb == "--help" || verb == "-h")
    {
        // "help COMMAND [SUBCOMMAND]" is the same as "COMMAND [SUBCOMMAND] --help".
        Invocation inv;
        for (size_t i = 1; i < args.size(); ++i)
            inv.helpTopic += (i > 1 ? " " : "") + args[i];
        if (!inv.helpTopic.empty() && usageText(inv.helpTopic).empty())
            return ParseError { "help: unknown command '" + inv.helpTopic + "'" };
        return inv;
    }

    // "--help" or "-h" anywhere after a command shows that command's usage,
    // whatever else the line holds.
    const bool helpAsked = std::any_of(args.begin() + 1, args.end(),
                                       [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
    if (helpAsked && !usageText(verb).empty())
    {
        Invocation inv;
        inv.helpTopic = verb;
        if (verb == "state" && args.size() > 1 && !usageText("state " + args[1]).empty())
            inv.helpTopic += " " + args[1];
        return inv;
    }
    if (verb == "--version" || verb == "version")
    {
        Invocation inv;
        inv.verb = Invocation::Verb::Version;
        return inv;
    }
    if (verb == "render")
        return parseRender(a);
    if (verb == "params")
        return parseListing(a, Invocation::Verb::Params, false);
    if (verb == "info")
        return parseListing(a, Invocation::Verb::Info, true);
    if (verb == "presets")
        return parseListing(a, Invocation::Verb::Presets, false);
    if (verb == "state")
        return parseState(a);
    return ParseError { "unknown command '" + verb + "'" };
}

const char* formatName(AudioFileFormat format)
{
    switch (format)
    {
    case AudioFileFormat::Wav: return "WAV";
    case AudioFileFormat::Aiff: return "AIFF";
    case AudioFileFormat::Flac: return "FLAC";
    }
    return "WAV";
}

namespace
{
constexpr const char* kRenderOptions = R"(  --preset INDEX|NAME     start from a factory preset (applied before --set)
  --set ID=VALUE          set a parameter in its own units (repeatable), e.g. mix=0.3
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

constexpr const char* kExitStatus =
    "exit status: 0 done, 1 a file could not be read, written or used, 2 bad arguments\n";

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

The factory presets: index, name, folder.
)";
    if (command == "info")
        return R"(usage: velmora info [--json] [--rate R]

Name, version, latency at rate R (default 48000), tail, buses.
)";
    const std::string dump = R"(usage: velmora state dump FILE [--json]

Loads a saved state as a host would (older states are migrated) and prints
every parameter and page field.
)";
    const std::string make = R"(usage: velmora state make OUT [--preset INDEX|NAME] [--set ID=VALUE]...

Writes a state blob: the factory preset first, then every --set in order.
)";
    if (command == "state dump")
        return dump;
    if (command == "state make")
        return make;
    if (command == "state")
        return dump + "\n" + make;
    return {};
}
} // namespace

std::string usageText(const std::string& command)
{
    if (!command.empty())
    {
        const auto usage = commandUsage(command);
        return usage.empty() ? usage : usage + "\n" + kExitStatus;
    }
    return std::string(R"(usage: velmora COMMAND [ARGS]

commands:
  render [IN] OUT [options]   process IN (WAV, AIFF, FLAC or Ogg Vorbis; without IN, a
                              built-in demo) through VELMORA and write OUT as WAV, AIFF
                              or FLAC, as its extension says (none: WAV)
)") + indented(kRenderOptions, 4) +
           R"(  params [--json]             the parameters in host order
  presets [--json]            the factory presets: index, name, folder
  state dump FILE [--json]    load a saved state as a host would (older states are
                              migrated) and print every parameter and page field
  state make OUT [--preset INDEX|NAME] [--set ID=VALUE]...
                              write a state blob
  info [--json] [--rate R]    name, version, latency at rate R (default 48000), tail, buses
  help [COMMAND], --version   COMMAND --help (or -h) shows the usage of one command

)" + kExitStatus;
}

} // namespace velmora::cli
