#pragma once

#include "ParameterTable.h"
#include "state/XmlNode.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace juce
{
class XmlElement;
}

// What the state carries beside the parameters and the page fields for the
// preset workflow: the user preset loaded, the "presets set mix and gains"
// switch, and the second of the two settings compared (A/B). All of it is
// written only when it differs from a fresh instance, as root attributes and
// one child element that earlier versions ignore (they keep an unknown root
// attribute or child as it is, and set no parameter from it).
namespace velmora::state
{

inline constexpr std::string_view kUserPresetAttribute = "userPreset";
inline constexpr std::string_view kPresetsSetMixAndGainsAttribute = "presetsSetMixAndGains";
// A blob that is a user preset rather than a whole state (an LV2 preset):
// it sets the parameters it holds and the preset's name, and nothing else.
inline constexpr std::string_view kApplyAsPresetAttribute = "applyAsPreset";
inline constexpr std::string_view kComparisonElement = "ComparisonSlot";

// The setting not in use (A while B is, or B), with what the header shows for
// it. Values in the parameters' own units, as the PARAM children store them.
struct StoredSlot
{
    bool isB = true;
    std::array<std::optional<float>, params::kNumParameters> values {};
    bool hissEnabled = false;
    int presetIndex = 0;
    std::string userPreset;

    bool operator==(const StoredSlot&) const = default;
};

struct SessionFields
{
    std::string userPreset; // "Sub/Name"; empty: the factory preset of presetIndex
    bool presetsSetMixAndGains = false;
    std::optional<StoredSlot> otherSlot;
    std::string applyAsPreset;

    bool operator==(const SessionFields&) const = default;
};

// Takes these fields off a state's root, so that what is left is the
// parameters alone. Values are brought into their ranges on the way; a
// value that is not a number is left out.
SessionFields takeSessionFields(XmlNode& root);

// Adds the fields that differ from a fresh instance's to a state's root.
void writeSessionFields(const SessionFields& fields, juce::XmlElement& root);

} // namespace velmora::state
