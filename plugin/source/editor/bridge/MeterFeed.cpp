#include "editor/bridge/MeterFeed.h"

namespace velmora::feed
{

bool HeartbeatWatch::isStale(std::int32_t heartbeat, std::uint32_t nowMs)
{
    if (heartbeat != lastHeartbeat)
    {
        lastHeartbeat = heartbeat;
        lastHeartbeatChangeMs = nowMs;
        return false;
    }
    return static_cast<std::uint32_t>(nowMs - lastHeartbeatChangeMs) > kStaleAfterMs;
}

juce::var makeMetersPayload(const DisplayMeasurements& m)
{
    const auto level = [](const std::atomic<float>& value)
    { return juce::var(static_cast<double>(value.load(std::memory_order_relaxed))); };

    juce::Array<juce::var> spectrum;
    spectrum.ensureStorageAllocated(DisplayMeasurements::numSpectrumBands);
    for (const auto& band : m.spectrum)
        spectrum.add(level(band));

    auto* object = new juce::DynamicObject();
    object->setProperty("inRms", level(m.inRms));
    object->setProperty("outRms", level(m.outRms));
    object->setProperty("inL", level(m.inL));
    object->setProperty("inR", level(m.inR));
    object->setProperty("outL", level(m.outL));
    object->setProperty("outR", level(m.outR));
    object->setProperty("bass", level(m.bass));
    object->setProperty("mid", level(m.mid));
    object->setProperty("high", level(m.high));
    object->setProperty("spectrum", spectrum);
    return juce::var(object);
}

juce::var nextMeters(DisplayMeasurements& measurements, HeartbeatWatch& watch, std::uint32_t nowMs)
{
    if (watch.isStale(measurements.heartbeat.load(std::memory_order_relaxed), nowMs))
        measurements.clearLevels();
    return makeMetersPayload(measurements);
}

} // namespace velmora::feed
