/*
 * Turns the editor's actions into steps of the processor's history. capture reads the parameters,
 * hiss switch, preset and comparison into a Snapshot, and moveBetween writes back only what
 * differs between two of them. undo, redo, asStep and GestureRecorder::begin first pass the
 * processor's state-load count to the history, so that a state the host loaded ends it. The preset
 * helpers convert between the normalised values the parameters hold and the parameters' own units.
 */
#include "session/EditSession.h"

#include "presets/PresetManager.h"

#include <cmath>

namespace velmora::session
{
namespace
{
// Steps of every parameter are far coarser; float rounding far finer.
constexpr float kSameValue = 1.0e-6f;

juce::RangedAudioParameter* parameterAt(VelmoraProcessor& processor, std::size_t index)
{
    // index must be below kNumParameters; callers skip a null result.
    return processor.apvts.getParameter(params::kOrderedIds[index]);
}

bool isMixOrGain(std::size_t index)
{
    const std::string_view id = params::kOrderedIds[index];
    return id == "mix" || id == "input_gain" || id == "output_gain";
}

void setAsGesture(juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

void setPreset(VelmoraProcessor& processor, const PresetRef& preset)
{
    // Read before setPresetRef runs, so the host hears of a program change only when the factory
    // index moves, not when the user path alone does.
    const bool programChanged = preset.factoryIndex != processor.presetIndex.load();
    processor.setPresetRef(preset);
    if (programChanged)
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
}
} // namespace

Snapshot capture(VelmoraProcessor& processor)
{
    Snapshot snapshot;
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (auto* parameter = parameterAt(processor, i))
            snapshot.live.values[i] = parameter->getValue();
    snapshot.live.hissEnabled = processor.hissEnabled.load();
    snapshot.live.preset = processor.getPresetRef();
    snapshot.comparison = processor.getComparison();
    return snapshot;
}

void moveBetween(VelmoraProcessor& processor, const Snapshot& from, const Snapshot& to)
{
    // An exact comparison is enough here, because both values came from getValue on the same
    // parameters.
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (from.live.values[i] != to.live.values[i])
            if (auto* parameter = parameterAt(processor, i))
                setAsGesture(*parameter, to.live.values[i]);
    if (from.live.hissEnabled != to.live.hissEnabled)
        processor.hissEnabled = to.live.hissEnabled;
    if (from.live.preset != to.live.preset)
        setPreset(processor, to.live.preset);
    if (from.comparison != to.comparison)
        processor.setComparison(to.comparison);
}

bool undo(VelmoraProcessor& processor)
{
    processor.history.followStateLoads(processor.stateLoads.load());
    const auto step = processor.history.undo();
    // Undo goes from the step's after to its before; redo below goes the other way.
    if (step)
        moveBetween(processor, step->after, step->before);
    return step.has_value();
}

bool redo(VelmoraProcessor& processor)
{
    processor.history.followStateLoads(processor.stateLoads.load());
    const auto step = processor.history.redo();
    if (step)
        moveBetween(processor, step->before, step->after);
    return step.has_value();
}

void switchComparison(VelmoraProcessor& processor)
{
    asStep(processor,
           [&]
           {
               const auto now = capture(processor);
               Snapshot next;
               // With no stored other, the other is the live setting itself, so the first switch
               // changes no parameter and only flips bActive and stores the current setting as the
               // other.
               next.live = now.comparison.other.value_or(now.live);
               next.comparison = { !now.comparison.bActive, now.live };
               moveBetween(processor, now, next);
           });
}

void copyToOther(VelmoraProcessor& processor)
{
    asStep(processor,
           [&]
           {
               auto comparison = processor.getComparison();
               // Only the comparison changes, and asStep records that as the step; the live
               // parameters stay as they are.
               comparison.other = capture(processor).live;
               processor.setComparison(std::move(comparison));
           });
}

void applyUserPreset(VelmoraProcessor& processor, const std::string& path, const presets::PresetData& preset)
{
    auto applied = preset;
    // With the switch off, mix, input_gain and output_gain are cleared from the copy, so the
    // preset's values for them are not passed to applyValues.
    if (!processor.presetsSetMixAndGains.load())
        for (std::size_t i = 0; i < params::kNumParameters; ++i)
            if (isMixOrGain(i))
                applied.values[i].reset();
    PresetManager::applyValues(processor, applied);
    processor.hissEnabled = preset.hissEnabled;
    // Keeps the current factory index and adds the path, so the reference now counts as a user
    // preset.
    processor.setPresetRef({ processor.presetIndex.load(), path });
}

presets::PresetData currentAsPreset(VelmoraProcessor& processor)
{
    presets::PresetData preset;
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (auto* parameter = parameterAt(processor, i))
            preset.values[i] = parameter->convertFrom0to1(parameter->getValue());
    preset.hissEnabled = processor.hissEnabled.load();
    return preset;
}

bool differsFrom(VelmoraProcessor& processor, const presets::PresetData& preset, bool withMixAndGains)
{
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
    {
        auto* parameter = parameterAt(processor, i);
        if (parameter == nullptr || !preset.values[i] || (!withMixAndGains && isMixOrGain(i)))
            continue;
        // Compared where the parameter holds it, after its range snapped it.
        const float target =
            parameter->convertTo0to1(parameter->convertFrom0to1(parameter->convertTo0to1(*preset.values[i])));
        if (std::abs(parameter->getValue() - target) > kSameValue)
            return true;
    }
    return false;
}

std::string displayName(const PresetRef& preset)
{
    if (preset.isUser())
        return preset.userPath.substr(preset.userPath.rfind('/') + 1);
    const auto& factory = PresetManager::getFactoryPresets();
    // A factory index outside the table shows no name.
    if (preset.factoryIndex < 0 || preset.factoryIndex >= PresetManager::numFactoryPresets)
        return {};
    return factory[static_cast<std::size_t>(preset.factoryIndex)].name;
}

void GestureRecorder::begin(VelmoraProcessor& processor, std::size_t parameter)
{
    if (parameter >= params::kNumParameters)
        return;
    // open counts overlapping gestures. Only the first one captures before and clears touched, so
    // a second control moved during the drag joins the same step.
    if (open++ == 0)
    {
        processor.history.followStateLoads(processor.stateLoads.load());
        before = capture(processor);
        touched.reset();
    }
    touched.set(parameter);
}

void GestureRecorder::end(VelmoraProcessor& processor, std::size_t parameter)
{
    // An end with no open gesture, or for an index out of range, is ignored.
    if (open == 0 || parameter >= params::kNumParameters)
        return;
    if (--open == 0)
        finish(processor);
}

void GestureRecorder::finish(VelmoraProcessor& processor)
{
    // A drag that touched no parameter records nothing.
    if (touched.none())
        return;
    // Reset here too, so a direct call from a reloaded page closes the drag.
    open = 0;
    auto after = capture(processor);
    // Only what the page moved: the host may have moved others meanwhile.
    auto from = after;
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        if (touched.test(i))
            from.live.values[i] = before.live.values[i];
    touched.reset();
    // record drops the step when the drag ended where it began.
    processor.history.record(from, after);
}

} // namespace velmora::session
