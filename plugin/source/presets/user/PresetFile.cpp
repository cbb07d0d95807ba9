/*
 * Writes a preset's data as XML text and reads such text back into data plus notes for the user.
 * writePresetText emits one PARAM per value the preset holds, each rounded to its parameter's
 * step; readPresetText is the counterpart: it refuses text that is too large, malformed, under
 * another root element or without a whole format number of at least 1, maps each PARAM id through
 * state::currentId to a parameter spec, and sorts problems into unknown, unreadable, missing and
 * out-of-range lists that become notes. readNumber accepts only a bare finite number, so what
 * formatValue wrote reads back exactly.
 */
#include "presets/user/PresetFile.h"

#include "state/StateMigration.h"
#include "state/XmlReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::presets
{
namespace
{
// A value as a person would write it: to its parameter's step (6.01, not
// the 6.0099998 the float holds), which the parameter snaps back to the very
// same value on loading.
std::string formatValue(const params::ParameterSpec& spec, float value)
{
    // Decimals are how many times the step is multiplied by 10 to reach about 1: the float 0.01
    // (0.0099999998 as double) gives 0.099999998 then 0.99999998, which passes the 0.999999 bound,
    // so two decimals.
    int decimals = 0;
    for (double step = spec.step; step > 0.0 && step < 0.999999 && decimals < 6; step *= 10.0)
        ++decimals;
    // A step of zero or less means a continuous parameter, written with six decimals.
    if (spec.step <= 0.0f)
        decimals = 6;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    std::string text = buffer;
    if (text.find('.') != std::string::npos)
    {
        // Trailing zeros are cut only after a point, so "10" stays "10" while "6.010" becomes
        // "6.01" and "2.000" becomes "2".
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative rounded to zero prints as "-0.000000", trimmed to "-0", and is written as
    // "0".
    return text == "-0" ? "0" : text;
}

// A number and nothing else around it but spaces; a value a person mistyped
// ("0.5x") must not quietly read as 0.5 or 0.
std::optional<double> readNumber(std::string_view text)
{
    // Only spaces are trimmed; a tab around the number leaves it unreadable.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // from_chars does not accept a leading '+', so it is dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // A ptr short of the end rejects trailing text such as "0.5x"; isfinite rejects "inf" and
    // "nan", which from_chars accepts.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Ids joined with ", " for one note line.
std::string joined(const std::vector<std::string>& ids)
{
    std::string out;
    for (const auto& id : ids)
        out += (out.empty() ? "" : ", ") + id;
    return out;
}
} // namespace

std::string writePresetText(const PresetData& preset)
{
    juce::XmlElement root { juce::String(kPresetElement.data()) };
    root.setAttribute("format", kPresetFormat);
    root.setAttribute("name", juce::String::fromUTF8(preset.name.c_str()));
    root.setAttribute("hissEnabled", preset.hissEnabled ? 1 : 0);
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
    {
        if (!preset.values[i])
            continue;
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", params::kOrderedIds[i]);
        child->setAttribute("value", juce::String(formatValue(params::kParameterSpecs[i], *preset.values[i])));
    }
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    format.lineWrapLength = 1000; // one element to a line, however long its name
    return (root.toString(format) + "\n").toStdString();
}

ReadPreset readPresetText(std::string_view text)
{
    ReadPreset result;
    // Adds the note and returns the result with data still empty.
    const auto refuse = [&result](std::string note)
    {
        result.notes.push_back(std::move(note));
        return result;
    };

    // Size is checked before parsing, so an oversized input is never parsed.
    if (text.size() > kMaxPresetFileBytes)
        return refuse("not a VELMORA preset (far too large)");
    const auto root = state::readXml(text);
    if (root == nullptr)
        return refuse("not a VELMORA preset: the file is damaged (not well-formed XML)");
    if (root->tag != kPresetElement)
        return refuse("not a VELMORA preset");
    const auto* formatText = root->findAttribute("format");
    const auto format = formatText != nullptr ? readNumber(*formatText) : std::nullopt;
    // The format must parse, be at least 1 and whole: "0", "1.5" or a missing attribute are
    // refused.
    if (!format || *format < 1 || *format != std::floor(*format))
        return refuse("not a VELMORA preset: it has no format version");

    PresetData data;
    if (const auto* name = root->findAttribute("name"))
        data.name = *name;
    if (const auto* hiss = root->findAttribute("hissEnabled"))
        data.hissEnabled = state::readLeadingInteger(*hiss) != 0;

    std::vector<std::string> unknown, unreadable, outOfRange;
    for (const auto& child : root->children)
    {
        if (child->tag != "PARAM")
            continue;
        const auto* idText = child->findAttribute("id");
        // A missing id is looked up as empty and reported as "(no id)"; otherwise the spec is
        // found for the id state::currentId returns.
        const auto id = state::currentId(idText != nullptr ? std::string_view(*idText) : std::string_view());
        const auto* spec = params::findSpec(id);
        if (spec == nullptr)
        {
            unknown.emplace_back(id.empty() ? "(no id)" : std::string(id));
            continue;
        }
        // The spec's position in kParameterSpecs is the index into values and kOrderedIds.
        const auto index = static_cast<std::size_t>(spec - params::kParameterSpecs.data());
        const auto* valueText = child->findAttribute("value");
        const auto value = valueText != nullptr ? readNumber(*valueText) : std::nullopt;
        if (!value)
        {
            unreadable.emplace_back(id);
            continue;
        }
        // Out-of-range values are clamped, not refused: with range 0 to 1, a stored 1.5 becomes 1
        // and its id is noted.
        const double safe = std::clamp(*value, static_cast<double>(spec->min), static_cast<double>(spec->max));
        if (safe != *value)
            outOfRange.emplace_back(id);
        // A later PARAM with the same id overwrites the earlier one.
        data.values[index] = static_cast<float>(safe);
    }

    std::vector<std::string> missing;
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (!data.values[i] &&
            std::find(unreadable.begin(), unreadable.end(), params::kOrderedIds[i]) == unreadable.end())
            missing.emplace_back(params::kOrderedIds[i]);

    // Refused only when no parameter received a value.
    if (missing.size() + unreadable.size() == params::kNumParameters)
        return refuse("not a usable VELMORA preset: it sets no parameter");

    // A newer format still loads, with a note naming the format it claims.
    if (*format > kPresetFormat)
        result.notes.push_back("saved by a newer version of VELMORA (format " + *formatText +
                               "); loaded what this version knows");
    if (!unknown.empty())
        result.notes.push_back("unknown settings ignored: " + joined(unknown));
    if (!unreadable.empty())
        result.notes.push_back("unreadable values, left as they were: " + joined(unreadable));
    if (!missing.empty())
        result.notes.push_back("settings missing, left as they were: " + joined(missing));
    if (!outOfRange.empty())
        result.notes.push_back("values out of range, brought into range: " + joined(outOfRange));
    // Data is returned even when notes were added; the notes tell the user what was left out or
    // changed.
    result.data = std::move(data);
    return result;
}

} // namespace velmora::presets
