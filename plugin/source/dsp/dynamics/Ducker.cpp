/*
 * Ducks the wet signal under a key. Each sample's key peak drives an envelope, which becomes a
 * level in dB, then a soft-knee target capped by the amount. Two one-pole followers, fast and
 * slow, track that target, and the larger of the two becomes a linear gain. The gain is applied to
 * the wet signal delayed by the lookahead. process picks either a per-sample libm path or
 * 32-sample runs that batch log10 and exp10 through vector_maths. When the amount changes, it
 * ramps the cap across the block. The envelope, both reductions and the delay position carry
 * across blocks. process does nothing until prepare has sized the lines.
 */
#include "dynamics/Ducker.h"
#include "common/OnePole.h"
#include "common/VectorMaths.h"

#include <algorithm>
#include <cmath>

void Ducker::prepare(double rate, int lookaheadSamples)
{
    sampleRate = rate;
    envAttack = velmora::one_pole::forSeconds(0.0005, rate);
    envRelease = velmora::one_pole::forSeconds(0.005, rate);
    fastAttack = velmora::one_pole::forSeconds(0.001, rate);
    fastRelease = velmora::one_pole::forSeconds(0.1, rate);
    slowAttack = velmora::one_pole::forSeconds(0.21, rate);
    slowRelease = velmora::one_pole::forSeconds(0.66, rate);
    ratio = 0.95;
    maxReductionDb = 0.0;
    lookahead = std::max(1, lookaheadSamples);
    // The extra slots keep readPos distinct from writePos. The slot read was written lookahead
    // samples earlier.
    lineSize = lookahead + 4;
    lineLeft.assign(static_cast<size_t>(lineSize), 0.0);
    lineRight.assign(static_cast<size_t>(lineSize), 0.0);
    envelope = fastReduction = slowReduction = 0.0;
    writePos = 0;
    ceilingPrimed = false;
}

void Ducker::reset()
{
    envelope = fastReduction = slowReduction = 0.0;
    writePos = 0;
    ceilingPrimed = false;
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0);
    std::fill(lineRight.begin(), lineRight.end(), 0.0);
}

double Ducker::targetReductionDb(double keyEnvelope) const
{
    // The floor keeps log10 finite for a silent key, giving a level of -60.
    return targetForLevel(levelOf(std::log10(std::max(keyEnvelope, kEnvelopeFloor))));
}

double Ducker::targetForLevel(double level) const
{
    double t = 0.0;
    // The knee joins both sides with matching value and slope. At level 12, (24·24)·0.95/48 = 11.4
    // = 0.95·12. For example, an envelope of 0.01 gives level 20 and a target of 19 dB.
    if (level <= -12.0)
        t = 0.0;
    else if (level >= 12.0)
        t = ratio * level;
    else
        t = (level + 12.0) * (level + 12.0) * ratio / 48.0;
    // A cap of 0 forces a zero target.
    return std::min(maxReductionDb, t);
}

void Ducker::followKey(double keyLeft, double keyRight)
{
    const double key = std::max(std::abs(keyLeft), std::abs(keyRight));
    // Rising keys use the attack coefficient, falling keys the release.
    const double c = key > envelope ? envAttack : envRelease;
    envelope = c * envelope + (1.0 - c) * key;
}

double Ducker::followReduction(double target)
{
    const double cf = target > fastReduction ? fastAttack : fastRelease;
    fastReduction = cf * fastReduction + (1.0 - cf) * target;
    const double cs = target > slowReduction ? slowAttack : slowRelease;
    slowReduction = cs * slowReduction + (1.0 - cs) * target;
    return std::max(fastReduction, slowReduction);
}

void Ducker::delay(double& left, double& right)
{
    // Example: lookahead 3, lineSize 7, writePos 1 gives readPos 5, which was written three
    // samples ago.
    int readPos = writePos - lookahead;
    if (readPos < 0)
        readPos += lineSize;
    const double delayedLeft = lineLeft[static_cast<size_t>(readPos)];
    const double delayedRight = lineRight[static_cast<size_t>(readPos)];
    lineLeft[static_cast<size_t>(writePos)] = left;
    lineRight[static_cast<size_t>(writePos)] = right;
    if (++writePos >= lineSize)
        writePos = 0;
    left = delayedLeft;
    right = delayedRight;
}

