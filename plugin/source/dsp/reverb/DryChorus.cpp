/*
 * Runs a four-voice stereo chorus over one circular delay line per channel, with each voice
 * reading at a delay that swings sinusoidally between a base and the base plus a sweep. prepare
 * must run first: it sizes the power-of-two lines and clears them, and process and advance return
 * at once while length is still 0. advance keeps the lines and phases moving through blocks that
 * are not heard, so process picks up exactly where it would have been. blendTail crossfades the
 * reverb's wet output into the chorus, using a weight taken from the decay setting.
 */
#include "reverb/DryChorus.h"

#include "reverb/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kBaseSeconds = 0.011;
constexpr double kSweepSeconds = 0.007;
constexpr double kLineSeconds = 0.018; // the longest delay, base plus sweep
constexpr double kMaxMix = 0.55;
} // namespace

void DryChorus::prepare(double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // A power-of-two length with a few guard samples past the longest delay lets a mask replace
    // modulo. At 44.1 kHz, 794 + 8 = 802, which rounds up to 1024 with mask 1023.
    const int needed = static_cast<int>(std::ceil(kLineSeconds * sampleRate)) + 8;
    length = 1;
    while (length < needed)
        length *= 2;
    mask = length - 1;
    bufferLeft.assign(static_cast<size_t>(length), 0.0);
    bufferRight.assign(static_cast<size_t>(length), 0.0);
    reset();
}

void DryChorus::reset()
{
    std::fill(bufferLeft.begin(), bufferLeft.end(), 0.0);
    std::fill(bufferRight.begin(), bufferRight.end(), 0.0);
    writePos = 0;
    phase = kStartPhase;
}

void DryChorus::process(double* left, double* right, int numSamples, float depth, float rate)
{
    if (length == 0)
        return;

    const double d = static_cast<double>(korvanedsp::clampSetting(depth, 0.0f, 1.0f));
    const double width = d * kSweepSeconds * sampleRate;
    const double base = kBaseSeconds * sampleRate;
    // The voice weights sum to 1, so mix is the ensemble's share of the output. At depth 1 the
    // output is 55 % chorus; at depth 0 mix is 0 and each sample passes through unchanged.
    const double mix = kMaxMix * d;

    const auto increment = increments(rate);

    const auto readAt = [this](const std::vector<double>& buffer, double delay)
    {
        // The input is written before this read, so a delay of 0 would return the current sample.
        // At 44.1 kHz and full depth, delays here run from 485.1 to 793.8 samples.
        double position = static_cast<double>(writePos) - delay;
        while (position < 0.0)
            position += static_cast<double>(length);
        const auto whole = static_cast<int>(position);
        const double fraction = position - static_cast<double>(whole);
        const double a = buffer[static_cast<size_t>(whole & mask)];
        // Linear interpolation between the two neighbouring samples, with both indices wrapped by
        // the mask.
        const double b = buffer[static_cast<size_t>((whole + 1) & mask)];
        return a + fraction * (b - a);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = static_cast<size_t>(writePos);
        bufferLeft[w] = left[i];
        bufferRight[w] = right[i];

        double sumLeft = 0.0;
        double sumRight = 0.0;
        for (size_t v = 0; v < 4; ++v)
        {
            const double phi = phase[v];
            const double delayLeft = base + width * (0.5 + 0.5 * std::sin(kTwoPi * phi));
            // The right channel reads the same voice a quarter cycle ahead, so the two sides sweep
            // out of step.
            const double delayRight = base + width * (0.5 + 0.5 * std::sin(kTwoPi * (phi + 0.25)));
            sumLeft += kWeight[v] * readAt(bufferLeft, delayLeft);
            sumRight += kWeight[v] * readAt(bufferRight, delayRight);
            phase[v] += increment[v];
            if (phase[v] >= 1.0)
                phase[v] -= 1.0;
        }

        left[i] = mix * sumLeft + (1.0 - mix) * left[i];
        right[i] = mix * sumRight + (1.0 - mix) * right[i];
        writePos = (writePos + 1) & mask;
    }
}

float DryChorus::tailWeight(float expanse)
{
    // The reverb's weight is 1 from an expanse of 0.1 upward and falls linearly to 0 at 0, so an
    // expanse of 0.05 gives 0.5.
    return korvanedsp::clampSetting(10.0f * expanse, 0.0f, 1.0f);
}

std::array<double, 4> DryChorus::increments(float rate) const
{
    // Held to the control's range: a runaway rate would run the phases off
    // to where sin() no longer means anything.
    const double hz = static_cast<double>(korvanedsp::clampSetting(rate, 0.0f, 10.0f));
    std::array<double, 4> increment {};
    for (size_t v = 0; v < 4; ++v)
        increment[v] = hz * kRateMul[v] / sampleRate;
    return increment;
}

void DryChorus::advance(const double* left, const double* right, int numSamples, float rate)
{
    if (length == 0)
        return;
    const auto increment = increments(rate);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = static_cast<size_t>(writePos);
        bufferLeft[w] = left[i];
        bufferRight[w] = right[i];
        writePos = (writePos + 1) & mask;
    }
    // Each voice is advanced numSamples times with the same step and wrap that process uses, which
    // leaves the phases where process would have left them.
    for (size_t v = 0; v < 4; ++v)
        for (int i = 0; i < numSamples; ++i)
        {
            phase[v] += increment[v];
            if (phase[v] >= 1.0)
                phase[v] -= 1.0;
        }
}

float DryChorus::blendTail(float previousWeight, float expanse, double* wetLeft, double* wetRight,
                           const double* chorusLeft, const double* chorusRight, int numSamples)
{
    const float target = tailWeight(expanse);
    // The per-sample step makes the last sample land on the target, and max guards against a zero
    // count. Going from 0 to 0.5 over 4 samples, the weights run 0.125, 0.25, 0.375 and 0.5.
    const float step = (target - previousWeight) / static_cast<float>(std::max(numSamples, 1));
    for (int i = 0; i < numSamples; ++i)
    {
        const float w = previousWeight + step * static_cast<float>(i + 1);
        const auto wet = static_cast<double>(w);
        const auto dry = static_cast<double>(1.0f - w);
        wetLeft[i] = wet * wetLeft[i] + dry * chorusLeft[i];
        wetRight[i] = wet * wetRight[i] + dry * chorusRight[i];
    }
    return target;
}
