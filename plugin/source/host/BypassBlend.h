#pragma once

#include <vector>

// The host's bypass, kept in time with the plug-in's latency: while bypassed
// the input comes out delayed by exactly the latency the host compensates
// for, so switching bypass does not shift the track, and every switch is a
// short linear crossfade between the processed signal and that delayed
// input, so it does not click. Plain C++: the owner sizes it at prepare and
// drives it block by block from the audio thread, which it never allocates on.
class BypassBlend
{
public:
    static constexpr double kFadeSeconds = 0.01;

    void prepare(double sampleRate, int latencySamples, int maximumBlockSize);

    // Back to not bypassed, the delay silent.
    void reset();

    // Takes the block's input (before processing) into the delay and keeps
    // the delayed input for blend. At most the prepared block size.
    void capture(const float* left, const float* right, int numSamples);

    // Blends the processed block (in place) with the delayed input captured
    // for it, moving toward the bypassed (true) or processed (false) side.
    void blend(float* left, float* right, int numSamples, bool bypassed);

    // Settled on the delayed input: the processed signal is not needed.
    bool isFullyBypassed() const { return amount >= 1.0 && target >= 1.0; }

    // The processing starts again from silence: its own dry path is empty
    // for a latency's length, so the delayed input is held that long before
    // the fade begins.
    void holdWhileProcessingRefills() { hold = latency; }

    int getLatency() const { return latency; }
    int getMaximumBlockSize() const { return maxBlock; }

private:
    int latency = 0;
    int maxBlock = 0;
    double step = 1.0;   // fade per sample
    double amount = 0.0; // 0 processed .. 1 bypassed
    double target = 0.0;
    bool started = false;                   // a block has been blended since the last reset
    int hold = 0;                           // samples left on the delayed input before fading
    std::vector<float> lineLeft, lineRight; // the last `latency` input samples
    std::size_t position = 0;
    std::vector<float> delayedLeft, delayedRight; // this block's input, delayed
};
