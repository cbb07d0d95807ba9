#pragma once

#include "oversampling/HalfbandFilter.h"

#include <array>
#include <cstddef>
#include <vector>

namespace velmora
{

// 2^k oversampling of one or two channels by a cascade of half-band steps. The first step
// carries the audio band (up to 20 kHz, or 0.45 of a lower rate) with its
// images and aliases held more than 100 dB down from 0.5 of the rate minus
// that band upwards; the later steps have room to spare and need fewer
// sections. A stage runs between upsample and downsample on the fast
// buffers, with samples-per-sample times the factor.
class Oversampler
{
public:
    static constexpr int kMaxSteps = 4;
    static constexpr double kStopbandDb = 100.0;

    // Sizes the fast buffers for blocks of up to maxBlockSize slow samples;
    // allocates.
    void prepare(double sampleRate, int steps, int maxBlockSize, int channels = 2);
    void reset();

    int factor() const { return 1 << steps; }
    int stepCount() const { return steps; }

    // Upsamples n slow samples of a channel into its fast buffer and returns
    // it (n times the factor).
    double* upsample(int channel, const double* in, int numSamples);
    // Downsamples n slow samples' worth of a channel's fast buffer into out.
    void downsample(int channel, double* out, int numSamples);

    std::array<double*, 2> upsample(const double* left, const double* right, int numSamples)
    {
        return { upsample(0, left, numSamples), upsample(1, right, numSamples) };
    }
    void downsample(double* left, double* right, int numSamples)
    {
        downsample(0, left, numSamples);
        downsample(1, right, numSamples);
    }

    const HalfbandDesign& design(int step) const { return designs[static_cast<size_t>(step)]; }

private:
    int steps = 0;
    int maxBlock = 0;
    std::array<HalfbandDesign, kMaxSteps> designs {};
    // Per channel and step, the filter going up and the one coming down.
    std::vector<std::array<HalfbandFilter, kMaxSteps>> up, down;
    // Per channel, the fast buffer and one of half its length to step through.
    std::vector<std::vector<double>> fast, half;
};

} // namespace velmora
