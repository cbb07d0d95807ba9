#include "engine/VelmoraEngine.h"

#include "common/ReferenceRate.h"
#include "engine/GainLaw.h"

#include <algorithm>
#include <cmath>

namespace
{
// +80 dBFS: far above any real signal, far below where anything overflows.
constexpr double kInputCeiling = 10000.0;

// Applies a gain control to each sample of a block. Moving, its smoother steps
// once per sample, as the mix's does, and the gain follows it sample by
// sample: stepped once per block it would jump at every block edge and click.
// Steady, the one gain is worked out once.
template <typename Apply>
void rampGain(EngineSmoothers::Smoothed& smoother, int numSamples, Apply&& apply)
{
    if (!smoother.isSmoothing())
    {
        const double g = velmora::gainForValue(smoother.getCurrentValue());
        for (int i = 0; i < numSamples; ++i)
            apply(static_cast<size_t>(i), g);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        apply(static_cast<size_t>(i), velmora::gainForValue(smoother.getNextValue()));
}
} // namespace

VelmoraEngine::VelmoraEngine() = default;
VelmoraEngine::~VelmoraEngine() = default;

void VelmoraEngine::prepare(double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    maxBlockSize = std::max(0, maximumBlockSize);
    chunkSize = chunkSizeForRate(sampleRate);
    // The stages start on the quality asked for, without crossing over.
    takeSwitches();

    prepareReverb();
    prepareFilters();
    prepareCharacter();
    prepareDream();
    preparePitch();
    // The limiter's lookahead comes out of the latency; the ducker and the
    // dry part of the mix have what is left.
    const int latency = latencyForRate(sampleRate);
    const int limiterLookahead = OutputLimiter::lookaheadFor(sampleRate, latency);
    ducker.referenceArithmetic = referenceArithmetic;
    ducker.prepare(sampleRate, latency - limiterLookahead);
    dryDelay.prepare(ducker.lookahead);
    outputLimiter.prepare(sampleRate, limiterLookahead);

    const auto size = static_cast<size_t>(maxBlockSize);
    for (auto* buffer :
         { &inLeft, &inRight, &wetLeft, &wetRight, &pitchLeft, &pitchRight, &chorusLeft, &chorusRight, &fadeWeight })
        buffer->assign(size, 0.0);
    for (auto* ring : { &shimmerFeedLeft, &shimmerFeedRight })
        ring->assign(static_cast<size_t>(chunkSize), 0.0);
    shimmerFeedPosition = 0;

    smoothers.prepare(sampleRate, params);
    routing.prepare(sampleRate, requestedRoute());
    idle = false;
    quietSamples = 0;
}

void VelmoraEngine::reset()
{
    resetReverb();
    resetFilters();
    resetPitch();
    resetCharacter();
    resetDream();
    ducker.reset();
    dryDelay.reset();
    outputLimiter.reset();
    std::fill(shimmerFeedLeft.begin(), shimmerFeedLeft.end(), 0.0);
    std::fill(shimmerFeedRight.begin(), shimmerFeedRight.end(), 0.0);
    shimmerFeedPosition = 0;
    routing.reset(requestedRoute());
    idle = false;
    quietSamples = 0;
}

VelmoraEngine::Route VelmoraEngine::requestedRoute() const
{
    return { params.shimmer_path, params.char_pos, params.char_order };
}

int VelmoraEngine::chunkSizeForRate(double rate)
{
    return 1 << velmora::reference_rate::nearestOrder(rate, 9, 0, 13);
}

void VelmoraEngine::processBlock(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || n == 0 || n > maxBlockSize)
        return;

    const juce::ScopedNoDenormals noDenormals;

    // A long host block is taken in chunks of about 10.7 ms, so that
    // everything the engine steps once per chunk (settings read at a chunk's
    // start) keeps its timing however large the host's blocks are.
    float* const left = buffer.getWritePointer(0);
    float* const right = buffer.getWritePointer(1);

    const bool inputQuiet = !referenceArithmetic && isQuiet(left, n) && isQuiet(right, n);
    if (idle && inputQuiet)
    {
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
        smoothers.setTargets(params);
        smoothers.advanceAll(n);
        return;
    }
    idle = false;

    for (int start = 0; start < n; start += chunkSize)
        processChunk(left + start, right + start, std::min(chunkSize, n - start));

    quietSamples = inputQuiet && isQuiet(left, n) && isQuiet(right, n) ? quietSamples + n : 0;
    idle = quietSamples >= static_cast<int>(kIdleSeconds * sampleRate);
}

bool VelmoraEngine::isQuiet(const float* samples, int numSamples)
{
    // A non-finite sample counts as quiet: the engine takes it as silence.
    return std::none_of(samples, samples + numSamples,
                        [](float x) { return std::abs(static_cast<double>(x)) > kIdleLevel; });
}

