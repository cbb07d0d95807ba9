#pragma once

#include "dynamics/TruePeakDetector.h"

#include <vector>

// The last stage: holds the output at or under 0 dBFS and narrows it to the
// host's float channels.
//
// Two gains meet here. The smoothed one is the limiter's sound: its level is
// the highest peak of the last 50 ms, held that long before it falls (a
// smoothed level would sit below the peaks of a loud sine, most of all one
// near Nyquist, whose samples' peaks beat), and its gain follows with a 1 ms
// attack, so a transient meets it only after it has begun. The guard makes
// the ceiling exact: it sees every sample a short look-ahead before it leaves,
// and lowers the gain in a straight ramp across that look-ahead to what the
// peak allows (the least gain any sample in a window asks for, averaged over a
// window as long as the ramp, is never more than the gain the sample in the
// middle of both asks for), holds it as long as the smoothed gain holds its
// level, and lets it go as slowly. Each sample takes the lower of the two; a
// signal that never reaches the ceiling meets neither, and one the smoothed
// gain already holds under it is hardly touched by the guard. The look-ahead
// is a delay of every sample, so it is taken out of the time the plug-in
// already reports as its latency.
//
// With the true-peak ceiling on, the guard asks of every sample also for the
// peaks a 4x oversampled meter finds between it and its neighbours, so the
// output reads at most 0 dBTP there too.
struct OutputLimiter
{
    static constexpr double kHoldSeconds = 0.05;
    static constexpr double kCeiling = 1.0;
    // A meter with a longer interpolator than the guard's may read up to 0.8 %
    // higher between the samples (for content up to 0.45 of the rate); this
    // much below the ceiling covers it.
    static constexpr double kTruePeakCeiling = 0.99;

    // The look-ahead for a rate, taken from a latency of `latencySamples`: a
    // ramp of 0.5 ms and the interpolator's reach on both sides of it (1.2 ms
    // at 44.1 and 48 kHz), leaving at least one sample of the latency to the rest.
    static int lookaheadFor(double sampleRate, int latencySamples);

    // Sizes the look-ahead; allocates.
    void prepare(double sampleRate, int lookaheadSamples);
    void reset();

    // Limits the stereo signal into the host channels, `lookahead` samples
    // later. The signal may be the same memory as the output.
    void process(const double* left, const double* right, float* outLeft, float* outRight, int numSamples);

    // Set by the owner before a block: the ceiling is also the true peak's.
    bool truePeak = false;

    int lookahead = 0;

    // ---- the smoothed gain ------------------------------------------------
    double envelope = 0.0;
    int holdSamples = 0; // how long a peak holds the level (and the guard)
    int holdLeft = 0;
    double envRelease = 0.0;
    double gain = 1.0;
    double gainAttack = 0.0;
    double gainRelease = 0.0;

    // ---- the guard ----------------------------------------------------------
    // The peaks a sample asks about are known `detectDelay` samples after it
    // arrives (the true-peak interpolator's reach). Its gain is the least over
    // `minWindow` samples, averaged over `rampLength`.
    int detectDelay = 0;
    int minWindow = 1;
    int rampLength = 1;
    double guard = 1.0;
    int guardHoldLeft = 0;

private:
    struct Slot
    {
        long long index;
        double value;
    };

    double sampleGain(double x, double y);
    double guardFor(double asked);
    double leastOfWindow(double asked);
    double averageOfRamp(double least);

    TruePeakDetector detector;
    std::vector<double> lineLeft, lineRight; // the look-ahead delay
    int linePosition = 0;
    std::vector<Slot> window; // a deque of rising values, as a ring
    int windowHead = 0, windowSize = 0;
    long long sampleIndex = 0;
    std::vector<double> ramp; // the averaging window, as a ring
    int rampPosition = 0;
    int rampBelowOne = 0; // entries under 1: none, and the average is exactly 1
    double rampSum = 0.0;
    int rampUntilResum = 0;
};
