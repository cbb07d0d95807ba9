/*
 * Implements the params and info commands, each writing either JSON through JsonWriter or an
 * aligned text listing to io.out, and returning kExitOk. runParams walks the static table
 * params::kParameterSpecs and shows values both as numbers and as params::valueToText renders
 * them. runInfo builds a processor at the requested sample rate and prepares it so that latency
 * and tail can be read. It then asks the processor which of stereo and mono each direction's first
 * bus accepts.
 */
#include "InfoCommands.h"

#include "JsonWriter.h"
#include "ParameterArguments.h"

#include "ParameterTable.h"
#include "ParameterText.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <iomanip>

namespace velmora::cli
{
namespace
{
// Any value outside the three listed kinds is named "float".
const char* kindName(params::Kind kind)
{
    switch (kind)
    {
    case params::Kind::Float: return "float";
    case params::Kind::Bool: return "bool";
    case params::Kind::Choice: return "choice";
    }
    return "float";
}

// The keys present depend on the kind: minText and maxText only for floats, choices only for
// choices, and travel only for gain travel.
void writeParameterJson(JsonWriter& json, const params::ParameterSpec& spec)
{
    json.beginObject();
    json.key("id").value(spec.id);
    json.key("name").value(spec.name);
    json.key("kind").value(kindName(spec.kind));
    json.key("min").value(spec.min);
    json.key("max").value(spec.max);
    json.key("step").value(spec.step);
    json.key("skew").value(spec.skew);
    // A bool's default is written as JSON true or false, on from 0.5 up.
    if (spec.kind == params::Kind::Bool)
        json.key("default").value(spec.defaultValue >= 0.5f);
    else
        json.key("default").value(spec.defaultValue);
    json.key("automatable").value(spec.automatable);
    // The same values as the editor and hosts show them.
    json.key("defaultText").value(params::valueToText(spec.id, spec.defaultValue));
    if (spec.kind == params::Kind::Float)
    {
        json.key("minText").value(params::valueToText(spec.id, spec.min));
        json.key("maxText").value(params::valueToText(spec.id, spec.max));
    }
    if (spec.travel == params::Travel::Gain)
        json.key("travel").value("gain");
    if (spec.kind == params::Kind::Choice)
    {
        json.key("choices").beginArray();
        for (std::size_t i = 0; i < spec.numChoices; ++i)
            json.value(spec.choices[i]);
        json.endArray();
    }
    json.endObject();
}

// Builds the text table's DEFAULT cell: a bool default of 1.0 gives "on (" plus its value text
// plus ")", and a choice default of 2.0 indexes choices[2].
std::string defaultText(const params::ParameterSpec& spec)
{
    switch (spec.kind)
    {
    case params::Kind::Bool:
        return std::string(spec.defaultValue >= 0.5f ? "on (" : "off (") +
               params::valueToText(spec.id, spec.defaultValue) + ")";
    case params::Kind::Choice: return std::string(spec.choices[static_cast<std::size_t>(spec.defaultValue)]);
    case params::Kind::Float: break;
    }
    return formatNumber(spec.defaultValue) + " (" + params::valueToText(spec.id, spec.defaultValue) + ")";
}
} // namespace

int runParams(bool json, Io& io)
{
    if (json)
    {
        JsonWriter writer(io.out);
        writer.beginArray();
        for (const auto& spec : params::kParameterSpecs)
            writeParameterJson(writer, spec);
        writer.endArray();
        return kExitOk;
    }

    struct Row
    {
        std::string cells[5];
    };
    // Row 0 is the header, so row r > 0 describes kParameterSpecs[r - 1]; the loop below relies on
    // this to put a choice's items under it.
    std::vector<Row> rows { { { "ID", "NAME", "RANGE", "DEFAULT", "AUTOMATABLE" } } };
    for (const auto& spec : params::kParameterSpecs)
    {
        // A choice's RANGE shows its index range; its item names are printed on the extra line
        // after its row.
        std::string range = spec.kind == params::Kind::Choice ? formatNumber(spec.min) + " .. " + formatNumber(spec.max)
                                                              : describeRange(spec);
        if (spec.kind == params::Kind::Float)
            range +=
                " (" + params::valueToText(spec.id, spec.min) + " .. " + params::valueToText(spec.id, spec.max) + ")";
        if (spec.travel == params::Travel::Gain)
            range += ", unity at 0.909";
        rows.push_back({ { std::string(spec.id), std::string(spec.name), range, defaultText(spec),
                           spec.automatable ? "yes" : "no" } });
    }

    // Columns line up by characters, not bytes ("-∞ dB", "→").
    const auto width = [](const std::string& text)
    { return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; })); };
    // The width lambda skips UTF-8 continuation bytes (top bits 10), so a three-byte "→" counts as
    // one column.
    size_t widths[5] = {};
    for (const auto& row : rows)
        for (size_t c = 0; c < 5; ++c)
            widths[c] = std::max(widths[c], width(row.cells[c]));

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& row = rows[r];
        for (size_t c = 0; c < 5; ++c)
        {
            io.out << row.cells[c];
            // Every column but the last is padded to its widest cell plus two spaces: a
            // 4-character cell in a 10-wide column gets 8 spaces.
            if (c + 1 < 5)
                io.out << std::string(widths[c] - width(row.cells[c]) + 2, ' ');
        }
        io.out << '\n';
        // A choice's items go on a line of their own under it.
        if (r > 0 && params::kParameterSpecs[r - 1].kind == params::Kind::Choice)
            io.out << std::string(widths[0] + 2, ' ') << describeRange(params::kParameterSpecs[r - 1]) << '\n';
    }
    return kExitOk;
}

