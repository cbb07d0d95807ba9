/*
 * The drive stage's implementation. process glides the coefficients once per 32-sample step
 * through stepCoefficients, shapes each step with a soft clip and a Gaussian term, then passes
 * every sample through a one-pole low-pass, a DC blocker and the trim. While high quality is on or
 * still fading out, processOversampled takes the whole block instead, saturating at the
 * oversampler's rate and blending with the host-rate saturator during the crossover. Both paths
 * share the low-pass and DC states, so switching does not restart the filters. prepare must run
 * before process, since it sets the DC coefficient and sizes the oversampler.
 */
#include "character/DriveEffect.h"
#include "common/OnePole.h"
#include "common/VectorMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kLowpassTopHz = 20000.0; // at amount 0; 0.3 of it (6 kHz) at amount 1
constexpr double kDcBlockerHz = 30.0;
constexpr double kMaxExtraGain = 11.0; // input gain 1 + 11 a^2: 12 at full drive
constexpr double kEvenWeightAtFull = 0.08;
constexpr double kNegativeHardness = 1.15;
} // namespace

double DriveEffect::satTrimForAmount(double amount)
{
    // x maps the amount onto kTrim's 20 intervals. For example, amount 0.33 gives x = 6.6 and i =
    // 6, so trim = 1.0777 + 0.6 × (1.1041 − 1.0777) ≈ 1.0935. At amount 1, x = 20 and i is held at
    // 19, so the fraction 1 returns kTrim[20] without reading past the end.
    const double x = amount < 0.0 ? 0.0 : 20.0 * std::min(amount, 1.0);
    const int i = std::min(19, static_cast<int>(x));
    const auto k = static_cast<size_t>(i);
    return kTrim[k] + (kTrim[k + 1] - kTrim[k]) * (x - i);
}

void DriveEffect::prepare(double newSampleRate)
{
    // A non-positive rate falls back to 44100, which keeps the coefficient divisions finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    dcCoeff = velmora::one_pole::forFrequency(kDcBlockerHz, sampleRate);
    oversampler.prepare(sampleRate, kOversamplingSteps, kSubBlock);
    qualityPath.prepare(sampleRate, kQualityFadeSeconds, kQualityWaitSeconds);
    reset();
}

void DriveEffect::reset()
{
    amount = startAmount = endAmount = 0.0;
    inputGain = outputGain = 1.0;
    trim = 1.0;
    lowpassCoeff = 0.0;
    lowpassLeft = lowpassRight = 0.0;
    dcInLeft = dcOutLeft = dcInRight = dcOutRight = 0.0;
    // Heading then jumping puts the crossover straight at the current quality setting, with no
    // fade.
    qualityPath.head(highQuality);
    qualityPath.jump();
    oversampler.reset();
}

void DriveEffect::setCoefficients(double a)
{
    amount = a;
    // For example, a = 0.5 gives an input gain of 3.75 and an output gain of about 0.267, and the
    // low-pass corner falls to 20000 × 0.3^0.5 ≈ 10.95 kHz.
    inputGain = 1.0 + kMaxExtraGain * a * a;
    outputGain = 1.0 / inputGain;
    trim = satTrimForAmount(a);
    lowpassCoeff = std::exp(-kTwoPi * kLowpassTopHz * std::pow(0.3, a) / sampleRate);
}

double DriveEffect::stepCoefficients(int i0, int numSamples)
{
    // With equal amounts the coefficients are left as the owner set them for the whole block.
    if (startAmount != endAmount)
    {
        // The last step starts below numSamples, so the fraction stays under 1 and endAmount
        // itself is never reached inside the block.
        const double fraction = numSamples < 2 ? 0.0 : static_cast<double>(i0) / numSamples;
        setCoefficients(startAmount + (endAmount - startAmount) * fraction);
    }
    // The even weight follows inputGain − 1, so it is 0 at amount 0 and 0.08 at full drive, where
    // the input gain is 12.
    return kEvenWeightAtFull * (inputGain - 1.0) / kMaxExtraGain;
}

void DriveEffect::shape(const double* input, int n, double* clipped, double* gaussian) const
{
    // The negative half saturates slightly harder; the Gaussian term adds a
    // small even-order component.
    if (referenceArithmetic)
    {
        for (int i = 0; i < n; ++i)
        {
            const double x = input[i] * inputGain;
            // For negative x, tanh(1.15x) / 1.15 keeps slope 1 near zero but flattens towards
            // −1/1.15.
            clipped[i] = x >= 0.0 ? std::tanh(x) : std::tanh(kNegativeHardness * x) / kNegativeHardness;
            gaussian[i] = std::exp(-x * x / 2.0);
        }
        return;
    }
    namespace vm = velmora::vector_maths;
    // Zeroed so no lane the vector calls read is ever uninitialised.
    alignas(16) double clipArgument[vm::paddedSize(kSubBlock)] = {};
    alignas(16) double gaussArgument[vm::paddedSize(kSubBlock)] = {};
    // The padding lanes get zero arguments, so the vector calls read defined values.
    const int padded = vm::paddedSize(n);
    for (int i = 0; i < n; ++i)
    {
        const double x = input[i] * inputGain;
        clipArgument[i] = x >= 0.0 ? x : kNegativeHardness * x;
        gaussArgument[i] = -x * x / 2.0;
    }
    for (int i = n; i < padded; ++i)
        clipArgument[i] = gaussArgument[i] = 0.0;
    vm::tanh(clipArgument, clipped, padded);
    vm::exp(gaussArgument, gaussian, padded);
    // The negative half's division comes after the vector tanh. The sign test uses the same
    // product as the argument choice, so x = 0 takes the positive branch in both.
    for (int i = 0; i < n; ++i)
        if (input[i] * inputGain < 0.0)
            clipped[i] /= kNegativeHardness;
}

