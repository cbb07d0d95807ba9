#pragma once

#include "DisplayMeasurements.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace velmora::feed
{

// Tells a stopped audio callback from a running one by the heartbeat the
// audio thread counts up: unchanged for more than 300 ms means stopped.
struct HeartbeatWatch
{
    static constexpr std::uint32_t kStaleAfterMs = 300;

    std::int32_t lastHeartbeat = 0;
    std::uint32_t lastHeartbeatChangeMs = 0;

    // True when the feed has gone stale. The millisecond counter may wrap;
    // the difference is taken unsigned, so a wrap is not a stall.
    bool isStale(std::int32_t heartbeat, std::uint32_t nowMs);
};

// The `meters` event: nine levels and the 60-band spectrum, each read once,
// as the processor measured them.
juce::var makeMetersPayload(const DisplayMeasurements& measurements);

// One tick of the editor's feed: zeros the measurements when the audio has
// stopped (so the page's meters fall instead of freezing), then returns the
// payload to send.
juce::var nextMeters(DisplayMeasurements& measurements, HeartbeatWatch& watch, std::uint32_t nowMs);

} // namespace velmora::feed
