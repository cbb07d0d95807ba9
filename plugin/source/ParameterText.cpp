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

// The value with a fixed number of decimals, as the page's toFixed writes it:
// from the double's exact decimal expansion, a tie rounded away from zero
// (0.25 gives "0.3", where printf's rounding would give "0.2"), and a point
// whatever the process's locale (a host may have set one with a comma).
std::string fixed(double value, int decimals)
{
    if (value == 0.0)
        value = 0.0; // no "-0.0"
    // Enough digits to hold every value of a parameter exactly.
    constexpr int kExactDecimals = 120;
    std::array<char, 160> exact {};
    const auto [end, error] = std::to_chars(exact.data(), exact.data() + exact.size(), std::abs(value),
                                            std::chars_format::fixed, kExactDecimals);
    if (error != std::errc())
        return "?";
    std::string digits(exact.data(), end);
    const auto point = digits.find('.');
    const bool roundUp = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    digits.resize(decimals > 0 ? point + 1 + static_cast<std::size_t>(decimals) : point);
    if (roundUp)
    {
        auto i = digits.size();
        for (; i > 0; --i)
        {
            char& d = digits[i - 1];
            if (d == '.')
                continue;
            if (d != '9')
            {
                ++d;
                break;
            }
            d = '0';
        }
        if (i == 0)
            digits.insert(digits.begin(), '1');
    }
    if (value < 0.0)
        digits.insert(digits.begin(), '-');
    return digits;
}

std::string percentText(double hundredths)
{
    return fixed(hundredths, 0) + "%";
}

// Halves up, with the same allowance: 0.005 is held as 0.00499999989.
double roundedHundredths(double hundredths)
{
    return std::floor(hundredths + 0.5 + kFloorSlack);
}

// The page's frequencies: whole hertz below 1 kHz, tenths of kilohertz above.
std::string frequencyText(double hertz)
{
    return hertz >= 1000.0 ? fixed(hertz / 1000.0, 1) + " kHz" : fixed(std::floor(hertz), 0) + " Hz";
}

// The gains' decibels: signed, one decimal, "0 dB" within a tenth of unity.
std::string gainText(double db)
{
    if (std::abs(db) < 0.1)
        return "0 dB";
    std::string text = db > 0.0 ? "+" : "";
    text += fixed(db, 1);
    return text + " dB";
}

// The tilt shows its sign; "0 dB" when the tenths show none.
std::string tiltText(double db)
{
    const auto magnitude = fixed(std::abs(db), 1);
    if (magnitude == "0.0")
        return "0 dB";
    std::string text = db < 0.0 ? "-" : "+";
    text += magnitude;
    return text + " dB";
}

// Lower-case ASCII without spaces; other bytes (UTF-8 arrows, infinity) are
// left as they are, whatever the locale. A typographic minus reads as a
// hyphen.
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
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "1,000" and "12,500.5": one to three leading digits, then groups of three.
bool isGroupedByThousands(std::string_view number)
{
    const auto point = std::min(number.find('.'), number.size());
    const auto whole = number.substr(0, point);
    const auto firstComma = whole.find(',');
    if (firstComma == std::string_view::npos || firstComma == 0 || firstComma > 3 || whole[0] == '0')
        return false;
    for (std::size_t i = 0; i < whole.size(); ++i)
    {
        const bool commaHere = i >= firstComma && (i - firstComma) % 4 == 0;
        if (commaHere ? whole[i] != ',' : !isDigit(whole[i]))
            return false;
    }
    return (whole.size() - firstComma) % 4 == 0 && number.find(',', point) == std::string_view::npos;
}

