/*
 * Implements state dump and state make. Dump loads a state file into a fresh processor and prints
 * every parameter in kParameterSpecs and the page fields. It writes them either as one JSON object
 * with raw values, editor texts and fields, or as two aligned text tables. Make builds a processor
 * from a factory preset, an optional user preset found by name, settings and switches, then saves
 * its state to the given file. Load and save errors print the message and return kExitFileError.
 */
#include "StateCommands.h"

#include "JsonWriter.h"
#include "ParameterArguments.h"
#include "ProcessorSetup.h"

#include "ParameterTable.h"
#include "ParameterText.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli
{
namespace
{
// "0.164 (40%)", "2 (Last)", "1 (on, EFFECTS → FILTER)": the raw value,
// and beside it the value as the editor shows it.
std::string describeValue(const params::ParameterSpec& spec, float value)
{
    const auto shown = params::valueToText(spec.id, value);
    // For Bool parameters the raw value is also read as on or off, with on at 0.5 and above,
    // before the editor's text.
    if (spec.kind == params::Kind::Bool)
        return formatNumber(value) + (value >= 0.5f ? " (on, " : " (off, ") + shown + ")";
    return formatNumber(value) + " (" + shown + ")";
}

// Holds one page field twice over: text feeds the aligned table, and isFlag picks whether JSON
// gets flag or number. The unused member stays false or 0.
struct Field
{
    const char* name;
    std::string text; // as printed
    bool isFlag;
    bool flag;
    int number;
};

// This order is the order in which both output forms print the fields.
std::vector<Field> fieldsOf(const state::PageFields& f)
{
    const auto flag = [](const char* name, bool b) { return Field { name, b ? "true" : "false", true, b, 0 }; };
    const auto number = [](const char* name, int n) { return Field { name, std::to_string(n), false, false, n }; };
    return { flag("hissEnabled", f.hissEnabled),
             number("presetIndex", f.presetIndex),
             flag("autoGainEnabled", f.autoGainEnabled),
             flag("ascendDescendLinked", f.ascendDescendLinked),
             number("editorWidth", f.editorWidth),
             number("editorHeight", f.editorHeight),
             flag("advancedOpen", f.advancedOpen),
             flag("highQuality", f.highQuality),
             flag("truePeak", f.truePeak) };
}
} // namespace

int runStateDump(const StateOptions& options, bool json, Io& io)
{
    VelmoraProcessor processor;
    if (auto error = loadStateFile(processor, options.file))
    {
        io.err << "velmora: " << error->message << '\n';
        return kExitFileError;
    }

    const auto fields = fieldsOf(processor.getPageFields());
    // Reads the live value by the spec's id and dereferences the returned pointer directly, so
    // every spec id must name a parameter in apvts.
    const auto valueOf = [&](const params::ParameterSpec& spec)
    { return processor.apvts.getRawParameterValue(juce::String(std::string(spec.id)))->load(); };

    if (json)
    {
        JsonWriter writer(io.out);
        writer.beginObject();
        writer.key("parameters").beginObject();
        for (const auto& spec : params::kParameterSpecs)
            writer.key(spec.id).value(valueOf(spec));
        writer.endObject();
        // Each value as the editor shows it, beside the raw ones above.
        writer.key("texts").beginObject();
        for (const auto& spec : params::kParameterSpecs)
            writer.key(spec.id).value(params::valueToText(spec.id, valueOf(spec)));
        writer.endObject();
        writer.key("fields").beginObject();
        for (const auto& f : fields)
        {
            writer.key(f.name);
            if (f.isFlag)
                writer.value(f.flag);
            else
                writer.value(f.number);
        }
        writer.endObject();
        writer.endObject();
        return kExitOk;
    }

    // The column fits the longest name in either table plus two spaces, so both tables line up.
    // For example, a longest name of 19 and an id of 10 characters give 11 spaces.
    size_t width = 0;
    for (const auto& spec : params::kParameterSpecs)
        width = std::max(width, spec.id.size());
    for (const auto& f : fields)
        width = std::max(width, std::string(f.name).size());

    io.out << "parameters\n";
    for (const auto& spec : params::kParameterSpecs)
        io.out << "  " << spec.id << std::string(width - spec.id.size() + 2, ' ') << describeValue(spec, valueOf(spec))
               << '\n';
    io.out << "page fields\n";
    for (const auto& f : fields)
        io.out << "  " << f.name << std::string(width - std::string(f.name).size() + 2, ' ') << f.text << '\n';
    return kExitOk;
}

int runStateMake(const StateOptions& options, Io& io)
{
    int status = kExitOk;
    std::optional<UserPresetChoice> userPreset;
    // When a user preset is named and the lookup fails, this returns the status findUserPreset
    // set, before any processor is built.
    if (options.userPreset && !(userPreset = findUserPreset(*options.userPreset, io, status)))
        return status;

    VelmoraProcessor processor;
    applyPresetAndSettings(processor, options.preset, userPreset, options.settings, options.switches);
    if (auto error = saveStateFile(processor, options.file))
    {
        io.err << "velmora: " << error->message << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

} // namespace velmora::cli
