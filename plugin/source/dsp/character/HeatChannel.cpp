#include "character/HeatChannel.h"
#include "common/OnePole.h"
#include "common/ReferenceRate.h"
#include "common/VectorMaths.h"
#include "common/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kSilentControls = 0.000001;

double poleFor(double frequency, double sampleRate)
{
    return velmora::one_pole::forFrequency(frequency, sampleRate);
}

double draw(std::uint32_t& x)
{
    return velmora::xorshiftDraw(x);
}

// tanh up to the clip limit, then a shallow straight line so that loud peaks
// keep some of their shape; the negative half clips a little harder.
struct SoftClip
{
    double limit;
    double atLimit;

    explicit SoftClip(double clipLimit) : limit(clipLimit), atLimit(std::tanh(clipLimit)) {}

    double operator()(double y) const
    {
        if (y < 0.0)
            return std::tanh(1.2 * y) / 1.2;
        if (y <= limit)
            return std::tanh(y);
        return atLimit + 0.05 * (y - limit);
    }
};
} // namespace

void HeatChannel::prepare(double newSampleRate, const ChannelConstants& constants)
{
    sampleRate = newSampleRate;
    oversampler.prepare(sampleRate, kOversamplingSteps, kRun, 2);
    qualityPath.prepare(sampleRate, kQualityFadeSeconds, kQualityWaitSeconds);
    gainOffset = constants.gainOffset;
    biasScale = constants.biasScale;
    toneScale = constants.toneScale;
    smoothFrequency = constants.smoothFrequency;
    rngState = constants.seed;

    glueLowCoeff = poleFor(800.0, sampleRate);
    glueDownCoeff = velmora::one_pole::forSeconds(0.1, sampleRate);
    glueUpCoeff = velmora::one_pole::forSeconds(0.5, sampleRate);

    namespace rr = velmora::reference_rate;
    const double r = rr::samplesPerSample(sampleRate);
    const PerSample at48k;
    perSample.envelopeRise = rr::approach(at48k.envelopeRise, r);
    perSample.envelopeFall = rr::approach(at48k.envelopeFall, r);
    perSample.wanderKick = rr::walkKick(at48k.wanderKick, r);
    perSample.velocityDecay = rr::decay(at48k.velocityDecay, r);
    perSample.wanderDecay = rr::decay(at48k.wanderDecay, r);
    perSample.glueRise = rr::approach(at48k.glueRise, r);
    perSample.glueFall = rr::approach(at48k.glueFall, r);
    perSample.heatGain = at48k.heatGain * r;
    perSample.heatLeak = rr::decay(at48k.heatLeak, r);
    reset();
}

void HeatChannel::reset()
{
    toneState = 0.0;
    wander = 0.0;
    wanderVelocity = 0.0;
    previousDriven = 0.0;
    envelope = 0.0;
    smoothState = 0.0;
    glueGain = 1.0;
    glueEnvelope = 0.0;
    glueHeat = 0.0;
    glueDarkState = 0.0;
    glueLowState = 0.0;
    previousClipped = 0.0;
    qualityPath.head(highQuality);
    qualityPath.jump();
    oversampler.reset();
}

struct HeatChannel::Controls
{
    double h, a, g, t;
    bool toneOn;
    double toneCoeff;
    bool driveOn;
    double smoothCoeff, driveGain, smoothBlend, driveMix;
    SoftClip soft;
    bool glueOn;
    double T, glueFloor, glueThreshold, glueExponent;
};

// The controls hold still for the whole call; only the glue's darkening pole
// follows a state and is recomputed per sample.
HeatChannel::Controls HeatChannel::controlsNow() const
{
    const double h = heatDrive;
    const double a = heatAmount;
    const double g = heatTone;
    const double t = glue;
    const double g4 = g * g * g * g;
    const double h2 = h * h;
    const double T = t * t;
    return Controls {
        h,
        a,
        g,
        t,
        g > kSilentControls,
        poleFor(std::max(1500.0, (1.0 - 0.92 * g4) * 20000.0 * toneScale), sampleRate),
        h > kSilentControls || a > kSilentControls,
        std::exp(-kTwoPi * smoothFrequency / (1.0 + 3.0 * h2) / sampleRate),
        (1.0 + gainOffset) * (1.0 + 9.0 * h2),
        0.6 * h2,
        std::min(1.0, 3.0 * h),
        SoftClip(3.0 - 2.0 * h),
        t > kSilentControls,
        T,
        0.3 - 0.2 * T,
        0.25 - 0.15 * T,
        1.0 / (1.0 + 2.5 * T) - 1.0,
    };
}

