#pragma once

#include "common/PathFade.h"
#include "oversampling/Oversampler.h"

#include <cstdint>

// One channel of the valve-style heat model: a tone low-pass, a biased,
// slowly wandering soft-clipping drive, and a glue compressor on the band
// below 800 Hz that darkens with sustained level. The two channels differ only
// in their constants and seeds, so left and right never behave identically.
//
// In high quality the drive's soft clip runs oversampled; everything that
// moves slowly (the make-up, the bias, the glue) stays at the host rate, and
// the clipped signal keeps the tilt its half-step average gives it at the
// host rate, so the tone is the same. Switching crosses over in 10 ms.
class HeatChannel
{
public:
    static constexpr double kQualityFadeSeconds = 0.01;
    static constexpr double kQualityWaitSeconds = 0.002; // the half-band filters' settling
    static constexpr int kOversamplingSteps = 3;         // 8x

    struct ChannelConstants
    {
        double gainOffset;
        double biasScale;
        double toneScale;
        double smoothFrequency; // Hz
        std::uint32_t seed;
    };

    static constexpr ChannelConstants kLeftChannel { -0.04584359922446311, 0.07619717428460718, 1.1322009035851806,
                                                     7942.329698940739, 0x7b142c4du };
    static constexpr ChannelConstants kRightChannel { -0.045005797012709084, 0.041433687414973976, 1.1474660033592954,
                                                      8583.241595653817, 0xb1c51b69u };

    // Stores the rate and the channel's constants, seeds the random walk and
    // puts every state at rest. The seed is set here only: a reset keeps the
    // walk's sequence going. Allocates (the oversampler's buffers).
    void prepare(double newSampleRate, const ChannelConstants& constants);

    // Every state to rest (glue gain 1, the rest 0); the random state is kept.
    void reset();

    // In place. Does nothing without samples or while all four controls are 0.
    void process(double* samples, int numSamples);

    // Set before prepare: the per-sample libm loop instead of the passes that
    // take tanh, pow and exp over whole runs of samples in vector form.
    bool referenceArithmetic = false;

    // Set by the owner before a call: the soft clip runs oversampled (always
    // through the runs, whatever the arithmetic).
    bool highQuality = false;

    double sampleRate = 44100.0;
    double heatDrive = 0.0;  // h, 0..0.25
    double heatAmount = 0.0; // a, the momentary dream amount
    double heatTone = 0.0;   // g, 0..0.45
    double glue = 0.0;       // 0..0.35
    double gainOffset = 0.0;
    double biasScale = 0.0;
    double toneScale = 1.0;
    double smoothFrequency = 8000.0;
    double toneState = 0.0;
    double wander = 0.0;
    double wanderVelocity = 0.0;
    double previousDriven = 0.0;
    double envelope = 0.0;
    double smoothState = 0.0;
    double glueGain = 1.0;
    double glueEnvelope = 0.0;
    double glueHeat = 0.0;
    double glueDarkState = 0.0;
    double glueLowState = 0.0;
    std::uint32_t rngState = kLeftChannel.seed;
    double previousClipped = 0.0; // the oversampled soft clip's last sample
    velmora::PathFade qualityPath;
    velmora::Oversampler oversampler;

private:
    // The longest run the vector passes take at once (the dream stage's
    // control chunk).
    static constexpr int kRun = 32;

    // The controls as one call of process holds them.
    struct Controls;
    Controls controlsNow() const;
    void processReference(double* samples, int numSamples, const Controls& c);
    void processInRuns(double* samples, int numSamples, const Controls& c);
    void driveRun(double* samples, int n, const Controls& c);
    // The soft clip of the driven samples, oversampled, with the host rate's
    // half-step tilt.
    void clipOversampled(const double* driven, int n, const Controls& c, double* out);
    struct DriveStep
    {
        double bias, driven, halfStep;
    };
    DriveStep driveStep(double f, const Controls& c);
    double glueStep(double input, const Controls& c);
    void glueRun(double* samples, int n, const Controls& c);

    // Poles that depend only on the rate.
    double glueLowCoeff = 0.0;
    double glueDownCoeff = 0.0;
    double glueUpCoeff = 0.0;

    // Envelopes, the bias wander and the heat integrator, voiced per sample
    // at 48 kHz and moved to the rate so they keep their times in seconds.
    struct PerSample
    {
        double envelopeRise = 0.005, envelopeFall = 0.0005;
        double wanderKick = 0.0004, velocityDecay = 0.999, wanderDecay = 0.9997;
        double glueRise = 0.002, glueFall = 0.0002;
        double heatGain = 0.00008, heatLeak = 1.0 - 0.00002;
    };
    PerSample perSample;
};
