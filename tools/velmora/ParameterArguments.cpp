/*
 * Turns "--set ID=VALUE" text into a parameter id and its raw float value, or into an error
 * message that names the id and the range it takes. parseAssignment splits the text at the first
 * '=' and looks the id up with params::findSpec. It then tries, in order, choice names, switch
 * words, a bare number and the unit-aware params::textToValue, and finally checks the range and
 * whole-number rules. describeRange and formatNumber build the range text that each error ends
 * with.
 */
#include "ParameterArguments.h"

#include "ParameterText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace velmora::cli
{
namespace
{
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// from_chars must consume the whole text, so "2k" or "30%" is refused here and left to the unit
// parser; infinities and NaN are refused too.
std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string knownIds()
{
    std::string ids;
    for (const auto& spec : params::kParameterSpecs)
    {
        if (!ids.empty())
            ids += ", ";
        ids += spec.id;
    }
    return ids;
}
} // namespace

// The default stream format keeps six significant digits, so 0.5 prints "0.5" and 20000 prints
// "20000".
std::string formatNumber(float value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

std::string describeRange(const params::ParameterSpec& spec)
{
    switch (spec.kind)
    {
    case params::Kind::Bool: return "0 (off) or 1 (on)";
    case params::Kind::Choice:
    {
        std::string text;
        for (std::size_t i = 0; i < spec.numChoices; ++i)
        {
            if (i > 0)
                text += ", ";
            text += std::to_string(i) + " (" + std::string(spec.choices[i]) + ")";
        }
        return text;
    }
    case params::Kind::Float: break;
    }
    // Float kinds reach here through the break, giving "min .. max".
    return formatNumber(spec.min) + " .. " + formatNumber(spec.max);
}

std::variant<std::pair<std::string, float>, std::string> parseAssignment(const std::string& text)
{
    // The first '=' splits, so "a=b=c" gives id "a" and value "b=c"; a leading '=' means an empty
    // id.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return "--set takes ID=VALUE, got '" + text + "'";

    const std::string id = text.substr(0, equals);
    const std::string valueText = text.substr(equals + 1);
    const auto* spec = params::findSpec(id);
    if (spec == nullptr)
        return "--set: unknown parameter '" + id + "'; the parameters are: " + knownIds();

    const auto rangeError = [&](const std::string& why)
    { return "--set " + id + ": " + why + "; " + std::string(spec->name) + " takes " + describeRange(*spec); };

    // Choice names match in any letter case, and a match returns the choice's index before any
    // number parsing.
    const std::string lowered = lowerCase(valueText);
    if (spec->kind == params::Kind::Choice)
        for (std::size_t i = 0; i < spec->numChoices; ++i)
            if (lowerCase(std::string(spec->choices[i])) == lowered)
                return std::pair { id, static_cast<float>(i) };
    if (spec->kind == params::Kind::Bool)
    {
        if (lowered == "on" || lowered == "true")
            return std::pair { id, 1.0f };
        if (lowered == "off" || lowered == "false")
            return std::pair { id, 0.0f };
    }

    // A bare number is the raw value, as scripts have always given it; a
    // value with a unit ("30%", "2k", "-6dB", "500ms") is read as a host or
    // the editor reads it.
    auto number = parseNumber(valueText);
    std::string given = valueText;
    // given shows the text and what it was read as, e.g. "2k (2000)", so an error names both.
    if (!number)
    {
        const auto fromText = params::textToValue(id, valueText);
        if (!fromText)
            return rangeError("'" + valueText + "' is not a number or a value with a unit");
        number = static_cast<double>(*fromText);
        given = valueText + " (" + formatNumber(*fromText) + ")";
    }

    if (*number < static_cast<double>(spec->min) || *number > static_cast<double>(spec->max))
        return rangeError(given + " is out of range");

    // Choices and switches take only whole numbers: 1.5 within 0 .. 2 is refused, while 1 is
    // accepted.
    if (spec->kind != params::Kind::Float && *number != std::floor(*number))
        return rangeError(given + " is not one of the values");

    return std::pair { id, static_cast<float>(*number) };
}

} // namespace velmora::cli