void HeatChannel::process(double* samples, int numSamples)
{
    if (samples == nullptr || numSamples < 1)
        return;
    if (heatDrive + heatAmount + heatTone + glue < kSilentControls)
        return;
    const Controls c = controlsNow();
    // Turned on, the oversampled path starts from rest.
    if (highQuality && qualityPath.heading == 0.0)
    {
        oversampler.reset();
        previousClipped = 0.0;
    }
    qualityPath.head(highQuality);
    if (referenceArithmetic && qualityPath.fullyOut())
        processReference(samples, numSamples, c);
    else
        processInRuns(samples, numSamples, c);
}

// The drive's recurrences for one sample: envelope, smoothing, the random
// walk of the bias and the half-step; the curves follow from what it returns.
HeatChannel::DriveStep HeatChannel::driveStep(double f, const Controls& c)
{
    const double level = std::abs(f);
    envelope += (level - envelope) * (level > envelope ? perSample.envelopeRise : perSample.envelopeFall);
    smoothState = c.smoothCoeff * smoothState + (1.0 - c.smoothCoeff) * f;

    const double r = draw(rngState);
    wanderVelocity =
        (wanderVelocity + perSample.wanderKick * c.a * (0.7 * envelope + 0.3) * (r - 0.5)) * perSample.velocityDecay;
    wander = (wander + wanderVelocity) * perSample.wanderDecay;

    DriveStep step {};
    step.bias = 0.2 * (c.a * biasScale + wander);
    step.driven = ((1.0 - c.smoothBlend) * f + c.smoothBlend * smoothState + step.bias) * c.driveGain;
    step.halfStep = 0.5 * (previousDriven + step.driven);
    previousDriven = step.driven;
    return step;
}

// The glue's gain, envelope and low band for one sample; returns the sample
// with only the band below 800 Hz turned down, then made up.
double HeatChannel::glueStep(double input, const Controls& c)
{
    const double level = std::abs(input);

    double target = level > c.glueFloor ? 1.0 - 1.5 * c.T * (level - c.glueFloor) : 1.0;
    target = std::max(target, 0.4);
    const double gainCoeff = glueGain > target ? glueDownCoeff : glueUpCoeff;

    glueLowState = glueLowCoeff * glueLowState + (1.0 - glueLowCoeff) * input;
    glueGain = gainCoeff * glueGain + (1.0 - gainCoeff) * target;
    glueEnvelope += (level - glueEnvelope) * (level > glueEnvelope ? perSample.glueRise : perSample.glueFall);

    const double makeUp = 0.5 + 0.5 * glueGain;
    return (input - glueLowState + glueGain * glueLowState) * (makeUp > 0.5 ? 1.0 / makeUp : 2.0);
}

void HeatChannel::processReference(double* samples, int numSamples, const Controls& c)
{
    for (int i = 0; i < numSamples; ++i)
    {
        double f = samples[i];

        if (c.toneOn)
        {
            toneState = c.toneCoeff * toneState + (1.0 - c.toneCoeff) * f;
            f = toneState;
        }

        if (c.driveOn)
        {
            const DriveStep step = driveStep(f, c);
            const double bias = step.bias;
            const double x = step.driven;
            const double mid = step.halfStep;

            double makeUp = envelope * c.driveGain;
            const double squashed = std::tanh(makeUp);
            makeUp = squashed > 0.01 ? makeUp / squashed : 1.0;

            // The half-step and the full-step sample are averaged, and the
            // clipped bias is taken out again so the drive adds no offset.
            const double out = std::min(0.8 * c.driveGain, makeUp) / c.driveGain *
                               (0.5 * (c.soft(mid) + c.soft(x)) - c.soft(bias * c.driveGain));
            f = (1.0 - c.driveMix) * f + c.driveMix * out;
        }

        if (c.glueOn)
        {
            const double input = f;
            double n = glueStep(input, c);

            if (c.glueThreshold > 0.01 && glueEnvelope > c.glueThreshold)
            {
                const double b = std::pow(glueEnvelope / c.glueThreshold, c.glueExponent);
                n = n * b * std::min(3.5, 1.0 / std::max(b, 0.4));
            }

            glueHeat =
                std::clamp((glueHeat + perSample.heatGain * c.T * (input * input)) * perSample.heatLeak, 0.0, 0.8);
            const double darkCoeff = poleFor(std::max(4000.0, 18000.0 - 10000.0 * glueHeat), sampleRate);
            glueDarkState = darkCoeff * glueDarkState + (1.0 - darkCoeff) * n;

            const double w = 0.7 * glueHeat * c.T;
            f = (1.0 - w) * n + w * glueDarkState;
        }

        samples[i] = f;
    }
}

