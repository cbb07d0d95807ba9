/*
 * Brings an XmlNode tree read from a saved state to the current vocabulary and takes the page-side
 * fields out of it. migrateState runs its steps in a fixed order. It checks and retags the root,
 * renames former ids or rescales hiss and saturation for states older than kParamSchema, and adds
 * a full hiss where an old state has none. It then reads the page fields, drops the retired MIDI
 * mappings, adds parameters older states lack, and strips the page and schema attributes. Last, it
 * clamps each value against the parameter table. readLeadingInteger and readValue are the two ways
 * numbers are read from attribute text.
 */
#include "state/StateMigration.h"

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace velmora::state
{
namespace
{
struct IdRename
{
    std::string_view former;
    std::string_view current;
};

// Identifiers of earlier versions and the parameters they became.
constexpr std::array<IdRename, 6> kIdRenames { {
    { "drift_mod", "dream" },
    { "reverie_mod", "dream" },
    { "drift", "dream" },
    { "immersion", "mix" },
    { "distance", "dimension" },
    { "glow", "drive" },
} };

struct AddedParameter
{
    std::string_view id;
    std::string_view value;
};

// Parameters that states from before their time do not mention, with the
// values that reproduce how those versions sounded (not today's defaults).
constexpr std::array<AddedParameter, 4> kAddedParameters { {
    { "shimmer_path", "0" },
    { "char_pos", "2" },
    { "derez", "0" },
    { "char_order", "0" },
} };

constexpr std::string_view kRetiredMidiElement = "MidiMappings";
constexpr std::string_view kRetiredMidiAttribute = "directMidi";

// Only ASCII 'A' to 'Z' are folded by adding 32, and every other byte must match exactly. For
// example, "velmoraparameters" matches kStateType, while differing UTF-8 letters never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y)
                                              {
                                                  const auto lower = [](char c)
                                                  { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                                                  return lower(x) == lower(y);
                                              });
}

std::string_view idOf(const XmlNode& child)
{
    const auto* id = child.findAttribute("id");
    // A child without an id gives an empty view, which no entry of kIdRenames matches.
    return id != nullptr ? std::string_view(*id) : std::string_view();
}

bool hasChildWithId(const XmlNode& root, std::string_view id)
{
    return std::any_of(root.children.begin(), root.children.end(),
                       [id](const auto& child) { return idOf(*child) == id; });
}

// New children go after all existing ones, so added parameters always follow the ones the state
// already had.
void appendParam(XmlNode& root, std::string_view id, std::string_view value)
{
    auto child = std::make_unique<XmlNode>();
    child->tag = std::string(kParamElement);
    child->attributes.emplace_back("id", std::string(id));
    child->attributes.emplace_back("value", std::string(value));
    root.children.push_back(std::move(child));
}

// The shortest text that reads back as the same double.
std::string formatValue(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

bool readFlag(const XmlNode& root, std::string_view name, bool whenAbsent)
{
    const auto* text = root.findAttribute(name);
    // Any nonzero leading integer means on. "1" and "7" are on, while "yes" reads as 0 and so is
    // off.
    return text != nullptr ? readLeadingInteger(*text) != 0 : whenAbsent;
}

int readInteger(const XmlNode& root, std::string_view name)
{
    const auto* text = root.findAttribute(name);
    return text != nullptr ? readLeadingInteger(*text) : 0;
}

// Earlier versions stored hiss and saturation on a scale where 0 meant full;
// today's scale is (old + 1) / 2 with the old 0 at the top.
void rescaleHissAndSaturation(XmlNode& child)
{
    const auto* value = child.findAttribute("value");
    if (value == nullptr)
        return;
    const double old = readValue(*value);
    // Worked through: an old 0 becomes 1.0, an old 0.5 becomes 0.75 and an old -1 becomes 0.0.
    // Zero is singled out because the formula alone would give 0.5.
    const double rescaled = old == 0.0 ? 1.0 : (old + 1.0) * 0.5;
    child.setAttribute("value", formatValue(rescaled));
}

// Brings every parameter value into its range; drops a value that is not a
// number, which the framework would otherwise hand to the audio thread.
void makeValuesSafe(XmlNode& root)
{
    // Children with no known spec or no value attribute are kept untouched. For a range of 30 to
    // 1000, a value of 10 is rewritten as "30", and a NaN value removes the child.
    std::erase_if(root.children,
                  [](const std::unique_ptr<XmlNode>& child)
                  {
                      const auto* spec = params::findSpec(idOf(*child));
                      const auto* text = child->findAttribute("value");
                      if (spec == nullptr || text == nullptr)
                          return false;
                      const double value = readValue(*text);
                      if (std::isnan(value))
                          return true;
                      const double safe =
                          std::clamp(value, static_cast<double>(spec->min), static_cast<double>(spec->max));
                      // The text is rewritten only when clamping changed the number, so an
                      // in-range value keeps its exact original text.
                      if (safe != value)
                          child->setAttribute("value", formatValue(safe));
                      return false;
                  });
}
} // namespace

std::string_view currentId(std::string_view id)
{
    // The lookup is a single step and does not chain, so "drift_mod" goes straight to "dream" and
    // any id not in the table is returned unchanged.
    const auto rename =
        std::find_if(kIdRenames.begin(), kIdRenames.end(), [id](const IdRename& r) { return r.former == id; });
    return rename != kIdRenames.end() ? rename->current : id;
}

int readLeadingInteger(std::string_view text)
{
    std::size_t i = 0;
    // Skips spaces and the bytes tab through carriage return (tab, line feed, vertical tab, form
    // feed, carriage return), as leading blanks.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;

    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);

    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
}

