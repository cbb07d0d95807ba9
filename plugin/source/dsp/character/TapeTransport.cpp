#include "character/TapeTransport.h"
#include "common/OnePole.h"
#include "common/ReferenceRate.h"
#include "common/VectorMaths.h"
#include "common/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace
{

double poleFor(double frequency, double sampleRate)
{
    return velmora::one_pole::forFrequency(frequency, sampleRate);
}

double draw(std::uint32_t& x)
{
    return velmora::xorshiftDraw(x);
}

// The negative half saturates slightly harder, which gives the tape its
// even-order colour.
double asymmetricTanh(double q)
{
    return q >= 0.0 ? std::tanh(q) : std::tanh(1.15 * q) / 1.15;
}
} // namespace

void TapeTransport::prepare(double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = newSampleRate;
    oversampler.prepare(sampleRate, kOversamplingSteps, kRun, 1);
    qualityPath.prepare(sampleRate, kQualityFadeSeconds, kQualityWaitSeconds);
    emphasisCoeff = poleFor(3180.0, sampleRate);
    noiseSplitCoeff = poleFor(1000.0, sampleRate);
    noiseRumbleCoeff = poleFor(100.0, sampleRate);
    namespace rr = velmora::reference_rate;
    const double r = rr::samplesPerSample(sampleRate);
    noiseDensity = rr::whiteNoiseLevel(r);
    noiseEnvelopeStep = rr::approach(0.001, r);
    reset();
}

void TapeTransport::reset()
{
    emphasisState = 0.0;
    deemphasisState = 0.0;
    lowpassState = 0.0;
    noiseRumbleState = 0.0;
    noiseToneState = 0.0;
    noiseSplitState = 0.0;
    noiseEnvelope = 0.0;
    rngState = kSeed;
    qualityPath.head(highQuality);
    qualityPath.jump();
    oversampler.reset();
}

void TapeTransport::process(double* samples, int numSamples)
{
    if (samples == nullptr || numSamples < 1)
        return;

    // Turned on, the oversampled path starts from rest.
    if (highQuality && qualityPath.heading == 0.0)
        oversampler.reset();
    qualityPath.head(highQuality);
    const bool plainOnly = qualityPath.fullyOut();

    // The controls hold still for the whole call, so everything derived from
    // them is computed once here.
    const double m = drive;
    const double driveNorm = std::max(1.0, 3.0 * std::tanh(m / 3.0));
    const double u = emphasisCoeff;
    const double emphasisDepth = 1.8 * emphasis;
    const double lowpassCoeff = poleFor(std::max(2000.0, 8000.0 + 10000.0 * tone), sampleRate);

    const bool hiss = noiseLevel >= 0.000001 && noiseGain >= 0.000001;
    const double noiseToneCoeff = poleFor(12000.0 + 6000.0 * tone, sampleRate);
    // The hiss is drawn per sample: its level follows the rate so that its
    // density per hertz, which is what is heard, does not.
    const double level = std::pow(10.0, (26.0 * noiseLevel - 66.0) / 20.0) * noiseDensity;
    const double gritLevel = 0.1 * noiseLevel * noiseDensity;

    // The saturated samples: per sample through libm for the reference, or a
    // run at a time through the vector tanh, on the same arguments.
    namespace vm = velmora::vector_maths;
    alignas(16) double saturated[vm::paddedSize(kRun)] {};
    alignas(16) double argument[vm::paddedSize(kRun)];
    const auto saturate = [&](const double* x, int n)
    {
        if (referenceArithmetic)
        {
            for (int i = 0; i < n; ++i)
                saturated[i] = asymmetricTanh(x[i] * m / 3.0);
            return;
        }
        const int padded = vm::paddedSize(n);
        for (int i = 0; i < n; ++i)
        {
            const double q = x[i] * m / 3.0;
            argument[i] = q >= 0.0 ? q : 1.15 * q;
        }
        for (int i = n; i < padded; ++i)
            argument[i] = 0.0;
        vm::tanh(argument, saturated, padded);
        for (int i = 0; i < n; ++i)
            if (x[i] * m / 3.0 < 0.0)
                saturated[i] /= 1.15;
    };
    // The same at the oversampled rate, brought back down.
    alignas(16) double oversampled[kRun];
    const auto saturateOversampled = [&](const double* x, int n)
    {
        double* fast = oversampler.upsample(0, x, n);
        const int fastLength = n * oversampler.factor();
        for (int k = 0; k < fastLength; k += kRun)
        {
            const int length = std::min(kRun, fastLength - k);
            saturate(fast + k, length);
            std::copy_n(saturated, length, fast + k);
        }
        oversampler.downsample(0, oversampled, n);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % kRun == 0)
        {
            const int n = std::min(kRun, numSamples - i);
            if (!plainOnly)
                saturateOversampled(samples + i, n);
            if (!qualityPath.fullyIn())
                saturate(samples + i, n);
        }
        double s = saturated[i % kRun];
        if (!plainOnly)
            s = velmora::PathFade::blend(s, oversampled[i % kRun],
                                         qualityPath.settled() ? qualityPath.share : qualityPath.next());
        double y = m * 3.0 * s / driveNorm;

        emphasisState = (1.0 - u) * y + u * emphasisState;
        y = y + emphasisDepth * (y - emphasisState);

        deemphasisState = (1.0 - u) * y + u * deemphasisState;
        const double z = y - emphasisDepth * (y - deemphasisState);

        lowpassState = lowpassCoeff * lowpassState + (1.0 - lowpassCoeff) * z;
        double out = lowpassState;

        if (hiss)
        {
            double n = 2.0 * draw(rngState) - 1.0;

            // Tilted bright, stripped of rumble, then softened by the tone.
            noiseSplitState = noiseSplitCoeff * noiseSplitState + (1.0 - noiseSplitCoeff) * n;
            n = n + 0.5 * (n - noiseSplitState);
            noiseRumbleState = noiseRumbleCoeff * noiseRumbleState + (1.0 - noiseRumbleCoeff) * n;
            n = n - noiseRumbleState;
            noiseToneState = noiseToneCoeff * noiseToneState + (1.0 - noiseToneCoeff) * n;

            // Steady hiss, plus a small noise that rises with the signal.
            const double r = draw(rngState);
            noiseEnvelope = noiseEnvelope + noiseEnvelopeStep * (std::abs(out) - noiseEnvelope);
            out = out + noiseGain * (level * noiseToneState + gritLevel * noiseEnvelope * (2.0 * r - 1.0));
        }

        samples[i] = out;
    }
}