void VelmoraEngine::processChunk(float* left, float* right, int n)
{
    smoothers.setTargets(params);
    routing.latch(requestedRoute(), n);
    const Route route = routing.active();
    const bool first = route.charPos == 0;
    const bool middle = route.charPos == 1;
    const bool last = route.charPos == 2;
    const bool inlineCharacter = last && route.charOrder == 0;

    updateFilterCoefficients();
    updateReverbSettings();
    updateTilt();
    takeSwitches();

    readInput(left, right, n);

    if (!params.filter_path)
        applyFilterBlock(wetLeft.data(), wetRight.data(), n);

    if (first)
        runCharacterOrdered(n);

    if (route.shimmerPath)
    {
        applyDescendStage(smoothers.descend.getCurrentValue(), n);
        if (middle)
            runCharacterOrdered(n);
        limitedShimmerFeed(n);
    }
    else
    {
        plainShimmerFeed(n);
    }

    std::copy_n(wetLeft.begin(), n, chorusLeft.begin());
    std::copy_n(wetRight.begin(), n, chorusRight.begin());
    runReverbStage(n);

    if (middle && !route.shimmerPath)
        runCharacterOrdered(n);

    runAscendStage(route.shimmerPath, n);

    if (last)
    {
        if (inlineCharacter)
            runCharacterAtEnd(n, params.dream_path);
        else
            runCharacterOrdered(n);
    }

    ducker.process(inLeft.data(), inRight.data(), wetLeft.data(), wetRight.data(), n,
                   smoothers.ducking_amount.getCurrentValue());
    dryDelay.process(inLeft.data(), inRight.data(), n);

    if (inlineCharacter && !params.dream_path)
        finishCharacterAtEnd(n);

    if (params.filter_path)
        applyFilterBlock(wetLeft.data(), wetRight.data(), n);

    mixDryAndWet(n);

    if (inlineCharacter && params.dream_path)
        runDreamAfterMix(n);

    rampGain(smoothers.output_gain, n,
             [this](size_t i, double g)
             {
                 wetLeft[i] *= g;
                 wetRight[i] *= g;
             });
    outputLimiter.process(wetLeft.data(), wetRight.data(), left, right, n);

    smoothers.advanceAtBlockEnd(n);
    shimmerFeedPosition = (shimmerFeedPosition + static_cast<size_t>(n)) % shimmerFeedLeft.size();
}

void VelmoraEngine::takeSwitches()
{
    driveEffect.highQuality = dreamEffect.highQuality = derez.highQuality = params.high_quality;
    outputLimiter.truePeak = params.true_peak;
}

void VelmoraEngine::readInput(const float* left, const float* right, int numSamples)
{
    // A non-finite sample from the host is taken as silence: once inside the
    // reverb's feedback it would never leave. Absurdly large ones (a blown-up
    // plug-in upstream) are held at +80 dBFS, where nothing inside overflows.
    const auto finiteOrSilence = [](float x)
    { return std::isfinite(x) ? std::clamp(static_cast<double>(x), -kInputCeiling, kInputCeiling) : 0.0; };

    rampGain(smoothers.input_gain, numSamples,
             [&](size_t i, double g)
             {
                 inLeft[i] = wetLeft[i] = g * finiteOrSilence(left[i]);
                 inRight[i] = wetRight[i] = g * finiteOrSilence(right[i]);
             });
}

void VelmoraEngine::mixDryAndWet(int numSamples)
{
    constexpr double halfPi = juce::MathConstants<double>::halfPi;
    blockFaded = false;

    // A steady mix under a settled routing gives every sample the same two
    // gains (the weight is exactly 1): the law is worked out once.
    if (!smoothers.mix.isSmoothing() && routing.isSettled())
    {
        const double m = smoothers.mix.getNextValue();
        const double wetGain = std::sin(m * halfPi);
        const double dryGain = std::cos(m * halfPi);
        std::fill_n(fadeWeight.begin(), numSamples, 1.0);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = static_cast<size_t>(i);
            wetLeft[s] = wetGain * wetLeft[s] + dryGain * inLeft[s];
            wetRight[s] = wetGain * wetRight[s] + dryGain * inRight[s];
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = static_cast<size_t>(i);
        const double m = smoothers.mix.getNextValue();
        const double w = routing.nextWeight();
        fadeWeight[s] = w;
        blockFaded = blockFaded || w < 1.0;
        const double wetGain = w * std::sin(m * halfPi);
        const double dryGain = std::cos(m * halfPi);
        wetLeft[s] = wetGain * wetLeft[s] + dryGain * inLeft[s];
        wetRight[s] = wetGain * wetRight[s] + dryGain * inRight[s];
    }
}

// The character chain at the end of the wet path in its first order (drive,
// dream, derez) is split around the ducker, so that the master wow and the
// derez see the ducked signal, or, with the dream circuit after the mix, the
// mixed one.
void VelmoraEngine::runCharacterAtEnd(int numSamples, bool dreamAfterMix)
{
    driveStage(numSamples);
    dreamPassBegin(numSamples);
    if (!dreamAfterMix)
        dreamPassApply(wetLeft.data(), wetRight.data(), numSamples);
    wowPassBegin();
}

void VelmoraEngine::finishCharacterAtEnd(int numSamples)
{
    wowPassApply(wetLeft.data(), wetRight.data(), numSamples);
    derezStage(numSamples);
}

void VelmoraEngine::runDreamAfterMix(int numSamples)
{
    // During a routing fade the dream circuit's output is blended with the
    // plain mix by the fade level, so the circuit fades with the routing. The
    // blend follows the fade sample by sample: one weight for a whole block
    // would step at every block boundary and click.
    const bool fading = blockFaded;
    if (fading)
    {
        std::copy_n(wetLeft.begin(), numSamples, chorusLeft.begin());
        std::copy_n(wetRight.begin(), numSamples, chorusRight.begin());
    }

    dreamPassApply(wetLeft.data(), wetRight.data(), numSamples);
    wowPassApply(wetLeft.data(), wetRight.data(), numSamples);
    derezStage(numSamples);

    if (fading)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto k = static_cast<size_t>(i);
            const double s = fadeWeight[k];
            wetLeft[k] = chorusLeft[k] + s * (wetLeft[k] - chorusLeft[k]);
            wetRight[k] = chorusRight[k] + s * (wetRight[k] - chorusRight[k]);
        }
    }
}
