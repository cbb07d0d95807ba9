#include "ParameterText.h"

#include "ParameterTable.h"
#include "filters/FilterTone.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace velmora::params
{
namespace
{
enum class Readout
{
    Percent,        // floor(100 v) %
    RoundedPercent, // round(100 v) %
    MixPercent,     // the mix law: floor(100 sqrt v) %
    Dimension,      // 50 % per unit up to 2, then to 700 % at 5
    Dream,          // percent, "BYPASSED" at the bottom
    Seconds,        // "3.9s", "12s", "BYPASSED" at the bottom
    Gain,           // 66 dB of travel: "-6.0 dB", "0 dB", "-∞ dB"
    Hertz,          // "1.00 Hz"
    HighPass,       // "80 Hz", "1.0 kHz", "BYPASS" at the bottom
    LowPass,        // "4.0 kHz", "BYPASS" at the top
    Ducking,        // 36 dB of travel, "OFF" at the bottom
    Tilt,           // "-3.0 dB", "0 dB"
    Gate,           // "-40.0 dB", "OFF" at the bottom
    WowRate,        // 2.5 Hz per unit
    WowDepth,       // the square-root law of the page: round(100 sqrt(v / 4)) %
    Switch,         // the two names of a routing switch
    Choice          // the table's choice names
};

struct TextSpec
{
    std::string_view id;
    Readout readout;
    std::string_view off = {}, on = {}; // a switch's names
};

constexpr std::array<TextSpec, kNumParameters> kTextSpecs { {
    { "mix", Readout::MixPercent },
    { "dimension", Readout::Dimension },
    { "expanse", Readout::Seconds },
    { "timbre", Readout::Percent },
    { "ascend", Readout::Percent },
    { "descend", Readout::Percent },
    { "drive", Readout::Percent },
    { "dream", Readout::Dream },
    { "shimmer", Readout::Percent },
    { "input_gain", Readout::Gain },
    { "output_gain", Readout::Gain },
    { "mod_depth", Readout::Percent },
    { "mod_rate", Readout::Hertz },
    { "diffusion", Readout::Percent },
    { "damping", Readout::Percent },
    { "hpf_freq", Readout::HighPass },
    { "lpf_freq", Readout::LowPass },
    { "early_mod", Readout::Percent },
    { "ducking_amount", Readout::Ducking },
    { "tilt_eq", Readout::Tilt },
    { "hiss", Readout::RoundedPercent },
    { "saturation", Readout::RoundedPercent },
    { "gate", Readout::Gate },
    { "wow_rate", Readout::WowRate },
    { "wow_rnd", Readout::WowDepth },
    { "filter_path", Readout::Switch, "FILTER → EFFECTS", "EFFECTS → FILTER" },
    { "dream_path", Readout::Switch, "DREAM → MIX", "MIX → DREAM" },
    { "shimmer_path", Readout::Switch, "REVERB → SHIMMER", "SHIMMER → REVERB" },
    { "char_pos", Readout::Choice },
    { "derez", Readout::Percent },
    { "char_order", Readout::Choice },
} };

// Every parameter of the table has its readout, in the table's order.
constexpr bool textSpecsFollowTheTable()
{
    for (std::size_t i = 0; i < kNumParameters; ++i)
        if (kTextSpecs[i].id != kParameterSpecs[i].id)
            return false;
    return true;
}
static_assert(textSpecsFollowTheTable());

constexpr double kGainSpanDb = 66.0, kGainFloorDb = -60.0;
constexpr double kDuckingSpanDb = 36.0;
constexpr double kWowHertzPerUnit = 2.5;
// A float such as 0.29f is a hair below its decimal; percentages that are
// floored would read one less without this (the values step by 0.001).
constexpr double kFloorSlack = 1e-4;

const TextSpec* findTextSpec(std::string_view id)
{
    for (const auto& spec : kTextSpecs)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

// The value with a fixed number of decimals, as JavaScript's toFixed, with a
// point whatever the process's locale (a host may have set one with a comma).
std::string fixed(double value, int decimals)
{
    std::array<char, 64> text {};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "?";
    return std::string(text.data(), end);
}

std::string percentText(double fraction)
{
    return fixed(fraction, 0) + "%";
}

// The page's frequencies: whole hertz below 1 kHz, tenths of kilohertz above.
std::string frequencyText(double hertz)
{
    return hertz >= 1000.0 ? fixed(hertz / 1000.0, 1) + " kHz" : fixed(std::floor(hertz), 0) + " Hz";
}

// Signed decibels with one decimal; "0 dB" close to zero.
std::string decibelText(double db, double zeroWithin)
{
    if (std::abs(db) < zeroWithin)
        return "0 dB";
    auto text = fixed(db, 1) + " dB";
    if (db > 0.0)
        text.insert(text.begin(), '+');
    return text;
}

// Lower-case ASCII without spaces; other bytes (UTF-8 arrows, the minus
// sign, infinity) are left as they are, whatever the locale. A typographic
// minus reads as a hyphen, a decimal comma as a point.
std::string lowered(std::string_view text)
{
    constexpr std::string_view kMinusSign = "\u2212";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (text.substr(i, kMinusSign.size()) == kMinusSign)
        {
            out += '-';
            i += kMinusSign.size() - 1;
        }
        else if (c == ',')
            out += '.';
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

bool sameWords(std::string_view a, std::string_view b)
{
    return lowered(a) == lowered(b);
}

// A number at the front of the text and the unit after it, lower-case and
// without spaces ("2k" -> 2, "k"; "-6 dB" -> -6, "db").
struct Number
{
    double value;
    std::string unit;
};

std::optional<Number> numberIn(std::string_view text)
{
    const std::string compact = lowered(text);
    if (compact.empty())
        return std::nullopt;
    // from_chars reads no leading plus and knows no locale.
    const char* begin = compact.data() + (compact.front() == '+' ? 1 : 0);
    const char* const last = compact.data() + compact.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, last, value, std::chars_format::fixed);
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return Number { value, std::string(end, last) };
}

bool isOneOf(const std::string& unit, std::initializer_list<std::string_view> units)
{
    return std::any_of(units.begin(), units.end(), [&](std::string_view u) { return unit == u; });
}

std::optional<double> hertzIn(std::string_view text)
{
    const auto n = numberIn(text);
    if (!n)
        return std::nullopt;
    if (isOneOf(n->unit, { "", "hz" }))
        return n->value;
    if (isOneOf(n->unit, { "k", "khz" }))
        return n->value * 1000.0;
    return std::nullopt;
}

std::optional<double> decibelsIn(std::string_view text)
{
    const auto n = numberIn(text);
    if (!n || !isOneOf(n->unit, { "", "db" }))
        return std::nullopt;
    return n->value;
}

// A percentage as a fraction: "40%", "40".
std::optional<double> percentIn(std::string_view text)
{
    const auto n = numberIn(text);
    if (!n || !isOneOf(n->unit, { "", "%" }))
        return std::nullopt;
    return n->value / 100.0;
}

std::optional<double> secondsIn(std::string_view text)
{
    const auto n = numberIn(text);
    if (!n)
        return std::nullopt;
    if (isOneOf(n->unit, { "", "s", "sec" }))
        return n->value;
    if (n->unit == "ms")
        return n->value / 1000.0;
    return std::nullopt;
}

bool says(std::string_view text, std::initializer_list<std::string_view> words)
{
    const auto t = lowered(text);
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return t == lowered(w); });
}

} // namespace