void Ducker::process(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight, int numSamples,
                     float amount)
{
    if (lineLeft.empty())
        return;

    // The amount is clamped to 0..1 and scaled to a cap of 0..36 dB.
    const double ceiling = amount < 0.0f ? 0.0 : 36.0 * std::min(1.0, static_cast<double>(amount));
    if (!ceilingPrimed)
    {
        lastMaxReductionDb = ceiling;
        ceilingPrimed = true;
    }
    // Example: from 0 to 36 over 4 samples, the cap steps 9, 18, 27, 36 and ends exactly on the
    // new value. With zero samples, the new cap is adopted without a ramp.
    if (ceiling != lastMaxReductionDb)
    {
        const double from = lastMaxReductionDb;
        for (int i = 0; i < numSamples; ++i)
        {
            maxReductionDb = from + (ceiling - from) * static_cast<double>(i + 1) / static_cast<double>(numSamples);
            // Ramping always takes the reference path, one sample at a time, so the cap can change
            // between samples.
            processReference(keyLeft + i, keyRight + i, wetLeft + i, wetRight + i, 1, maxReductionDb > 0.0001);
        }
        maxReductionDb = lastMaxReductionDb = ceiling;
        return;
    }

    maxReductionDb = ceiling;
    const bool reducing = maxReductionDb > 0.0001;

    // Not ducking and fully recovered, the loop calls neither function, and
    // one pass beats the run's three.
    const bool recovered = !reducing && fastReduction == 0.0 && slowReduction == 0.0;
    // With a zero target and zero state, both followers stay exactly 0, so the gain is 1 and no
    // log or power is needed.
    if (referenceArithmetic || recovered)
    {
        processReference(keyLeft, keyRight, wetLeft, wetRight, numSamples, reducing);
        return;
    }
    // The last run takes whatever remains, shorter than kRun.
    for (int start = 0; start < numSamples; start += kRun)
        processRun(keyLeft + start, keyRight + start, wetLeft + start, wetRight + start,
                   std::min(kRun, numSamples - start), reducing);
}

void Ducker::processReference(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight,
                              int numSamples, bool reducing)
{
    for (int i = 0; i < numSamples; ++i)
    {
        followKey(keyLeft[i], keyRight[i]);

        double left = wetLeft[i], right = wetRight[i];
        delay(left, right);

        const double reduction = followReduction(reducing ? targetReductionDb(envelope) : 0.0);
        const double gain = reduction > 0.0 ? std::pow(10.0, -reduction / 20.0) : 1.0;
        wetLeft[i] = gain * left;
        wetRight[i] = gain * right;
    }
}

// The same steps as processReference, reordered: the envelope's recurrence
// for the run, its logs at once, the reductions' recurrences, their powers at
// once, then the delay and the gain. Only the two functions differ.
void Ducker::processRun(const double* keyLeft, const double* keyRight, double* wetLeft, double* wetRight, int n,
                        bool reducing)
{
    namespace vm = velmora::vector_maths;
    constexpr int kPadded = vm::paddedSize(kRun);
    const int padded = vm::paddedSize(n);
    // Zero-initialised, and the padding lanes are set before each vector call, which requires
    // finite values there.
    alignas(32) double work[kPadded] {};
    alignas(32) double reductions[kPadded];
    alignas(32) double gains[kPadded];

    for (int i = 0; i < n; ++i)
    {
        followKey(keyLeft[i], keyRight[i]);
        work[i] = std::max(envelope, kEnvelopeFloor);
    }

    if (reducing)
    {
        // log10(1) = 0, so the padding stays finite.
        for (int i = n; i < padded; ++i)
            work[i] = 1.0;
        vm::log10(work, work, padded);
    }

    bool anyReduction = false;
    for (int i = 0; i < n; ++i)
    {
        // work now holds log10 of the floored envelope, the same value libm would give up to
        // SLEEF's bound.
        reductions[i] = followReduction(reducing ? targetForLevel(levelOf(work[i])) : 0.0);
        anyReduction = anyReduction || reductions[i] > 0.0;
        work[i] = -reductions[i] / 20.0;
    }

    if (anyReduction)
    {
        // exp10(0) = 1 in the unused lanes.
        for (int i = n; i < padded; ++i)
            work[i] = 0.0;
        vm::exp10(work, gains, padded);
    }

    for (int i = 0; i < n; ++i)
    {
        double left = wetLeft[i], right = wetRight[i];
        delay(left, right);
        // gains is filled only when some reduction is positive, and a positive reduction here
        // implies that.
        const double gain = reductions[i] > 0.0 ? gains[i] : 1.0;
        wetLeft[i] = gain * left;
        wetRight[i] = gain * right;
    }
}
