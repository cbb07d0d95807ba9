/*
 * Builds and paces the `meters` event. HeartbeatWatch notices a stopped audio thread, and
 * nextMeters then zeros the levels and packs them with makeMetersPayload. MeterPacer decides on
 * each tick whether the packed frame goes out, comparing frames by their quarter-decibel steps.
 */
#include "editor/bridge/MeterFeed.h"

#include <cmath>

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
    // Only a heartbeat that has stood still for more than 300 ms counts as stale. Any change
    // resets the clock and reports the feed as live.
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

namespace
{
// A frame as the page can show it: each level in steps of a quarter of a
// decibel, everything below -60 dB as silence.
void appendShownSteps(const juce::var& value, juce::String& out)
{
    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            appendShownSteps(element, out);
    }
    else if (const auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            appendShownSteps(property.value, out);
    }
    else
    {
        const double level = static_cast<double>(value);
        // 80 · log10 gives the level in quarter-decibel steps: 0.5 gives -24.08, rounded to -24
        // (about -6 dB). 0.001 is -240, and anything at or below it becomes -241, so all silence
        // compares equal.
        const int step = level > 0.001 ? juce::roundToInt(80.0 * std::log10(level)) : -241;
        out << step << ',';
    }
}
} // namespace

bool MeterPacer::shouldSend(const juce::var& payload, std::uint32_t nowMs)
{
    const auto sinceSent = static_cast<std::uint32_t>(nowMs - sentAtMs);
    // Ticks within 30 ms of the last send never send. Sent at 1000 ms and not yet confirmed, a
    // tick at 1500 ms waits, while one at 2001 ms resends.
    if (sinceSent < kShortestGapMs || (inFlight && sinceSent < kLostAfterMs))
        return false;
    juce::String text;
    appendShownSteps(payload, text);
    // A frame still unconfirmed past kLostAfterMs is sent even when it matches the last one, so
    // the page is not left waiting.
    if (!inFlight && text == lastSent)
        return false;
    lastSent = std::move(text);
    inFlight = true;
    sentAtMs = nowMs;
    return true;
}

} // namespace velmora::feed