double readValue(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size())).getDoubleValue();
}

std::optional<MigratedState> migrateState(std::unique_ptr<XmlNode> root)
{
    // readXml returns nullptr for text it refuses, and that case ends here.
    if (root == nullptr)
        return std::nullopt;

    // Recognise the root in any letter case, and give it today's tag, so a
    // state saved afterwards is always a current one.
    if (!equalsIgnoringCase(root->tag, kStateType) && !equalsIgnoringCase(root->tag, kLegacyStateType))
        return std::nullopt;
    root->tag = std::string(kStateType);

    const auto* schema = root->findAttribute(kParamSchemaAttribute);
    // A state with no schema attribute counts as old scaled. With kParamSchema at 141, "140" is
    // rescaled and "141" is left as it is.
    const bool oldScaled = schema == nullptr || readLeadingInteger(*schema) < kParamSchema;

    for (auto& child : root->children)
    {
        const auto id = idOf(*child);
        const auto rename =
            std::find_if(kIdRenames.begin(), kIdRenames.end(), [id](const IdRename& r) { return r.former == id; });
        // A renamed child is not also rescaled, and no rename target is hiss or saturation. Two
        // former ids can leave two children with the same id: "drift" and "drift_mod" both become
        // "dream", and both are kept.
        if (rename != kIdRenames.end())
            child->setAttribute("id", std::string(rename->current));
        else if (oldScaled && (id == "hiss" || id == "saturation"))
            rescaleHissAndSaturation(*child);
    }

    // Before the hiss control existed the stage always hissed at full level.
    if (oldScaled && !hasChildWithId(*root, "hiss"))
        appendParam(*root, "hiss", "1.0");

    MigratedState result;
    auto& fields = result.fields;
    // The fields are read before the page attributes are stripped below. An absent hissEnabled
    // reads as on, the other flags as off, and the integers as 0.
    fields.hissEnabled = readFlag(*root, "hissEnabled", true);
    fields.presetIndex = readInteger(*root, "presetIndex");
    fields.autoGainEnabled = readFlag(*root, "autoGainEnabled", false);
    fields.ascendDescendLinked = readFlag(*root, "ascendDescendLinked", false);
    fields.editorWidth = readInteger(*root, "editorWidth");
    fields.editorHeight = readInteger(*root, "editorHeight");
    fields.advancedOpen = readFlag(*root, "advancedOpen", false);
    fields.highQuality = readFlag(*root, "highQuality", false);
    fields.truePeak = readFlag(*root, "truePeak", false);

    // Matching ignores letter case, as it does for the root tag, so "midimappings" is dropped too.
    std::erase_if(root->children, [](const std::unique_ptr<XmlNode>& child)
                  { return equalsIgnoringCase(child->tag, kRetiredMidiElement); });
    root->removeAttribute(kRetiredMidiAttribute);

    // This runs after the renames, so a state that already names a parameter keeps its own value,
    // and only a missing one gets the older-sounding value.
    for (const auto& added : kAddedParameters)
        if (!hasChildWithId(*root, added.id))
            appendParam(*root, added.id, added.value);

    // Stripping these keeps them out of the parameter tree decodeState builds, and lets
    // encodeState write them afresh in its own order.
    for (const auto name : kPageFieldAttributes)
        root->removeAttribute(name);
    root->removeAttribute(kParamSchemaAttribute);

    // This runs last, so renamed and appended children are checked under their current ids.
    makeValuesSafe(*root);

    result.root = std::move(root);
    return result;
}

} // namespace velmora::state