// The same arithmetic as the reference loop, reordered: tone, drive and glue
// each depend only on their own state and input, so each runs over a whole run
// of samples in turn, its serial recurrences in one pass, its tanh, pow and
// exp in vector form over the run, and what follows from them in another.
void HeatChannel::processInRuns(double* samples, int numSamples, const Controls& c)
{
    for (int i0 = 0; i0 < numSamples; i0 += kRun)
    {
        const int n = std::min(kRun, numSamples - i0);
        double* run = samples + i0;
        if (c.toneOn)
            for (int i = 0; i < n; ++i)
            {
                toneState = c.toneCoeff * toneState + (1.0 - c.toneCoeff) * run[i];
                run[i] = toneState;
            }
        if (c.driveOn)
            driveRun(run, n, c);
        if (c.glueOn)
            glueRun(run, n, c);
    }
}

namespace
{
// The argument soft() passes to tanh, and its result from that tanh.
double softArgument(const SoftClip& soft, double y)
{
    return y < 0.0 ? 1.2 * y : (y <= soft.limit ? y : 0.0);
}

double softFromTanh(const SoftClip& soft, double y, double tanhOfArgument)
{
    if (y < 0.0)
        return tanhOfArgument / 1.2;
    if (y <= soft.limit)
        return tanhOfArgument;
    return soft.atLimit + 0.05 * (y - soft.limit);
}
} // namespace

void HeatChannel::driveRun(double* run, int n, const Controls& c)
{
    namespace vm = velmora::vector_maths;
    constexpr int kPadded = vm::paddedSize(kRun);
    // Four tanh arguments per sample, one after the other: make-up, mid, x, bias.
    alignas(16) double argument[4][kPadded];
    alignas(16) double tanhOf[4][kPadded];
    alignas(16) double driven[kPadded];
    alignas(16) double halfStep[kPadded];
    alignas(16) double biasDriven[kPadded];
    alignas(16) double makeUpIn[kPadded];

    for (int i = 0; i < n; ++i)
    {
        const DriveStep step = driveStep(run[i], c);
        const double x = step.driven;
        halfStep[i] = step.halfStep;
        driven[i] = x;
        biasDriven[i] = step.bias * c.driveGain;
        makeUpIn[i] = envelope * c.driveGain;

        argument[0][i] = makeUpIn[i];
        argument[1][i] = softArgument(c.soft, halfStep[i]);
        argument[2][i] = softArgument(c.soft, x);
        argument[3][i] = softArgument(c.soft, biasDriven[i]);
    }

    const int padded = vm::paddedSize(n);
    for (int k = 0; k < 4; ++k)
    {
        for (int i = n; i < padded; ++i)
            argument[k][i] = 0.0;
        vm::tanh(argument[k], tanhOf[k], padded);
    }

    // Oversampled, the clip comes back with the half-band filters' phase; the
    // dry part it is mixed with goes up and down through the same filters, so
    // the two stay in step.
    const bool plainOnly = qualityPath.fullyOut();
    alignas(16) double clipped[kPadded];
    alignas(16) double dry[kPadded];
    if (!plainOnly)
    {
        clipOversampled(driven, n, c, clipped);
        oversampler.upsample(1, run, n);
        oversampler.downsample(1, dry, n);
    }

    for (int i = 0; i < n; ++i)
    {
        double makeUp = makeUpIn[i];
        const double squashed = tanhOf[0][i];
        makeUp = squashed > 0.01 ? makeUp / squashed : 1.0;
        double shaped =
            0.5 * (softFromTanh(c.soft, halfStep[i], tanhOf[1][i]) + softFromTanh(c.soft, driven[i], tanhOf[2][i]));
        double input = run[i];
        if (!plainOnly)
        {
            const double share = qualityPath.settled() ? qualityPath.share : qualityPath.next();
            shaped = velmora::PathFade::blend(shaped, clipped[i], share);
            input = velmora::PathFade::blend(input, dry[i], share);
        }
        const double out = std::min(0.8 * c.driveGain, makeUp) / c.driveGain *
                           (shaped - softFromTanh(c.soft, biasDriven[i], tanhOf[3][i]));
        run[i] = (1.0 - c.driveMix) * input + c.driveMix * out;
    }
}

