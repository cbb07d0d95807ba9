#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace velmora::host
{

// Keeps what a host holds for each parameter equal to what the plug-in uses.
//
// A host keeps its own copy of every value: the normalised value it last
// sent (VST3) or the number it last set (LV2), and the format wrappers tell
// it only of changes the plug-in makes itself. Two cases would leave the
// copy wrong:
// - A host sets a switch or a list between its steps (a switch to 0.35). The
//   parameter takes the nearest step, but the host would go on showing, and
//   saving with its project, the value it sent. Such values are noted as
//   they arrive and, from the next audio block, set again on their step and
//   announced; the wrappers pass that to the host as the plug-in's own change
//   within the same block (VST3: an output parameter change; LV2: a
//   patch:Set).
// - A state is restored. A parameter whose stored value equals the one it
//   already has is not touched by the framework, so the host would keep a
//   value in between. After a restore every parameter is set to exactly its
//   stored value and announced, changed or not.
class HostParameterSync final : private juce::AudioProcessorParameter::Listener
{
public:
    HostParameterSync() = default;
    ~HostParameterSync() override;

    // Watches the processor's switches and lists. Once, on the message
    // thread, after the parameters exist.
    void attach(juce::AudioProcessor& processor);

    // Audio thread, at the start of a block: puts every switch or list set
    // between steps since the last block on its step and tells the host.
    // Allocates nothing and waits for nothing of ours.
    void sendSnappedValues();

    // After a state has been loaded into the parameters: each holds exactly
    // its stored value, on its step, and every listener hears it.
    static void announceAll(juce::AudioProcessor& processor);

    // The value a parameter takes for `normalised`: the nearest step of a
    // switch or list, the nearest legal value of a continuous parameter.
    static float snapped(const juce::RangedAudioParameter& parameter, float normalised);

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    struct Watched
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<bool> pending { false };
    };
    // Sized once by attach; read by the audio thread and the threads a host
    // sets values on.
    std::unique_ptr<Watched[]> watched;
    size_t count = 0;
};

} // namespace velmora::host
