/*
 * Keeps a ring of the last `latency` input samples per channel and crossfades the processed block
 * toward that delayed input by a fixed step per sample. prepare() sizes every buffer. capture()
 * runs on each block's input before processing, and blend() runs afterwards on the same block.
 */
#include "host/BypassBlend.h"

#include <algorithm>
#include <cmath>

void BypassBlend::prepare(double sampleRate, int latencySamples, int maximumBlockSize)
{
    latency = std::max(0, latencySamples);
    maxBlock = std::max(0, maximumBlockSize);
    // At 48 kHz, 0.01 s is 480 samples, so the fade moves 1/480 per sample. An unknown rate counts
    // as 48 kHz, and the floor of one sample avoids a division by zero.
    const double fadeSamples = std::max(1.0, std::round(kFadeSeconds * (sampleRate > 0.0 ? sampleRate : 48000.0)));
    step = 1.0 / fadeSamples;
    lineLeft.assign(static_cast<std::size_t>(latency), 0.0f);
    lineRight.assign(static_cast<std::size_t>(latency), 0.0f);
    delayedLeft.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    delayedRight.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    reset();
}

void BypassBlend::reset()
{
    std::fill(lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill(lineRight.begin(), lineRight.end(), 0.0f);
    position = 0;
    amount = target = 0.0;
    started = false;
    hold = 0;
}

void BypassBlend::capture(const float* left, const float* right, int numSamples)
{
    const auto n = static_cast<std::size_t>(std::clamp(numSamples, 0, maxBlock));
    if (latency == 0)
    {
        std::copy_n(left, n, delayedLeft.begin());
        std::copy_n(right, n, delayedRight.begin());
        return;
    }
    // Each slot is read before it is overwritten, so a sample comes out exactly `latency` samples
    // after it went in.
    for (std::size_t i = 0; i < n; ++i)
    {
        delayedLeft[i] = lineLeft[position];
        delayedRight[i] = lineRight[position];
        lineLeft[position] = left[i];
        lineRight[position] = right[i];
        if (++position == lineLeft.size())
            position = 0;
    }
}

void BypassBlend::blend(float* left, float* right, int numSamples, bool bypassed)
{
    target = bypassed ? 1.0 : 0.0;
    // The first block after a prepare or reset starts where the host is:
    // there is nothing to fade from yet.
    if (!started)
        amount = target;
    started = true;
    if (amount <= 0.0 && target <= 0.0)
        return; // processing, and settled there
    const auto n = static_cast<std::size_t>(std::clamp(numSamples, 0, maxBlock));
    for (std::size_t i = 0; i < n; ++i)
    {
        // During a hold the amount stays where it is, so the fade starts only when the hold ends.
        if (hold > 0)
            --hold;
        else
            amount = target > amount ? std::min(target, amount + step) : std::max(target, amount - step);
        if (amount <= 0.0)
            continue;
        if (amount >= 1.0)
        {
            // Whatever the buffer holds is not heard, and need not be finite.
            left[i] = delayedLeft[i];
            right[i] = delayedRight[i];
            continue;
        }
        // left + b(d - left) = (1 - b)left + b·d; at 0.25 that is three quarters processed and one
        // quarter delayed input.
        const auto b = static_cast<float>(amount);
        left[i] += b * (delayedLeft[i] - left[i]);
        right[i] += b * (delayedRight[i] - right[i]);
    }
}