void DriveEffect::saturate(const double* input, int n, double evenWeight, double* out) const
{
    alignas(16) double clipped[velmora::vector_maths::paddedSize(kSubBlock)];
    alignas(16) double gaussian[velmora::vector_maths::paddedSize(kSubBlock)];
    shape(input, n, clipped, gaussian);
    for (int i = 0; i < n; ++i)
        out[i] = (clipped[i] + evenWeight * (gaussian[i] - 1.0)) * outputGain;
}

void DriveEffect::saturateOversampled(const double* left, const double* right, int n, double evenWeight,
                                      double* outLeft, double* outRight)
{
    // Both channels are saturated in place at the fast rate in kSubBlock pieces, because
    // saturate's scratch arrays hold only that many samples.
    const auto fast = oversampler.upsample(left, right, n);
    const int fastLength = n * oversampler.factor();
    for (double* channel : fast)
        for (int k = 0; k < fastLength; k += kSubBlock)
            saturate(channel + k, std::min(kSubBlock, fastLength - k), evenWeight, channel + k);
    oversampler.downsample(outLeft, outRight, n);
}

double DriveEffect::filterSample(double clipped, double gaussian, double evenWeight, double& lowpass, double& dcIn,
                                 double& dcOut) const
{
    return filterSaturated((clipped + evenWeight * (gaussian - 1.0)) * outputGain, lowpass, dcIn, dcOut);
}

double DriveEffect::filterSaturated(double y, double& lowpass, double& dcIn, double& dcOut) const
{
    lowpass = (1.0 - lowpassCoeff) * y + lowpassCoeff * lowpass;

    // A first-order DC blocker: out = in − previous in + dcCoeff × previous out.
    const double out = lowpass - dcIn + dcCoeff * dcOut;
    dcIn = lowpass;
    dcOut = out;
    return out * trim;
}

void DriveEffect::process(double* left, double* right, int numSamples)
{
    if (left == nullptr || right == nullptr || numSamples < 1)
        return;

    // Turned on, the oversampled path starts from rest.
    if (highQuality && qualityPath.heading == 0.0)
        oversampler.reset();
    qualityPath.head(highQuality);
    // While any share of the oversampled path remains, whether it is fading in or out, the
    // oversampled routine handles the block.
    if (!qualityPath.fullyOut())
    {
        processOversampled(left, right, numSamples);
        return;
    }

    namespace vm = velmora::vector_maths;
    alignas(16) double clippedLeft[vm::paddedSize(kSubBlock)], gaussianLeft[vm::paddedSize(kSubBlock)];
    alignas(16) double clippedRight[vm::paddedSize(kSubBlock)], gaussianRight[vm::paddedSize(kSubBlock)];
    for (int i0 = 0; i0 < numSamples; i0 += kSubBlock)
    {
        const double evenWeight = stepCoefficients(i0, numSamples);
        const int n = std::min(numSamples - i0, kSubBlock);
        shape(left + i0, n, clippedLeft, gaussianLeft);
        shape(right + i0, n, clippedRight, gaussianRight);
        for (int i = 0; i < n; ++i)
        {
            left[i0 + i] = filterSample(clippedLeft[i], gaussianLeft[i], evenWeight, lowpassLeft, dcInLeft, dcOutLeft);
            right[i0 + i] =
                filterSample(clippedRight[i], gaussianRight[i], evenWeight, lowpassRight, dcInRight, dcOutRight);
        }
    }
}

// As process, with the saturator oversampled; while the switch crosses over,
// the host-rate saturator runs too and the two are blended.
void DriveEffect::processOversampled(double* left, double* right, int numSamples)
{
    using velmora::PathFade;
    double fastLeft[kSubBlock], fastRight[kSubBlock];
    double plainLeft[kSubBlock], plainRight[kSubBlock];
    for (int i0 = 0; i0 < numSamples; i0 += kSubBlock)
    {
        const double evenWeight = stepCoefficients(i0, numSamples);
        const int n = std::min(numSamples - i0, kSubBlock);
        saturateOversampled(left + i0, right + i0, n, evenWeight, fastLeft, fastRight);
        // The host-rate saturator runs only during the crossover.
        const bool crossing = !qualityPath.fullyIn();
        if (crossing)
        {
            saturate(left + i0, n, evenWeight, plainLeft);
            saturate(right + i0, n, evenWeight, plainRight);
        }
        for (int i = 0; i < n; ++i)
        {
            double l = fastLeft[i], r = fastRight[i];
            if (crossing)
            {
                // The share advances one sample at a time, and only while crossing, so the fade
                // length is counted in samples that were actually blended.
                const double share = qualityPath.next();
                l = PathFade::blend(plainLeft[i], l, share);
                r = PathFade::blend(plainRight[i], r, share);
            }
            left[i0 + i] = filterSaturated(l, lowpassLeft, dcInLeft, dcOutLeft);
            right[i0 + i] = filterSaturated(r, lowpassRight, dcInRight, dcOutRight);
        }
    }
}
