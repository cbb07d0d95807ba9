#pragma once

#include "common/PathFade.h"
#include "oversampling/Oversampler.h"

#include <cstdint>

// One channel of the tape model: a saturating drive, a pre-emphasis and a
// matching de-emphasis around 3.18 kHz, a fixed tape low-pass and hiss whose
// grit rises with the signal. The dream stage owns one per channel and writes
// the controls before every 32-sample chunk. In high quality its saturation
// alone runs oversampled (the filters and the hiss stay at the host rate, so
// the tone is the same); switching crosses over in 10 ms.
class TapeTransport
{
public:
    static constexpr double kQualityFadeSeconds = 0.01;
    static constexpr double kQualityWaitSeconds = 0.002; // the half-band filters' settling
    static constexpr int kOversamplingSteps = 3;         // 8x

    // Both channels' hiss generators start from this seed, after prepare and
    // after every reset.
    static constexpr std::uint32_t kSeed = 0xdeadbeefu;

    // Stores the rate, sets the emphasis pole and clears every state. The
    // block size is not needed: the model works in runs of its own.
    // Allocates (the oversampler's buffers).
    void prepare(double newSampleRate, int maxBlockSize);

    // All filter and noise states to 0 and the hiss generator reseeded.
    void reset();

    // In place. Does nothing without samples.
    void process(double* samples, int numSamples);

    // Set before prepare: libm's tanh per sample instead of SLEEF's over runs
    // of samples in vector form.
    bool referenceArithmetic = false;

    // Set by the owner before a call: the saturation runs oversampled.
    bool highQuality = false;

    double sampleRate = 44100.0;
    double drive = 1.0;      // >= 1
    double tone = 0.25;      // 0..1, brightness of the tape low-pass and of the hiss
    double emphasis = 0.0;   // 0..0.375
    double noiseLevel = 0.0; // 0..0.03
    double noiseGain = 0.0;  // 0..1
    double emphasisCoeff = 0.0;
    double emphasisState = 0.0;
    double deemphasisState = 0.0;
    double lowpassState = 0.0;
    double noiseRumbleState = 0.0;
    double noiseToneState = 0.0;
    double noiseSplitState = 0.0;
    double noiseEnvelope = 0.0;
    std::uint32_t rngState = kSeed;
    velmora::PathFade qualityPath;
    velmora::Oversampler oversampler;

private:
    // The saturation depends on the input sample alone, so the fast path takes
    // it over runs of this many samples before the filters run.
    static constexpr int kRun = 32;

    // Poles that depend only on the rate, kept so the hiss does not pay two
    // exp calls per sample.
    double noiseSplitCoeff = 0.0;
    double noiseRumbleCoeff = 0.0;
    double noiseDensity = 1.0;        // the hiss level that keeps its density per hertz at this rate
    double noiseEnvelopeStep = 0.001; // per sample at this rate
};
