#pragma once

// The last stage: holds the output at 0 dBFS with a smoothed gain and
// narrows it to the host's float channels. There is no hard clip; a transient
// faster than the 1 ms gain smoothing can pass the ceiling briefly, but a
// sustained signal settles at or under it. The level is the highest peak of
// the last 50 ms, held that long before it falls: a smoothed level would sit
// below the peaks of a loud sine (most of all one near Nyquist, whose
// samples' peaks beat) and let them through.
struct OutputLimiter
{
    static constexpr double kHoldSeconds = 0.05;

    void prepare(double sampleRate);
    void reset();

    // out = limit(gain * wet), written to the host channels.
    void process(const double* wetLeft, const double* wetRight, double gain, float* outLeft, float* outRight,
                 int numSamples);

    double envelope = 0.0;
    int holdSamples = 0; // how long a peak holds the level
    int holdLeft = 0;
    double envRelease = 0.0;
    double gain = 1.0;
    double gainAttack = 0.0;
    double gainRelease = 0.0;
};
