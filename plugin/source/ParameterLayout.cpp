/*
 * Builds the host's parameter layout from the parameter table: each spec becomes a float, bool or
 * choice parameter, and float and bool parameters get their text from ParameterText. Gain-travel
 * floats take their mapping from gain_travel instead of the spec's range. Each parameter gets a
 * shared slot that holds its own pointer, filled just after it is made, so typed text that names
 * no value can fall back to where the parameter stands.
 */
#include "ParameterLayout.h"

#include "GainTravel.h"
#include "ParameterText.h"

#include <memory>

namespace velmora::params
{
namespace
{
constexpr int kVersionHint = 1;

juce::String toJuce(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null.
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The page's readouts in the host. Text that names no value leaves the value
// where it is: a typo must not set a gain to silence. The parameter does not
// exist yet when its text functions are made, so they find it through a slot
// filled in just after.
using Slot = std::shared_ptr<juce::RangedAudioParameter*>;

auto textFromValue(std::string_view id)
{
    return [id](float value, int) { return juce::String::fromUTF8(valueToText(id, value).c_str()); };
}

float currentValue(const Slot& slot, float fallback)
{
    const auto* parameter = *slot;
    // Until the slot is filled the spec's default stands in; the normalised value is converted to
    // real units, the units textToValue works in.
    return parameter != nullptr ? parameter->convertFrom0to1(parameter->getValue()) : fallback;
}

auto valueFromText(std::string_view id, Slot slot, float fallback)
{
    // Unreadable text such as "abc" yields the current value, so the parameter stays where it was.
    return [id, slot, fallback](const juce::String& text)
    { return textToValue(id, text.toStdString()).value_or(currentValue(slot, fallback)); };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec, const Slot& slot)
{
    const juce::ParameterID id { toJuce(spec.id), kVersionHint };
    const auto name = toJuce(spec.name);

    switch (spec.kind)
    {
    case Kind::Float:
    {
        // Gain travel ignores the spec's min, max, step and skew.
        const auto range = spec.travel == Travel::Gain
                               ? makeGainRange()
                               : juce::NormalisableRange<float>(spec.min, spec.max, spec.step, spec.skew);
        return std::make_unique<juce::AudioParameterFloat>(
            id, name, range, spec.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withAutomatable(spec.automatable)
                .withStringFromValueFunction(textFromValue(spec.id))
                .withValueFromStringFunction(valueFromText(spec.id, slot, spec.defaultValue)));
    }
    case Kind::Bool:
        // The bool reuses the float text path: on shows as 1.0, off as 0.0, and typed text counts
        // as on from 0.5 up.
        return std::make_unique<juce::AudioParameterBool>(
            id, name, spec.defaultValue >= 0.5f,
            juce::AudioParameterBoolAttributes()
                .withAutomatable(spec.automatable)
                .withStringFromValueFunction(
                    [id = spec.id](bool on, int)
                    { return juce::String::fromUTF8(valueToText(id, on ? 1.0f : 0.0f).c_str()); })
                .withValueFromStringFunction([read = valueFromText(spec.id, slot, spec.defaultValue)](
                                                 const juce::String& text) { return read(text) >= 0.5f; }));
    // Choice parameters use the framework's own choice-name text; the default index is truncated
    // to an int.
    case Kind::Choice:
    {
        juce::StringArray choices;
        for (std::size_t i = 0; i < spec.numChoices; ++i)
            choices.add(toJuce(spec.choices[i]));
        return std::make_unique<juce::AudioParameterChoice>(
            id, name, choices, static_cast<int>(spec.defaultValue),
            juce::AudioParameterChoiceAttributes().withAutomatable(spec.automatable));
    }
    }
    return nullptr;
}
} // namespace

juce::NormalisableRange<float> makeGainRange()
{
    namespace gt = gain_travel;
    // The range's ends and step are unused: the three lambdas map normalised position to value,
    // value back to position, and snap a value, all through gain_travel.
    juce::NormalisableRange<float> range(
        0.0f, 1.0f, [](float, float, float position) { return static_cast<float>(gt::valueForPosition(position)); },
        [](float, float, float value) { return static_cast<float>(gt::positionForValue(value)); },
        [](float, float, float value) { return static_cast<float>(gt::snap(value)); });
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : kParameterSpecs)
    {
        // The slot is filled before the unique_ptr moves into the layout; the move keeps the
        // object, so the pointer stays valid.
        auto slot = std::make_shared<juce::RangedAudioParameter*>(nullptr);
        auto parameter = makeParameter(spec, slot);
        *slot = parameter.get();
        layout.add(std::move(parameter));
    }
    return layout;
}

} // namespace velmora::params
