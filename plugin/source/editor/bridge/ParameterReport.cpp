/*
 * Writes the settings as text for the clipboard. It gives a ready-to-paste factory preset row
 * whose cells are padded to fixed widths under a fixed column header, then optional trailing
 * fields, then every parameter's raw value and display text, then the page's own state. Column
 * ids, cell kinds and widths all come from kRowColumns, and the header's spacing follows those
 * widths. Every line ends in CR LF.
 */
#include "editor/bridge/ParameterReport.h"

#include "ParameterTable.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace velmora::report
{
namespace
{
constexpr const char* kEol = "\r\n";
constexpr const char* kVersion = JucePlugin_VersionString;
constexpr const char* kNewPresetName = "\"New Preset\",";

constexpr const char* kColumnHeader =
    "        //                           mix      dim      exp    timb   asc    desc   drive  dream  shim   modD   "
    "modR   diff   damp   hpf      lpf       duck   hiss   gate     tilt   hissP   satP    wowR    wowN     fP     dP"
    "     order";

// Values at or below this count as the gate being off, printed as -100.
constexpr float kGateOff = -80.99f;

enum class Cell
{
    Float,     // floatLit of the value
    OnIfAbove, // "true" when the value is above zero
    OnIfHalf,  // "true" when the value is at least one half
    Gate       // floatLit, or -100 when the gate is off
};

struct Column
{
    std::string_view id;
    Cell cell;
    int width;
};

// The same id may fill more than one column with a different cell kind: hiss is printed both as an
// on/off switch and as its value.
constexpr std::array<Column, 25> kRowColumns { {
    { "mix", Cell::Float, 9 },           { "dimension", Cell::Float, 9 },
    { "expanse", Cell::Float, 7 },       { "timbre", Cell::Float, 7 },
    { "ascend", Cell::Float, 7 },        { "descend", Cell::Float, 7 },
    { "drive", Cell::Float, 7 },         { "dream", Cell::Float, 7 },
    { "shimmer", Cell::Float, 7 },       { "mod_depth", Cell::Float, 7 },
    { "mod_rate", Cell::Float, 7 },      { "diffusion", Cell::Float, 7 },
    { "damping", Cell::Float, 7 },       { "hpf_freq", Cell::Float, 9 },
    { "lpf_freq", Cell::Float, 10 },     { "ducking_amount", Cell::Float, 7 },
    { "hiss", Cell::OnIfAbove, 7 },      { "gate", Cell::Gate, 9 },
    { "tilt_eq", Cell::Float, 7 },       { "hiss", Cell::Float, 7 },
    { "saturation", Cell::Float, 8 },    { "wow_rate", Cell::Float, 8 },
    { "wow_rnd", Cell::Float, 9 },       { "filter_path", Cell::OnIfHalf, 7 },
    { "dream_path", Cell::OnIfHalf, 7 },
} };

// [position][shimmer loop on]
constexpr std::array<std::array<const char*, 2>, 3> kOrderNames { {
    { "SignalOrder::CharacterReverbShimmer", "SignalOrder::CharacterShimmerReverb" },
    { "SignalOrder::ReverbCharacterShimmer", "SignalOrder::ShimmerCharacterReverb" },
    { "RSC", "SRC" },
} };

// Always adds at least one space, then fills to `width`: "0.25f," (six characters) at width 9
// becomes nine characters. A longer cell just gets its one space.
juce::String pad(juce::String s, int width)
{
    s << " ";
    while (s.length() < width)
        s << " ";
    return s;
}

juce::String toJuce(std::string_view s)
{
    return juce::String(s.data(), s.size());
}

float valueOf(const juce::AudioProcessorValueTreeState& state, std::string_view id)
{
    const auto* raw = state.getRawParameterValue(toJuce(id));
    // An id the state does not know reads as 0.
    return raw != nullptr ? raw->load() : 0.0f;
}

int nearestIndex(float value, int highest)
{
    // Rounds to the nearest whole number, then clamps: 1.6 with highest 2 gives 2, and -1 gives 0.
    return std::clamp(static_cast<int>(std::lround(value)), 0, highest);
}

juce::String cellText(const Column& column, float value)
{
    switch (column.cell)
    {
    case Cell::Float: return floatLit(value);
    case Cell::OnIfAbove: return value > 0.0f ? "true" : "false";
    case Cell::OnIfHalf: return value >= 0.5f ? "true" : "false";
    // With kGateOff at -80.99, a value of -81 prints as "-100.0f".
    case Cell::Gate: return floatLit(value <= kGateOff ? -100.0f : value);
    }
    return {};
}
} // namespace

juce::String floatLit(float x)
{
    // Values within 0.0005 of a whole number print with one decimal: 3.0002 gives "3.0f". Others
    // get four decimals with trailing zeros trimmed: 0.25 goes from "0.2500" to "0.25f", and 2.5
    // gives "2.5f".
    const auto r = std::round(x);
    if (std::abs(x - r) < 0.0005f)
        return juce::String(static_cast<double>(r) + 0.0, 1) + "f"; // + 0.0: no "-0.0"

    auto text = juce::String(static_cast<double>(x), 4);
    while (text.containsChar('.') && text.endsWithChar('0'))
        text = text.dropLastCharacters(1);
    if (text.endsWithChar('.'))
        text << "0";
    return text + "f";
}

juce::String buildParameterReport(const juce::AudioProcessorValueTreeState& state, const PageState& page,
                                  juce::Time now)
{
    juce::String out;
    out << "// VELMORA " << kVersion << " - parameter snapshot " << now.formatted("%Y-%m-%d %H:%M") << kEol;
    out << "// Paste as a new row in plugin/source/presets/PresetManager.cpp" << kEol;
    out << "// Rename \"New Preset\", bump numFactoryPresets in PresetManager, and" << kEol;
    out << "// file it under a category in PresetManager::getPresetFolder (both arrays" << kEol;
    out << "// are numFactoryPresets long, so a missing folder is a compile error)." << kEol;
    out << kEol;
    out << kColumnHeader << kEol;

    // The placeholder name takes 27 characters, then each column takes its own width from
    // kRowColumns.
    out << "        { " << pad(kNewPresetName, 27);
    for (const auto& column : kRowColumns)
        out << pad(cellText(column, valueOf(state, column.id)) + ",", column.width);

    const bool shimmerLoop = valueOf(state, "shimmer_path") >= 0.5f;
    const auto position = nearestIndex(valueOf(state, "char_pos"), 2);
    // The order name is picked by rounded position and loop switch: position 1 with the loop on
    // picks SignalOrder::ShimmerCharacterReverb.
    out << kOrderNames[static_cast<std::size_t>(position)][shimmerLoop ? 1 : 0] << " },";

    const auto derez = valueOf(state, "derez");
    const auto charOrder = nearestIndex(valueOf(state, "char_order"), 5);
    // The trailing fields appear only when either value differs from zero. charOrder is printed
    // only when it is at least 1, so derez alone gives one extra field.
    if (derez > 0.0f || charOrder >= 1)
    {
        out << kEol
            << "        // ^ non-default trailing fields. Insert INSIDE the row above, after the order value:" << kEol;
        out << "        //     ..., " << floatLit(derez) << " /*derez*/";
        if (charOrder >= 1)
            out << ", " << charOrder << " /*charOrder*/";
        out << " },";
    }
    out << kEol << kEol;

    out << "--- every parameter (id = raw value) ---" << kEol;
    for (const auto id : velmora::params::kOrderedIds)
    {
        out << pad(toJuce(id), 16) << " = " << juce::String(static_cast<double>(valueOf(state, id)), 4);
        // A value the state knows as a parameter also shows its own text, up to 32 characters,
        // read from the normalised value.
        if (auto* parameter = state.getParameter(toJuce(id)))
            out << "   (" << parameter->getText(parameter->getValue(), 32) << ")";
        out << kEol;
    }
    out << kEol;

    const auto& presets = PresetManager::getFactoryPresets();
    // An index outside the factory table leaves the preset name empty.
    const bool knownPreset = page.lastLoadedPreset >= 0 && page.lastLoadedPreset < PresetManager::numFactoryPresets;
    out << "--- non-parameter state ---" << kEol;
    out << pad("preset", 16) << " = "
        << (knownPreset ? juce::String(presets[static_cast<std::size_t>(page.lastLoadedPreset)].name) : juce::String())
        << kEol;
    out << pad("autoGain", 16) << " = " << (page.autoGainEnabled ? "on" : "off") << kEol;
    out << pad("ascDescLink", 16) << " = " << (page.ascendDescendLinked ? "linked" : "free") << kEol;
    out << pad("hissEnabled", 16) << " = " << (page.hissEnabled ? "1" : "0") << kEol;
    return out;
}

} // namespace velmora::report
