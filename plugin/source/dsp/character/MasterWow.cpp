/*
 * Two delay lines, one per channel, are swept by a wow delay. prepare sizes each ring for the
 * longest delay plus guard taps and converts the random walk's constants to the rate. reset then
 * clears the lines and restores the phases, the seeds and the ramp priming. processStereo writes
 * each input sample into its ring and then reads it back. The read point is set by the three sines
 * both channels share plus that channel's own wander, through delayFor and readTaps. Depth and
 * randomness ramp across each block from the values the previous block left. prepare must run
 * first: with no buffer, processStereo returns at once.
 */
#include "character/MasterWow.h"
#include "common/ReferenceRate.h"
#include "common/VectorMaths.h"
#include "common/Xorshift32.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kWalkKick = 0.0002;
constexpr double kVelocityDecay = 0.999;
constexpr double kWanderDecay = 0.9999;
constexpr int kGuardSamples = 4; // room for the interpolator's taps beyond the longest delay
} // namespace

double MasterWow::depthForDreamAmount(double dreamAmount)
{
    const double q = std::clamp(dreamAmount, 0.0, 1.0);
    double base = 0.0;
    if (q > 0.0)
    {
        // The first point whose amount reaches q picks the segment. The last point sits at 1 and q
        // is clamped, so one is always found. For q = 0.2 the base is 0.24 + 0.16 * 0.1 / 0.25 =
        // 0.304, and the cube gives about 0.028.
        for (size_t i = 1; i < kDepthBaseCurve.size(); ++i)
        {
            const auto& lo = kDepthBaseCurve[i - 1];
            const auto& hi = kDepthBaseCurve[i];
            if (q <= hi.amount)
            {
                base = lo.base + (hi.base - lo.base) * (q - lo.amount) / (hi.amount - lo.amount);
                break;
            }
        }
    }
    const double r = std::clamp(base, 0.0, 1.0);
    return r * r * r;
}

void MasterWow::prepare(double newSampleRate)
{
    // A rate of zero or below falls back to 44100, so the buffer length and the phase steps stay
    // finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    namespace rr = velmora::reference_rate;
    const double r = rr::samplesPerSample(sampleRate);
    walkKick = rr::walkKick(kWalkKick, r);
    velocityDecay = rr::decay(kVelocityDecay, r);
    wanderDecay = rr::decay(kWanderDecay, r);
    // At 48 kHz this is 4800 + 4 = 4804 samples.
    bufferLength = static_cast<int>(kMaxDelaySeconds * sampleRate) + kGuardSamples;
    bufferLeft.assign(static_cast<size_t>(bufferLength), 0.0);
    bufferRight.assign(static_cast<size_t>(bufferLength), 0.0);
    reset();
}

void MasterWow::reset()
{
    std::fill(bufferLeft.begin(), bufferLeft.end(), 0.0);
    std::fill(bufferRight.begin(), bufferRight.end(), 0.0);
    writeLeft = writeRight = 0;
    phase1 = kStartPhases[0];
    phase2 = kStartPhases[1];
    phase3 = kStartPhases[2];
    wanderLeft = velocityLeft = wanderRight = velocityRight = 0.0;
    // Reseeding here means every reset replays the same wander.
    rngLanes = { kSeedLeft, kSeedRight, 0, 0 };
    // Unprimed, the next block takes its depth and randomness as they are, with no ramp.
    rampsPrimed = false;
}

double MasterWow::nextDraw(std::size_t lane)
{
    return velmora::xorshiftDraw(rngLanes[lane]);
}

double MasterWow::delayFor(double lfo, double wander, double sampleDepth, double sampleRandom) const
{
    // The delay is in samples. lfo stays within ±1 because the weights sum to 1. At 48 kHz with
    // depth 1 and lfo + randomness * wander = 1, this is 1 + 0.002 * 48000 = 97 samples.
    const double d = 1.0 + sampleDepth * kDepthScaleSeconds * sampleRate * (lfo + sampleRandom * wander);
    // Written so that a non-finite delay also lands on the floor.
    if (!(d >= kMinDelay))
        return kMinDelay;
    // The cap keeps the oldest tap, k + 1 back, short of the newest sample in the ring.
    return std::min(d, static_cast<double>(bufferLength - kGuardSamples));
}

void MasterWow::advanceWrite()
{
    if (++writeLeft >= bufferLength)
        writeLeft = 0;
    if (++writeRight >= bufferLength)
        writeRight = 0;
}

int MasterWow::ringIndex(int position) const
{
    // Reads lie within one ring length of write, so each loop runs at most once.
    while (position < 0)
        position += bufferLength;
    while (position >= bufferLength)
        position -= bufferLength;
    return position;
}

double MasterWow::readTaps(const std::vector<double>& buffer, int write, double delay) const
{
    // Three-point quadratic interpolation centred on the tap k samples back,
    // with a one sample newer and c one sample older. Below one sample of delay
    // the newer tap would be a sample not yet written (the ring's oldest
    // instead), so the centre stays at one sample back and the curve is
    // evaluated a fraction ahead of it, through the three newest samples.
    const int k = std::max(1, static_cast<int>(delay));
    // Normally f lies in 0..1. Below one sample it goes negative: a delay of 0.5 gives k = 1 and f
    // = -0.5, which lands halfway between the sample just written (a) and the one before it (b).
    const double f = delay - k;
    const double a = buffer[static_cast<size_t>(ringIndex(write - k + 1))];
    const double b = buffer[static_cast<size_t>(ringIndex(write - k))];
    const double c = buffer[static_cast<size_t>(ringIndex(write - k - 1))];
    // The parabola passes through a at f = -1, b at f = 0 and c at f = 1. At f = 1 it gives b + (c
    // - a) / 2 + (a + c) / 2 - b = c.
    return b + f * (c - a) / 2.0 + f * f * ((a + c) / 2.0 - b);
}

