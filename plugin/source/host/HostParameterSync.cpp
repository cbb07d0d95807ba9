/*
 * Listens to every discrete parameter, marks those a host set between steps, and on the audio
 * thread sets them onto their step so the host hears the change back. attach() builds the array
 * once and never resizes it, so the listener and the audio thread read it without locks.
 */
#include "host/HostParameterSync.h"

#include <cmath>

namespace velmora::host
{
namespace
{
// Far below any step (the finest list has six entries), far above the
// rounding of a step's value on its way through a host's double.
constexpr float kOffStep = 1.0e-5f;
} // namespace

HostParameterSync::~HostParameterSync()
{
    for (size_t i = 0; i < count; ++i)
        watched[i].parameter->removeListener(this);
}

void HostParameterSync::attach(juce::AudioProcessor& processor)
{
    jassert(watched == nullptr);
    std::vector<juce::RangedAudioParameter*> discrete;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p); ranged != nullptr && ranged->isDiscrete())
            discrete.push_back(ranged);
    count = discrete.size();
    watched = std::make_unique<Watched[]>(count);
    for (size_t i = 0; i < count; ++i)
    {
        watched[i].parameter = discrete[i];
        discrete[i]->addListener(this);
    }
}

float HostParameterSync::snapped(const juce::RangedAudioParameter& parameter, float normalised)
{
    // The round trip through the plain value snaps: a switch set to 0.35 comes back on a step, and
    // the gap from 0.35 exceeds kOffStep.
    return parameter.convertTo0to1(parameter.convertFrom0to1(normalised));
}

void HostParameterSync::parameterValueChanged(int parameterIndex, float newValue)
{
    for (size_t i = 0; i < count; ++i)
        if (watched[i].parameter->getParameterIndex() == parameterIndex)
        {
            // A value that sendSnappedValues sets is already on its step, so its own callback
            // marks nothing again.
            if (std::abs(newValue - snapped(*watched[i].parameter, newValue)) > kOffStep)
                watched[i].pending.store(true, std::memory_order_release);
            return;
        }
}

void HostParameterSync::sendSnappedValues()
{
    for (size_t i = 0; i < count; ++i)
        if (watched[i].pending.exchange(false, std::memory_order_acquire))
        {
            auto& p = *watched[i].parameter;
            p.setValueNotifyingHost(snapped(p, p.getValue()));
        }
}

void HostParameterSync::announceAll(juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            ranged->setValueNotifyingHost(snapped(*ranged, ranged->getValue()));
}

} // namespace velmora::host
