/*
 * Colours a stereo block with tape and heat stages, then DC blocking, an ageing filter and, at low
 * amounts, a blend back toward the dry input. A block's parameters ramp from the start to the end
 * values that the owner sets beforehand; settingsAt and ageAmountAt turn the amount into stage
 * settings through piecewise-linear tables. prepare sizes the dry copies and must come before
 * process.
 */
#include "character/DreamEffect.h"
#include "common/OnePole.h"

#include <algorithm>
#include <cmath>

namespace
{

double poleFor(double frequency, double sampleRate)
{
    return velmora::one_pole::forFrequency(frequency, sampleRate);
}

// Straight lines between the points; the first point's value below the
// first amount, the last one's above the last amount.
template <typename Value, std::size_t N, typename Blend>
Value piecewiseLinear(const std::array<double, N>& amounts, const std::array<Value, N>& values, double x, Blend blend)
{
    // With the amounts ascending, a repeated amount never divides by zero: an x above the first of
    // the pair is above the second too, so that segment is passed over. Between amounts 0.2 and
    // 0.6, x = 0.5 gives t = 0.75.
    if (x <= amounts.front())
        return values.front();
    for (std::size_t i = 1; i < N; ++i)
        if (x <= amounts[i])
            return blend(values[i - 1], values[i], (x - amounts[i - 1]) / (amounts[i] - amounts[i - 1]));
    return values.back();
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}
} // namespace

DreamEffect::Settings DreamEffect::settingsAt(double amount)
{
    // At zero or below, the first entry of the table is used, whatever its amount.
    if (amount <= 0.0)
        return kCurves.front();
    return piecewiseLinear(kCurveAmounts, kCurves, amount,
                           [](const Settings& a, const Settings& b, double t)
                           {
                               return Settings { lerp(a.driveShape, b.driveShape, t),
                                                 lerp(a.emphasis, b.emphasis, t),
                                                 lerp(a.tapeNoiseLevel, b.tapeNoiseLevel, t),
                                                 lerp(a.heatDrive, b.heatDrive, t),
                                                 lerp(a.heatTone, b.heatTone, t),
                                                 lerp(a.glue, b.glue, t) };
                           });
}

double DreamEffect::ageAmountAt(double amount)
{
    // Zero amount always means no ageing, even if the table's first entry differs.
    if (amount <= 0.0)
        return 0.0;
    return piecewiseLinear(kAgeAmounts, kAgeCurve, amount, lerp);
}

void DreamEffect::prepare(double newSampleRate, int hostBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = std::max(1, hostBlockSize);
    dryLeft.assign(static_cast<std::size_t>(maxBlockSize), 0.0);
    dryRight.assign(static_cast<std::size_t>(maxBlockSize), 0.0);
    // One-pole coefficient for the 60 Hz DC blocker.
    dcCoeff = poleFor(60.0, sampleRate);

    // The stages start on the quality asked for, without crossing over.
    tapeLeft.highQuality = tapeRight.highQuality = highQuality;
    heatLeft.highQuality = heatRight.highQuality = highQuality;
    tapeLeft.prepare(sampleRate, maxBlockSize);
    tapeRight.prepare(sampleRate, maxBlockSize);
    // Each heat channel is told which side it is.
    heatLeft.prepare(sampleRate, HeatChannel::kLeftChannel);
    heatRight.prepare(sampleRate, HeatChannel::kRightChannel);
    reset();
}

void DreamEffect::reset()
{
    tapeLeft.reset();
    tapeRight.reset();
    heatLeft.reset();
    heatRight.reset();
    for (auto* state : { &ageLowA, &ageLowB, &ageLowC, &ageHigh, &agePresence, &dcIn, &dcOut })
        state->fill(0.0);
}

void DreamEffect::process(double* left, double* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples < 1)
        return;
    // Below the threshold the block passes untouched and no filter state advances.
    if (startAmount < kActiveThreshold && endAmount < kActiveThreshold)
        return;

    tapeLeft.tone = kTapeTone;
    tapeRight.tone = kTapeTone;
    tapeLeft.highQuality = tapeRight.highQuality = highQuality;
    heatLeft.highQuality = heatRight.highQuality = highQuality;

    // Ageing follows the amount at the block's end only; it does not ramp within the block.
    const double ageAmount = ageAmountAt(endAmount);
    // Under kFadeInAmount the wet share shrinks in proportion: an amount of half of it gives u =
    // 0.5, equal dry and wet.
    const double u0 = std::min(1.0, startAmount / kFadeInAmount);
    const double u1 = std::min(1.0, endAmount / kFadeInAmount);

    // Only as many samples as the dry copies hold are processed.
    const int n = std::min(numSamples, maxBlockSize);
    std::copy_n(left, n, dryLeft.begin());
    std::copy_n(right, n, dryRight.begin());

    // The dry copy is taken first, since every later step works in place.
    runChunks(left, right, n);

    // Removes any DC the tape and heat stages leave, before ageing.
    blockDc(left, n, 0);
    blockDc(right, n, 1);

    if (ageAmount > 0.0001)
    {
        age(left, n, 0, ageAmount);
        age(right, n, 1, ageAmount);
    }

    if (u0 < 1.0 || u1 < 1.0)
    {
        fadeInFromDry(left, dryLeft.data(), n, u0, u1);
        fadeInFromDry(right, dryRight.data(), n, u0, u1);
    }
}