std::string valueToText(std::string_view id, float value)
{
    const auto* text = findTextSpec(id);
    if (text == nullptr)
        return fixed(static_cast<double>(value), 3);
    const double v = value;

    switch (text->readout)
    {
    case Readout::Percent: return percentText(std::floor(100.0 * v + kFloorSlack));
    case Readout::RoundedPercent: return percentText(std::round(100.0 * v));
    case Readout::MixPercent: return percentText(std::floor(100.0 * std::sqrt(std::max(0.0, v)) + kFloorSlack));
    case Readout::Dimension:
        return percentText(v <= 2.0 ? std::round(50.0 * v) : std::round(100.0 + (v - 2.0) * 400.0 / 3.0));
    case Readout::Dream: return v < 0.0015 ? "BYPASSED" : percentText(std::floor(100.0 * v + kFloorSlack));
    case Readout::Seconds:
        if (v < 0.01)
            return "BYPASSED";
        return v < 10.0 ? fixed(v, 1) + "s" : fixed(std::floor(v + 0.005), 0) + "s";
    case Readout::Gain: return v <= 0.001 ? "-∞ dB" : decibelText(kGainSpanDb * v + kGainFloorDb, 0.1);
    case Readout::Hertz: return fixed(v, 2) + " Hz";
    // "BYPASS" exactly where the engine takes the filter out of the path.
    case Readout::HighPass: return FilterTone::highPassInPath(v) ? frequencyText(v) : "BYPASS";
    case Readout::LowPass: return FilterTone::lowPassInPath(v) ? frequencyText(v) : "BYPASS";
    case Readout::Ducking: return v <= 0.0005 ? "OFF" : fixed(kDuckingSpanDb * v, 1) + " dB";
    case Readout::Tilt: return decibelText(v, 0.05);
    case Readout::Gate: return v <= -80.0 ? "OFF" : fixed(v, 1) + " dB";
    case Readout::WowRate: return fixed(kWowHertzPerUnit * v, 2) + " Hz";
    case Readout::WowDepth: return percentText(std::round(100.0 * std::sqrt(std::max(0.0, v) / 4.0)));
    case Readout::Switch: return std::string(v >= 0.5 ? text->on : text->off);
    case Readout::Choice:
    {
        const auto* choice = findSpec(id);
        if (choice == nullptr || choice->numChoices == 0)
            return {};
        const auto& spec = *choice;
        const auto index =
            static_cast<std::size_t>(std::clamp(std::lround(v), 0L, static_cast<long>(spec.numChoices) - 1));
        return std::string(spec.choices[index]);
    }
    }
    return {};
}

