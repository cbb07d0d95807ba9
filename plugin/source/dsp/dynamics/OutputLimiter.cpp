#include "dynamics/OutputLimiter.h"
#include "common/OnePole.h"

#include <algorithm>
#include <cmath>

namespace
{
// The guard's ramp; the look-ahead adds the true-peak interpolator's reach on
// both sides of it.
constexpr double kRampSeconds = 0.0005;

// Within this of unity the released guard is unity again, so the signal
// under the ceiling comes out exactly as the smoothed gain alone leaves it.
constexpr double kGuardSnap = 1.0e-12;
} // namespace

int OutputLimiter::lookaheadFor(double sampleRate, int latencySamples)
{
    const int ramp = std::max(1, static_cast<int>(std::lround(kRampSeconds * sampleRate)));
    return std::clamp(2 * TruePeakDetector::kReach + ramp - 1, 0, std::max(0, latencySamples - 1));
}

void OutputLimiter::prepare(double sampleRate, int lookaheadSamples)
{
    holdSamples = std::max(1, static_cast<int>(std::lround(kHoldSeconds * sampleRate)));
    envRelease = velmora::one_pole::forSeconds(0.05, sampleRate);
    gainAttack = velmora::one_pole::forSeconds(0.001, sampleRate);
    gainRelease = velmora::one_pole::forSeconds(0.05, sampleRate);

    // The look-ahead is the detector's delay, the window's reach past the
    // sample on either side, and the ramp: 2 * detectDelay + rampLength - 1.
    // A look-ahead too short for the interpolator's reach (rates far below
    // any in use) leaves the guard on the sample peaks alone; with none at
    // all, the guard is an instant gain on each sample.
    lookahead = std::max(0, lookaheadSamples);
    detectDelay = lookahead > 2 * TruePeakDetector::kReach ? TruePeakDetector::kReach : 0;
    rampLength = lookahead + 1 - 2 * detectDelay;
    minWindow = rampLength + 2 * detectDelay;

    lineLeft.assign(static_cast<size_t>(std::max(1, lookahead)), 0.0);
    lineRight.assign(static_cast<size_t>(std::max(1, lookahead)), 0.0);
    // One slot more than the window: the newest enters before the oldest leaves.
    window.assign(static_cast<size_t>(minWindow + 1), Slot {});
    ramp.assign(static_cast<size_t>(rampLength), 1.0);
    reset();
}

void OutputLimiter::reset()
{
    envelope = 0.0;
    holdLeft = 0;
    gain = 1.0;

    detector.reset();
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0);
    std::fill(lineRight.begin(), lineRight.end(), 0.0);
    linePosition = 0;
    windowHead = windowSize = 0;
    sampleIndex = 0;
    std::fill(ramp.begin(), ramp.end(), 1.0);
    rampPosition = 0;
    rampBelowOne = 0;
    rampSum = static_cast<double>(rampLength);
    rampUntilResum = rampLength;
    guard = 1.0;
    guardHoldLeft = 0;
}

// The smoothed gain for the sample about to leave, exactly as it always was.
double OutputLimiter::sampleGain(double x, double y)
{
    const double peak = std::max(std::abs(x), std::abs(y));
    if (peak >= envelope)
    {
        envelope = peak;
        holdLeft = holdSamples;
    }
    else if (holdLeft > 0)
        --holdLeft;
    else
        envelope = envRelease * envelope + (1.0 - envRelease) * peak;

    const double target = envelope > 1.0 ? 1.0 / envelope : 1.0;
    const double cg = gain > target ? gainAttack : gainRelease;
    gain = cg * gain + (1.0 - cg) * target;
    return gain;
}

// The least gain asked for over the last minWindow samples: a deque of
// values that rise from its head, each the least of those after it, in a ring
// one slot longer than the window.
double OutputLimiter::leastOfWindow(double asked)
{
    const int capacity = minWindow + 1;
    const auto wrap = [capacity](int k) { return k >= capacity ? k - capacity : k; };
    int tail = wrap(windowHead + windowSize); // one past the newest
    while (windowSize > 0)
    {
        const int newest = tail == 0 ? capacity - 1 : tail - 1;
        if (window[static_cast<size_t>(newest)].value < asked)
            break;
        tail = newest;
        --windowSize;
    }
    window[static_cast<size_t>(tail)] = { sampleIndex, asked };
    ++windowSize;
    if (window[static_cast<size_t>(windowHead)].index <= sampleIndex - minWindow)
    {
        windowHead = wrap(windowHead + 1);
        --windowSize;
    }
    ++sampleIndex;
    return window[static_cast<size_t>(windowHead)].value;
}

// The average over the ramp, kept as a running sum that is summed afresh once
// per window so that rounding cannot build up over hours.
double OutputLimiter::averageOfRamp(double least)
{
    auto& slot = ramp[static_cast<size_t>(rampPosition)];
    rampBelowOne += (least < 1.0 ? 1 : 0) - (slot < 1.0 ? 1 : 0);
    rampSum += least - slot;
    slot = least;
    if (++rampPosition >= rampLength)
        rampPosition = 0;
    if (--rampUntilResum <= 0)
    {
        rampSum = 0.0;
        for (const double v : ramp)
            rampSum += v;
        rampUntilResum = rampLength;
    }
    if (rampBelowOne == 0)
    {
        rampSum = static_cast<double>(rampLength);
        return 1.0;
    }
    return std::min(1.0, rampSum / rampLength);
}

// The guard falls at once to what the ramp asks, holds there and rises back
// along the smoothed gain's release; it never rises above what is asked.
double OutputLimiter::guardFor(double asked)
{
    const double averaged = averageOfRamp(leastOfWindow(asked));
    if (averaged <= guard)
    {
        guard = averaged;
        guardHoldLeft = holdSamples;
    }
    else if (guardHoldLeft > 0)
        --guardHoldLeft;
    else
    {
        guard = std::min(averaged, gainRelease * guard + (1.0 - gainRelease) * averaged);
        if (averaged == 1.0 && guard > 1.0 - kGuardSnap)
            guard = 1.0;
    }
    return guard;
}

void OutputLimiter::process(const double* left, const double* right, float* outLeft, float* outRight, int numSamples)
{
    const double ceiling = truePeak ? kTruePeakCeiling : kCeiling;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = left[i];
        const double y = right[i];

        const double peak = detectDelay > 0 ? detector.push(x, y, truePeak) : std::max(std::abs(x), std::abs(y));
        const double guardGain = guardFor(peak > ceiling ? ceiling / peak : 1.0);

        double xd = x, yd = y;
        if (lookahead > 0)
        {
            const auto p = static_cast<size_t>(linePosition);
            xd = lineLeft[p];
            yd = lineRight[p];
            lineLeft[p] = x;
            lineRight[p] = y;
            if (++linePosition >= lookahead)
                linePosition = 0;
        }

        const double g = std::min(sampleGain(xd, yd), guardGain);

        // The guard's average can round a hair over what a peak asks; and a
        // sample that is not a number leaves as silence.
        const auto atCeiling = [](double v)
        {
            const double a = std::abs(v);
            if (a <= kCeiling)
                return v;
            return a > kCeiling ? std::copysign(kCeiling, v) : 0.0;
        };
        outLeft[i] = static_cast<float>(atCeiling(xd * g));
        outRight[i] = static_cast<float>(atCeiling(yd * g));
    }
}
