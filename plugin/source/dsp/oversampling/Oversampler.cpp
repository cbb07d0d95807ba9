/*
 * Runs each channel through a cascade of half-band steps, doubling the rate per step going up and
 * halving it in reverse step order coming down. prepare designs one filter per step and gives each
 * channel its own up and down filters and two scratch buffers. upsample leaves the result in the
 * channel's fast buffer, and downsample reads that buffer back in place, so prepare must run
 * first.
 */
#include "oversampling/Oversampler.h"

#include <algorithm>
#include <cstring>

namespace velmora
{

namespace
{
constexpr double kAudioBandHz = 20000.0;
constexpr double kLowRateBand = 0.45; // of the rate, where 20 kHz is out of reach
} // namespace

void Oversampler::prepare(double sampleRate, int newSteps, int maxBlockSize, int channels)
{
    steps = std::clamp(newSteps, 0, kMaxSteps);
    maxBlock = std::max(1, maxBlockSize);
    const auto channelCount = static_cast<size_t>(std::clamp(channels, 1, 2));
    up.assign(channelCount, {});
    down.assign(channelCount, {});
    fast.assign(channelCount, {});
    half.assign(channelCount, {});
    // At 44.1 kHz the band is 19845 Hz; from about 44.44 kHz upwards it is 20 kHz.
    const double band = std::min(kAudioBandHz, kLowRateBand * sampleRate);
    for (int s = 0; s < steps; ++s)
    {
        // Step s outputs at the rate times 2^(s+1). At 48 kHz step 0 gets a passband of 20000 /
        // 96000, about 0.21, and step 1 about 0.10, so later steps meet the stopband with fewer
        // sections.
        const double fastRate = sampleRate * static_cast<double>(2 << s);
        designs[static_cast<size_t>(s)] = HalfbandDesign::forPassband(band / fastRate, kStopbandDb);
        for (size_t c = 0; c < channelCount; ++c)
        {
            up[c][static_cast<size_t>(s)].setDesign(designs[static_cast<size_t>(s)]);
            down[c][static_cast<size_t>(s)].setDesign(designs[static_cast<size_t>(s)]);
        }
    }
    for (size_t c = 0; c < channelCount; ++c)
    {
        fast[c].assign(static_cast<size_t>(maxBlock * factor()), 0.0);
        // Only steps before the last write here, and each writes at most half the final fast
        // length.
        half[c].assign(static_cast<size_t>(std::max(1, maxBlock * factor() / 2)), 0.0);
    }
}

void Oversampler::reset()
{
    for (auto& channel : up)
        for (auto& f : channel)
            f.reset();
    for (auto& channel : down)
        for (auto& f : channel)
            f.reset();
}

double* Oversampler::upsample(int channel, const double* in, int numSamples)
{
    const auto c = static_cast<size_t>(channel);
    // Samples past maxBlock are left unprocessed, because the buffers hold no more.
    const int n = std::clamp(numSamples, 0, maxBlock);
    double* const buffers[2] = { fast[c].data(), half[c].data() };
    if (steps == 0)
    {
        std::memmove(buffers[0], in, static_cast<size_t>(n) * sizeof(double));
        return buffers[0];
    }
    // The steps alternate between the two buffers so that the last one writes
    // the fast buffer.
    const double* source = in;
    int length = n;
    for (int s = 0; s < steps; ++s)
    {
        // With three steps, s = 0, 1, 2 write fast, half, fast, and each step reads the previous
        // step's output.
        double* target = buffers[(steps - 1 - s) % 2];
        up[c][static_cast<size_t>(s)].upsample(source, target, length);
        source = target;
        length *= 2;
    }
    return buffers[0];
}

void Oversampler::downsample(int channel, double* out, int numSamples)
{
    const auto c = static_cast<size_t>(channel);
    const int n = std::clamp(numSamples, 0, maxBlock);
    double* buffer = fast[c].data();
    int length = n * factor();
    // The steps run in reverse and in place, which the filter's downsample allows. With two steps
    // and n = 64, 256 fast samples become 128, then 64.
    for (int s = steps - 1; s >= 0; --s)
    {
        length /= 2;
        down[c][static_cast<size_t>(s)].downsample(buffer, buffer, length);
    }
    std::memmove(out, buffer, static_cast<size_t>(n) * sizeof(double));
}

} // namespace velmora