std::optional<float> textToValue(std::string_view id, std::string_view text)
{
    const auto* spec = findTextSpec(id);
    const auto* rangeSpec = findSpec(id);
    if (spec == nullptr || rangeSpec == nullptr)
        return std::nullopt;
    const auto& range = *rangeSpec;
    const auto asFloat = [](std::optional<double> v) -> std::optional<float>
    {
        if (!v)
            return std::nullopt;
        return static_cast<float>(*v);
    };

    switch (spec->readout)
    {
    case Readout::Percent:
    case Readout::RoundedPercent: return asFloat(percentIn(text));
    case Readout::Dream:
        if (says(text, { "bypassed", "bypass", "off" }))
            return 0.0f;
        return asFloat(percentIn(text));
    case Readout::MixPercent:
    {
        const auto p = percentIn(text);
        return asFloat(p ? std::optional<double>(*p * std::abs(*p)) : std::nullopt);
    }
    case Readout::Dimension:
    {
        const auto p = percentIn(text);
        if (!p)
            return std::nullopt;
        const double percent = 100.0 * *p;
        return static_cast<float>(percent <= 100.0 ? percent / 50.0 : 2.0 + (percent - 100.0) * 3.0 / 400.0);
    }
    case Readout::Seconds:
        if (says(text, { "bypassed", "bypass", "off" }))
            return range.min;
        return asFloat(secondsIn(text));
    case Readout::Gain:
    {
        if (says(text, { "-∞", "-∞db", "-inf", "-infdb", "off" }))
            return 0.0f;
        const auto db = decibelsIn(text);
        return asFloat(db ? std::optional<double>((*db - kGainFloorDb) / kGainSpanDb) : std::nullopt);
    }
    case Readout::Hertz: return asFloat(hertzIn(text));
    case Readout::HighPass:
        if (says(text, { "bypass", "bypassed", "off" }))
            return range.min;
        return asFloat(hertzIn(text));
    case Readout::LowPass:
        if (says(text, { "bypass", "bypassed", "off" }))
            return range.max;
        return asFloat(hertzIn(text));
    case Readout::Ducking:
    {
        if (says(text, { "off" }))
            return 0.0f;
        const auto db = decibelsIn(text);
        return asFloat(db ? std::optional<double>(*db / kDuckingSpanDb) : std::nullopt);
    }
    case Readout::Tilt: return asFloat(decibelsIn(text));
    case Readout::Gate:
        if (says(text, { "off" }))
            return range.min;
        return asFloat(decibelsIn(text));
    case Readout::WowRate:
    {
        const auto hz = hertzIn(text);
        return asFloat(hz ? std::optional<double>(*hz / kWowHertzPerUnit) : std::nullopt);
    }
    case Readout::WowDepth:
    {
        const auto p = percentIn(text);
        return asFloat(p ? std::optional<double>(4.0 * *p * std::abs(*p)) : std::nullopt);
    }
    case Readout::Switch:
        if (sameWords(text, spec->on) || says(text, { "on", "1" }))
            return 1.0f;
        if (sameWords(text, spec->off) || says(text, { "off", "0" }))
            return 0.0f;
        return std::nullopt;
    case Readout::Choice:
        for (std::size_t i = 0; i < range.numChoices; ++i)
            if (sameWords(text, range.choices[i]))
                return static_cast<float>(i);
        if (const auto n = numberIn(text); n && n->unit.empty() && n->value == std::floor(n->value))
            return static_cast<float>(n->value);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmora::params