void DreamEffect::runChunks(double* left, double* right, int n)
{
    for (int i0 = 0; i0 < n; i0 += kChunkSize)
    {
        const int length = std::min(kChunkSize, n - i0);
        // Each chunk takes the parameters at its own first sample, so the last chunk stays short
        // of the end values. With 128 samples in chunks of 32, the weights are 0, 0.25, 0.5 and
        // 0.75.
        const double w = n > 1 ? static_cast<double>(i0) / static_cast<double>(n) : 0.0;
        const double amount = startAmount + (endAmount - startAmount) * w;
        const double saturation = saturationStart + (saturationEnd - saturationStart) * w;
        const double hiss = hissStart + (hissEnd - hissStart) * w;
        const Settings s = settingsAt(amount);

        for (auto* tape : { &tapeLeft, &tapeRight })
        {
            // Drive is 1 with no saturation and reaches 6 with driveShape and saturation both at
            // 1.
            tape->drive = 1.0 + 5.0 * s.driveShape * saturation;
            tape->emphasis = s.emphasis;
            tape->noiseLevel = s.tapeNoiseLevel;
            // Squaring makes the hiss control gentle at the bottom: hiss 0.5 gives a noise gain of
            // 0.25.
            tape->noiseGain = std::min(1.0, hiss * hiss);
        }
        for (auto* heat : { &heatLeft, &heatRight })
        {
            heat->heatDrive = s.heatDrive * saturation;
            heat->heatAmount = amount;
            heat->heatTone = s.heatTone;
            heat->glue = s.glue;
        }

        // Tape runs before heat on each chunk, per channel.
        tapeLeft.process(left + i0, length);
        tapeRight.process(right + i0, length);
        heatLeft.process(left + i0, length);
        heatRight.process(right + i0, length);
    }
}

void DreamEffect::blockDc(double* samples, int n, std::size_t channel)
{
    double previousIn = dcIn[channel];
    double previousOut = dcOut[channel];
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        // y = x - previous x + c * previous y: a constant input decays toward zero, and the state
        // carries over between blocks per channel.
        const double y = x - previousIn + dcCoeff * previousOut;
        previousIn = x;
        previousOut = y;
        samples[i] = y;
    }
    dcIn[channel] = previousIn;
    dcOut[channel] = previousOut;
}

// Three gentle low-passes that close as the amount rises, a high-pass that
// thins the bottom, and a small lift above 1.2 kHz to keep the voice forward.
void DreamEffect::age(double* samples, int n, std::size_t channel, double amount)
{
    // The low-pass cutoff falls from 20 kHz at amount 0 to 1 kHz at amount 1 (4.47 kHz at 0.5) and
    // never goes below 800 Hz. The coefficients are recomputed each block.
    const double cA = poleFor(std::max(800.0, 20000.0 * std::pow(0.05, amount)), sampleRate);
    // The high-pass corner is 20 Hz at amount 0 and 120 Hz at amount 1.
    const double cB = poleFor(100.0 * amount + 20.0, sampleRate);
    const double cC = poleFor(1200.0, sampleRate);
    const double lift = 0.4 * amount;

    double& lowA = ageLowA[channel];
    double& lowB = ageLowB[channel];
    double& lowC = ageLowC[channel];
    double& high = ageHigh[channel];
    double& presence = agePresence[channel];
    for (int i = 0; i < n; ++i)
    {
        lowA = cA * lowA + (1.0 - cA) * samples[i];
        lowB = cA * lowB + (1.0 - cA) * lowA;
        lowC = cA * lowC + (1.0 - cA) * lowB;
        high = cB * high + (1.0 - cB) * lowC;
        // Subtracting the low-passed copy leaves the high-passed signal.
        const double x = lowC - high;
        presence = cC * presence + (1.0 - cC) * x;
        // Adds the part above 1.2 kHz, raised by up to 0.4 at amount 1.
        samples[i] = x + lift * (x - presence);
    }
}

void DreamEffect::fadeInFromDry(double* samples, const double* dry, int n, double u0, double u1)
{
    const double span = n < 2 ? 0.0 : static_cast<double>(n - 1);
    for (int i = 0; i < n; ++i)
    {
        // The wet share ramps from u0 at the first sample to u1 at the last. With n = 5, u0 = 0.2
        // and u1 = 0.6, the shares are 0.2, 0.3, 0.4, 0.5 and 0.6. A single sample uses u0.
        const double e = n < 2 ? u0 : u0 + (u1 - u0) * static_cast<double>(i) / span;
        samples[i] = dry[i] * (1.0 - e) + samples[i] * e;
    }
}
