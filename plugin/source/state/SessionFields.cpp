/*
 * Moves the preset-workflow fields between a saved state and SessionFields. takeSessionFields
 * strips the root attributes and the comparison child from a parsed XmlNode, so the rest of the
 * loading sees parameters only. writeSessionFields adds back onto a juce::XmlElement only the
 * fields that differ from a fresh instance.
 */
#include "state/SessionFields.h"

#include "state/StateMigration.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::state
{
namespace
{
juce::String toJuce(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null character.
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::string takeAttribute(XmlNode& node, std::string_view name)
{
    // A missing attribute yields an empty string; the attribute is removed either way.
    std::string value;
    if (const auto* text = node.findAttribute(name))
        value = *text;
    node.removeAttribute(name);
    return value;
}

StoredSlot readSlot(const XmlNode& element)
{
    StoredSlot slot;
    if (const auto* letter = element.findAttribute("slot"))
        slot.isB = *letter != "A";
    if (const auto* hiss = element.findAttribute("hissEnabled"))
        slot.hissEnabled = readLeadingInteger(*hiss) != 0;
    if (const auto* index = element.findAttribute("presetIndex"))
        slot.presetIndex = readLeadingInteger(*index);
    if (const auto* user = element.findAttribute(kUserPresetAttribute))
        slot.userPreset = *user;
    for (const auto& child : element.children)
    {
        const auto* id = child->findAttribute("id");
        const auto* value = child->findAttribute("value");
        // Children lacking an id or a value, or whose id matches no spec, are skipped. The slot
        // index is the spec's position in kParameterSpecs, while the writer names values[i] by
        // kOrderedIds[i], so the two tables are taken to share one order.
        const auto* spec = id != nullptr ? params::findSpec(currentId(*id)) : nullptr;
        if (spec == nullptr || value == nullptr)
            continue;
        const double number = readValue(*value);
        // A value that is not a number leaves that entry empty. Others are clamped into range:
        // with min 0 and max 1, a stored 1.7 becomes 1.
        if (std::isnan(number))
            continue;
        slot.values[static_cast<std::size_t>(spec - params::kParameterSpecs.data())] =
            static_cast<float>(std::clamp(number, static_cast<double>(spec->min), static_cast<double>(spec->max)));
    }
    return slot;
}

juce::String formatValue(float value)
{
    char buffer[32];
    // to_chars gives the shortest text that reads back as the same float; it writes no terminator,
    // hence the explicit length.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return juce::String(buffer, static_cast<std::size_t>(result.ptr - buffer));
}
} // namespace

SessionFields takeSessionFields(XmlNode& root)
{
    SessionFields fields;
    fields.userPreset = takeAttribute(root, kUserPresetAttribute);
    fields.presetsSetMixAndGains = readLeadingInteger(takeAttribute(root, kPresetsSetMixAndGainsAttribute)) != 0;
    fields.applyAsPreset = takeAttribute(root, kApplyAsPresetAttribute);

    // Only the first comparison element is read, but all of them are erased below, so none is left
    // among the parameters.
    for (const auto& child : root.children)
        if (child->tag == kComparisonElement)
        {
            fields.otherSlot = readSlot(*child);
            break;
        }
    std::erase_if(root.children, [](const auto& child) { return child->tag == kComparisonElement; });
    return fields;
}

void writeSessionFields(const SessionFields& fields, juce::XmlElement& root)
{
    if (!fields.userPreset.empty())
        root.setAttribute(toJuce(kUserPresetAttribute), toJuce(fields.userPreset));
    // Written only when on, as 1; an absent attribute reads back as off.
    if (fields.presetsSetMixAndGains)
        root.setAttribute(toJuce(kPresetsSetMixAndGainsAttribute), 1);
    if (!fields.applyAsPreset.empty())
        root.setAttribute(toJuce(kApplyAsPresetAttribute), toJuce(fields.applyAsPreset));
    // Without another slot, no comparison element is written.
    if (!fields.otherSlot)
        return;

    const auto& slot = *fields.otherSlot;
    auto* element = root.createNewChildElement(toJuce(kComparisonElement));
    // The letter is written as "B" or "A", matching readSlot, which reads anything but "A" as B.
    element->setAttribute("slot", slot.isB ? "B" : "A");
    element->setAttribute("hissEnabled", slot.hissEnabled ? 1 : 0);
    element->setAttribute("presetIndex", slot.presetIndex);
    if (!slot.userPreset.empty())
        element->setAttribute(toJuce(kUserPresetAttribute), toJuce(slot.userPreset));
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (slot.values[i])
        {
            auto* param = element->createNewChildElement("PARAM");
            param->setAttribute("id", params::kOrderedIds[i]);
            param->setAttribute("value", formatValue(*slot.values[i]));
        }
}

} // namespace velmora::state
