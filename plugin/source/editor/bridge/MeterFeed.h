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

// Paces the feed to what the page takes in: one frame in flight at a time,
// and only a frame that the page would show differently from the last one
// sent (a level moved by a quarter of a decibel or more). A web view that
// falls behind (a loaded machine, a starved web process) would otherwise be
// handed frames faster than it runs them, queue them without end and never
// get to paint; an editor whose levels stand still sends nothing at all.
// A frame the page never confirms (a reload, a page that is not showing) is
// given up after kLostAfterMs, so the feed goes on at that pace.
class MeterPacer
{
public:
    static constexpr std::uint32_t kLostAfterMs = 1000;
    // The page's meters move at 30 frames a second.
    static constexpr std::uint32_t kShortestGapMs = 30;

    explicit MeterPacer(std::uint32_t nowMs) : sentAtMs(nowMs) {}

    // The page has shown the last frame, or has just begun to listen.
    void pageTookFrame() { inFlight = false; }

    // Whether to send `payload` now; when so, it counts as sent.
    bool shouldSend(const juce::var& payload, std::uint32_t nowMs);

private:
    juce::String lastSent;
    // Until the page says it listens, the page's load is the frame in flight.
    bool inFlight = true;
    std::uint32_t sentAtMs;
};

} // namespace velmora::feed
