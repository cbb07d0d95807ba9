/*
 * Runs one derez at the host rate and one oversampled, and each block picks or crossfades between
 * them as highQuality asks. processStereo resets the path that is coming back, runs only the paths
 * the fade still needs, and blends them per sample while it moves. prepare must come first: it
 * sizes the scratch buffers.
 */
#include "character/DerezStage.h"

#include <algorithm>

namespace velmora
{

void DerezStage::prepare(double sampleRate, int maxBlockSize)
{
    const auto size = static_cast<size_t>(std::max(1, maxBlockSize));
    plain.prepare(sampleRate);
    oversampler.prepare(sampleRate, kOversamplingSteps, maxBlockSize);
    // The oversampled derez runs at the raised rate with exact holds always on.
    oversampled.prepare(sampleRate * oversampler.factor());
    oversampled.exactHolds = true;
    qualityPath.prepare(sampleRate, kQualityFadeSeconds, kQualityWaitSeconds);
    qualityLeft.assign(size, 0.0);
    qualityRight.assign(size, 0.0);
    reset();
}

void DerezStage::reset()
{
    plain.reset();
    oversampled.reset();
    oversampler.reset();
    // Aiming the fade at the current choice and jumping there starts a reset wholly on one path,
    // with no crossover.
    qualityPath.head(highQuality);
    qualityPath.jump();
}

void DerezStage::processStereo(double* left, double* right, int numSamples, float startAmount, float endAmount)
{
    // A block longer than the prepared size would not fit the scratch buffers, so it runs wholly
    // at the host rate.
    if (left == nullptr || right == nullptr || numSamples < 1 || numSamples > static_cast<int>(qualityLeft.size()))
    {
        plain.processStereo(left, right, numSamples, startAmount, endAmount);
        return;
    }

    // Each path starts from rest when it comes back.
    if (highQuality && qualityPath.heading == 0.0)
    {
        oversampler.reset();
        oversampled.reset();
    }
    else if (!highQuality && qualityPath.heading == 1.0)
        plain.reset();
    qualityPath.head(highQuality);

    if (qualityPath.fullyOut())
    {
        plain.processStereo(left, right, numSamples, startAmount, endAmount);
        return;
    }

    const auto fast = oversampler.upsample(left, right, numSamples);
    oversampled.processStereo(fast[0], fast[1], numSamples * oversampler.factor(), startAmount, endAmount);
    if (qualityPath.fullyIn())
    {
        oversampler.downsample(left, right, numSamples);
        return;
    }

    // The oversampled result goes to scratch so the plain path can run in place; then the two are
    // blended by the fade's share.
    oversampler.downsample(qualityLeft.data(), qualityRight.data(), numSamples);
    plain.processStereo(left, right, numSamples, startAmount, endAmount);
    for (int i = 0; i < numSamples; ++i)
    {
        const double share = qualityPath.next();
        const auto k = static_cast<size_t>(i);
        left[i] = PathFade::blend(left[i], qualityLeft[k], share);
        right[i] = PathFade::blend(right[i], qualityRight[k], share);
    }
}

} // namespace velmora