// The average of the clip at the sample and half a step before it tilts the
// host-rate clip down towards the top (0.75 of the sample and 0.25 of the one
// before, for a small signal); the oversampled clip keeps that tilt, so only
// what folded back goes.
void HeatChannel::clipOversampled(const double* driven, int n, const Controls& c, double* out)
{
    namespace vm = velmora::vector_maths;
    constexpr int kPadded = vm::paddedSize(kRun);
    alignas(16) double argument[kPadded];
    alignas(16) double tanhOf[kPadded];

    double* fast = oversampler.upsample(0, driven, n);
    const int fastLength = n * oversampler.factor();
    for (int k = 0; k < fastLength; k += kRun)
    {
        const int length = std::min(kRun, fastLength - k);
        const int padded = vm::paddedSize(length);
        for (int i = 0; i < length; ++i)
            argument[i] = softArgument(c.soft, fast[k + i]);
        for (int i = length; i < padded; ++i)
            argument[i] = 0.0;
        vm::tanh(argument, tanhOf, padded);
        for (int i = 0; i < length; ++i)
            fast[k + i] = softFromTanh(c.soft, fast[k + i], tanhOf[i]);
    }
    oversampler.downsample(0, out, n);

    for (int i = 0; i < n; ++i)
    {
        const double s = out[i];
        out[i] = 0.75 * s + 0.25 * previousClipped;
        previousClipped = s;
    }
}

void HeatChannel::glueRun(double* run, int n, const Controls& c)
{
    namespace vm = velmora::vector_maths;
    constexpr int kPadded = vm::paddedSize(kRun);
    alignas(16) double made[kPadded];
    alignas(16) double ratio[kPadded] = {};
    alignas(16) double powered[kPadded];
    alignas(16) double darkArgument[kPadded] = {};
    alignas(16) double darkCoeff[kPadded];
    alignas(16) double heat[kPadded];
    bool compressed[kPadded];
    bool anyCompressed = false;

    for (int i = 0; i < n; ++i)
    {
        const double input = run[i];
        made[i] = glueStep(input, c);
        compressed[i] = c.glueThreshold > 0.01 && glueEnvelope > c.glueThreshold;
        ratio[i] = compressed[i] ? glueEnvelope / c.glueThreshold : 1.0;
        anyCompressed = anyCompressed || compressed[i];

        glueHeat = std::clamp((glueHeat + perSample.heatGain * c.T * (input * input)) * perSample.heatLeak, 0.0, 0.8);
        heat[i] = glueHeat;
        darkArgument[i] = -kTwoPi * std::max(4000.0, 18000.0 - 10000.0 * glueHeat) / sampleRate;
    }
    const int padded = vm::paddedSize(n);
    for (int i = n; i < padded; ++i)
        ratio[i] = darkArgument[i] = 1.0;
    // Most runs stay under the threshold, and then no power is used.
    if (anyCompressed)
        vm::pow(ratio, c.glueExponent, powered, padded);
    vm::exp(darkArgument, darkCoeff, padded);

    for (int i = 0; i < n; ++i)
    {
        double m = made[i];
        if (compressed[i])
        {
            const double b = powered[i];
            m = m * b * std::min(3.5, 1.0 / std::max(b, 0.4));
        }
        glueDarkState = darkCoeff[i] * glueDarkState + (1.0 - darkCoeff[i]) * m;
        const double w = 0.7 * heat[i] * c.T;
        run[i] = (1.0 - w) * m + w * glueDarkState;
    }
}