// A comma in the number at the front: a thousands separator when it groups
// digits by three, otherwise a decimal comma ("2,5 kHz").
std::string withCommasRead(std::string text)
{
    std::size_t end = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    const std::size_t start = end;
    while (end < text.size() && (isDigit(text[end]) || text[end] == ',' || text[end] == '.'))
        ++end;
    const auto number = std::string_view(text).substr(start, end - start);
    if (number.find(',') == std::string_view::npos)
        return text;

    const bool grouped = isGroupedByThousands(number);
    std::string read;
    for (const char c : number)
        if (c != ',')
            read += c;
        else if (!grouped)
            read += '.';
    return text.substr(0, start) + read + text.substr(end);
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
    const std::string compact = withCommasRead(lowered(text));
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

// Hertz, or kilohertz with "k"/"kHz". A bare number is hertz, except the
// readouts' shorthand: a number too small to be hertz on this range, whose
// kilohertz are in it ("4.0", "12.5" on the low-pass), is kilohertz.
std::optional<double> frequencyIn(std::string_view text, const ParameterSpec& range)
{
    const auto n = numberIn(text);
    if (!n)
        return std::nullopt;
    if (n->unit == "hz")
        return n->value;
    if (isOneOf(n->unit, { "k", "khz" }))
        return n->value * 1000.0;
    if (!n->unit.empty())
        return std::nullopt;
    const bool shorthand =
        n->value < static_cast<double>(range.min) && n->value * 1000.0 <= static_cast<double>(range.max);
    return shorthand ? n->value * 1000.0 : n->value;
}

std::optional<double> hertzIn(std::string_view text)
{
    const auto n = numberIn(text);
    if (!n || !isOneOf(n->unit, { "", "hz" }))
        return std::nullopt;
    return n->value;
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

// The mix readout floors 100 sqrt(v), so the square of a typed percentage
// can sit a hair under it on the parameter's grid (15 % is 0.0225, which the
// grid holds as 0.022, 14 %). The smallest grid value at or above the square
// reads back as the percentage typed.
double mixForPercent(double fraction, const ParameterSpec& range)
{
    const double square = fraction * std::abs(fraction);
    const double perUnit = range.step > 0.0f ? std::round(1.0 / static_cast<double>(range.step)) : 0.0;
    if (perUnit <= 0.0)
        return square;
    return std::ceil(square * perUnit - 1e-6) / perUnit;
}

// A choice's name, also as the page writes it: "CHARACTER LAST",
// "DRIVE → DREAM → DEREZ".
bool namesChoice(std::string_view text, std::string_view choice)
{
    std::string t = lowered(text);
    constexpr std::string_view kArrow = "→";
    for (auto at = t.find(kArrow); at != std::string::npos; at = t.find(kArrow))
        t.erase(at, kArrow.size());
    const auto c = lowered(choice);
    return t == c || t == "character" + c;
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
    case Readout::RoundedPercent: return percentText(roundedHundredths(100.0 * v));
    case Readout::MixPercent: return percentText(std::floor(100.0 * std::sqrt(std::max(0.0, v)) + kFloorSlack));
    case Readout::Dimension:
        return percentText(roundedHundredths(v <= 2.0 ? 50.0 * v : 100.0 + (v - 2.0) * 400.0 / 3.0));
    case Readout::Dream: return v < 0.0015 ? "BYPASSED" : percentText(std::floor(100.0 * v + kFloorSlack));
    case Readout::Seconds:
        if (v < 0.01)
            return "BYPASSED";
        return v < 10.0 ? fixed(v, 1) + "s" : fixed(std::floor(v + 0.005), 0) + "s";
    case Readout::Gain: return value <= 0.001f ? "-∞ dB" : gainText(kGainSpanDb * v + kGainFloorDb);
    case Readout::Hertz: return fixed(v, 2) + " Hz";
    // "BYPASS" exactly where the engine takes the filter out of the path.
    case Readout::HighPass: return FilterTone::highPassInPath(v) ? frequencyText(v) : "BYPASS";
    case Readout::LowPass: return FilterTone::lowPassInPath(v) ? frequencyText(v) : "BYPASS";
    case Readout::Ducking: return v <= 0.0005 ? "OFF" : fixed(kDuckingSpanDb * v, 1) + " dB";
    case Readout::Tilt: return tiltText(v);
    case Readout::Gate: return v <= -80.0 ? "OFF" : fixed(v, 1) + " dB";
    case Readout::WowRate: return fixed(kWowHertzPerUnit * v, 2) + " Hz";
    case Readout::WowDepth: return percentText(roundedHundredths(100.0 * std::sqrt(std::max(0.0, v) / 4.0)));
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

    const auto bypassed = [&] { return says(text, { "bypass", "bypassed", "off" }); };
    const auto mapped = [&](std::optional<double> v, auto&& f) -> std::optional<float>
    { return v ? std::optional<float>(static_cast<float>(f(*v))) : std::nullopt; };

    switch (spec->readout)
    {
    case Readout::Percent:
    case Readout::RoundedPercent: return asFloat(percentIn(text));
    case Readout::Dream:
        if (bypassed())
            return 0.0f;
        return asFloat(percentIn(text));
    case Readout::MixPercent: return mapped(percentIn(text), [&](double p) { return mixForPercent(p, range); });
    case Readout::Dimension:
        return mapped(percentIn(text),
                      [](double p)
                      {
                          const double percent = 100.0 * p;
                          return percent <= 100.0 ? percent / 50.0 : 2.0 + (percent - 100.0) * 3.0 / 400.0;
                      });
    case Readout::Seconds:
        if (bypassed())
            return range.min;
        return asFloat(secondsIn(text));
    case Readout::Gain:
        if (says(text, { "-∞", "-∞db", "-inf", "-infdb", "off" }))
            return 0.0f;
        return mapped(decibelsIn(text), [](double db) { return (db - kGainFloorDb) / kGainSpanDb; });
    case Readout::Hertz: return asFloat(hertzIn(text));
    case Readout::HighPass:
        if (bypassed())
            return range.min;
        return asFloat(frequencyIn(text, range));
    case Readout::LowPass:
        if (bypassed())
            return range.max;
        return asFloat(frequencyIn(text, range));
    // Both read as an amount below zero, whichever sign is typed.
    case Readout::Ducking:
        if (says(text, { "off" }))
            return 0.0f;
        return mapped(decibelsIn(text), [](double db) { return std::abs(db) / kDuckingSpanDb; });
    case Readout::Gate:
        if (says(text, { "off" }))
            return range.min;
        return mapped(decibelsIn(text), [](double db) { return -std::abs(db); });
    case Readout::Tilt: return asFloat(decibelsIn(text));
    case Readout::WowRate: return mapped(hertzIn(text), [](double hz) { return hz / kWowHertzPerUnit; });
    case Readout::WowDepth: return mapped(percentIn(text), [](double p) { return 4.0 * p * std::abs(p); });
    case Readout::Switch:
        if (sameWords(text, spec->on) || says(text, { "on", "1" }))
            return 1.0f;
        if (sameWords(text, spec->off) || says(text, { "off", "0" }))
            return 0.0f;
        return std::nullopt;
    case Readout::Choice:
        for (std::size_t i = 0; i < range.numChoices; ++i)
            if (namesChoice(text, range.choices[i]))
                return static_cast<float>(i);
        if (const auto n = numberIn(text); n && n->unit.empty() && n->value == std::floor(n->value))
            return static_cast<float>(n->value);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velmora::params