// Latency and tail are read after prepareToPlay at the given rate, with a block size of 512, and
// the resources are released before the bus layouts are probed.
int runInfo(bool json, double sampleRate, Io& io)
{
    VelmoraProcessor processor;
    processor.setRateAndBufferSizeDetails(sampleRate, 512);
    processor.prepareToPlay(sampleRate, 512);
    const int latency = processor.getLatencySamples();
    const double tail = processor.getTailLengthSeconds();
    processor.releaseResources();

    struct BusInfo
    {
        std::string name;
        std::string direction;
        std::vector<std::string> layouts;
    };

    std::vector<BusInfo> buses;
    // Only bus 0 of each direction is examined, and a direction with no bus is left out.
    for (const bool isInput : { true, false })
    {
        const auto* bus = processor.getBus(isInput, 0);
        if (bus == nullptr)
            continue;
        BusInfo info { bus->getName().toStdString(), isInput ? "input" : "output", {} };
        for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
        {
            // Each candidate starts from the current layout with just this bus replaced, so the
            // other direction's bus keeps its present layout during the check.
            auto layout = processor.getBusesLayout();
            (isInput ? layout.inputBuses : layout.outputBuses).getReference(0) = set;
            if (processor.checkBusesLayoutSupported(layout))
                info.layouts.push_back(set == juce::AudioChannelSet::mono() ? "mono" : "stereo");
        }
        buses.push_back(info);
    }

    if (json)
    {
        JsonWriter writer(io.out);
        writer.beginObject();
        writer.key("name").value(processor.getName().toStdString());
        writer.key("version").value(VELMORA_VERSION);
        writer.key("sampleRate").value(sampleRate);
        writer.key("latency").value(latency);
        writer.key("tail").value(tail);
        writer.key("buses").beginArray();
        for (const auto& bus : buses)
        {
            writer.beginObject();
            writer.key("name").value(bus.name);
            writer.key("direction").value(bus.direction);
            writer.key("layouts").beginArray();
            for (const auto& l : bus.layouts)
                writer.value(l);
            writer.endArray();
            writer.endObject();
        }
        writer.endArray();
        writer.endObject();
        return kExitOk;
    }

    // Labels are padded to 13 characters, matching the setw(13) used for the bus lines below.
    io.out << "name         " << processor.getName() << '\n'
           << "version      " << VELMORA_VERSION << '\n'
           << "sample rate  " << sampleRate << " Hz\n"
           << "latency      " << latency << " samples\n"
           << "tail         " << tail << " s\n";
    for (const auto& bus : buses)
    {
        io.out << std::left << std::setw(13) << (bus.direction + " bus") << '"' << bus.name << "\" (";
        for (size_t i = 0; i < bus.layouts.size(); ++i)
            io.out << (i > 0 ? " or " : "") << bus.layouts[i];
        io.out << ")\n";
    }
    return kExitOk;
}

} // namespace velmora::cli
