#include "ParameterLayout.h"

#include "GainTravel.h"
#include "ParameterText.h"

namespace velmora::params
{
namespace
{
constexpr int kVersionHint = 1;

juce::String toJuce(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The page's readouts in the host; text that names no value falls back to
// the framework's reading of its leading number.
auto textFromValue(std::string_view id)
{
    return [id](float value, int) { return juce::String::fromUTF8(valueToText(id, value).c_str()); };
}

auto valueFromText(std::string_view id)
{
    return [id](const juce::String& text)
    { return textToValue(id, text.toStdString()).value_or(text.getFloatValue()); };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec)
{
    const juce::ParameterID id { toJuce(spec.id), kVersionHint };
    const auto name = toJuce(spec.name);

    switch (spec.kind)
    {
    case Kind::Float:
    {
        const auto range = spec.travel == Travel::Gain
                               ? makeGainRange()
                               : juce::NormalisableRange<float>(spec.min, spec.max, spec.step, spec.skew);
        return std::make_unique<juce::AudioParameterFloat>(id, name, range, spec.defaultValue,
                                                           juce::AudioParameterFloatAttributes()
                                                               .withAutomatable(spec.automatable)
                                                               .withStringFromValueFunction(textFromValue(spec.id))
                                                               .withValueFromStringFunction(valueFromText(spec.id)));
    }
    case Kind::Bool:
        return std::make_unique<juce::AudioParameterBool>(
            id, name, spec.defaultValue >= 0.5f,
            juce::AudioParameterBoolAttributes()
                .withAutomatable(spec.automatable)
                .withStringFromValueFunction(
                    [id = spec.id](bool on, int)
                    { return juce::String::fromUTF8(valueToText(id, on ? 1.0f : 0.0f).c_str()); })
                .withValueFromStringFunction([id = spec.id](const juce::String& text)
                                             { return textToValue(id, text.toStdString()).value_or(0.0f) >= 0.5f; }));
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
        layout.add(makeParameter(spec));
    return layout;
}

} // namespace velmora::params