void MasterWow::processStereo(double* left, double* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples < 1 || bufferLength < 1)
        return;

    if (!rampsPrimed)
    {
        lastDepth = depth;
        lastRandomAmount = randomAmount;
        rampsPrimed = true;
    }
    const double fromDepth = lastDepth;
    const double fromRandom = lastRandomAmount;
    lastDepth = depth;
    lastRandomAmount = randomAmount;

    const bool wasSilent = fromDepth < kSilentDepth;
    const bool silent = depth < kSilentDepth;
    // Only the rings are fed here. The phases and the walks stand still until the wow is heard
    // again.
    if (silent && wasSilent)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            bufferLeft[static_cast<size_t>(writeLeft)] = left[i];
            bufferRight[static_cast<size_t>(writeRight)] = right[i];
            advanceWrite();
        }
        return;
    }

    const double step1 = kTwoPi * rate * kSineRateRatios[0] / sampleRate;
    const double step2 = kTwoPi * rate * kSineRateRatios[1] / sampleRate;
    const double step3 = kTwoPi * rate * kSineRateRatios[2] / sampleRate;

    // The three sines of a run of samples, and the phases moved past it.
    namespace vm = velmora::vector_maths;
    constexpr int kPadded = vm::paddedSize(kRun);
    alignas(16) double phases[3][kPadded];
    alignas(16) double sines[3][kPadded];
    const auto sinesForRun = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            phases[0][i] = phase1;
            phases[1][i] = phase2;
            phases[2][i] = phase3;
            phase1 += step1;
            phase2 += step2;
            phase3 += step3;
            while (phase1 > kTwoPi)
                phase1 -= kTwoPi;
            while (phase2 > kTwoPi)
                phase2 -= kTwoPi;
            while (phase3 > kTwoPi)
                phase3 -= kTwoPi;
        }
        for (int k = 0; k < 3; ++k)
        {
            if (referenceArithmetic)
            {
                for (int i = 0; i < n; ++i)
                    sines[k][i] = std::sin(phases[k][i]);
                continue;
            }
            // The padding lanes are zeroed so the vector sin reads defined values; their results
            // are never used.
            for (int i = n; i < vm::paddedSize(n); ++i)
                phases[k][i] = 0.0;
            vm::sin(phases[k], sines[k], vm::paddedSize(n));
        }
    };

    const bool depthRamps = fromDepth != depth;
    const bool randomRamps = fromRandom != randomAmount;
    const bool crossfades = silent != wasSilent;
    const double perSample = 1.0 / static_cast<double>(numSamples);
    double sampleDepth = depth;
    double sampleRandom = randomAmount;

    for (int i = 0; i < numSamples; ++i)
    {
        // done reaches exactly 1 on the last sample. For 4 samples it runs 0.25, 0.5, 0.75, 1, so
        // the block ends on the new settings.
        const double done = static_cast<double>(i + 1) * perSample;
        if (depthRamps)
            sampleDepth = fromDepth + (depth - fromDepth) * done;
        if (randomRamps)
            sampleRandom = fromRandom + (randomAmount - fromRandom) * done;

        const int r = i % kRun;
        // The sines for the next run are computed at its first sample and indexed by r after that.
        if (r == 0)
            sinesForRun(std::min(kRun, numSamples - i));
        const double lfo =
            kSineWeights[0] * sines[0][r] + kSineWeights[1] * sines[1][r] + kSineWeights[2] * sines[2][r];

        // Each channel draws from its own lane. The velocity gathers kicks scaled by walkKick and
        // leaks by velocityDecay, and the wander integrates the velocity with its own leak.
        velocityLeft = (velocityLeft + (nextDraw(0) - 0.5) * walkKick) * velocityDecay;
        wanderLeft = (wanderLeft + velocityLeft) * wanderDecay;
        velocityRight = (velocityRight + (nextDraw(1) - 0.5) * walkKick) * velocityDecay;
        wanderRight = (wanderRight + velocityRight) * wanderDecay;

        const double delayLeft = delayFor(lfo, wanderLeft, sampleDepth, sampleRandom);
        const double delayRight = delayFor(lfo, wanderRight, sampleDepth, sampleRandom);

        const double plainLeft = left[i];
        const double plainRight = right[i];
        // The sample is written before the read, so tap a at k = 1 is the current input.
        bufferLeft[static_cast<size_t>(writeLeft)] = plainLeft;
        bufferRight[static_cast<size_t>(writeRight)] = plainRight;
        left[i] = readTaps(bufferLeft, writeLeft, delayLeft);
        right[i] = readTaps(bufferRight, writeRight, delayRight);
        if (crossfades)
        {
            // Going silent, the plain share rises to 1 by the block's end, matching the untouched
            // pass that follows. Leaving silence, it falls from 1 - 1/N to 0.
            const double plainShare = silent ? done : 1.0 - done;
            left[i] += plainShare * (plainLeft - left[i]);
            right[i] += plainShare * (plainRight - right[i]);
        }

        advanceWrite();
    }
}
