#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace velmora::test
{

// What a stage makes of a pure tone, read off an exact spectrum: the tone
// lands on a bin of its own (a whole number of cycles in the window, an odd
// number, so that no harmonic folded back at the rate can land on another
// harmonic's bin), so no window is needed and every line stands alone.
struct ToneSpectrum
{
    static constexpr int kOrder = 15;
    static constexpr std::size_t kSize = std::size_t { 1 } << kOrder;

    // The bin nearest a frequency with an odd number of cycles.
    static std::size_t binFor(double frequency, double sampleRate)
    {
        auto k = static_cast<std::size_t>(std::lround(frequency * kSize / sampleRate));
        return k % 2 == 1 ? k : k + 1;
    }

    static double frequencyOf(std::size_t bin, double sampleRate)
    {
        return static_cast<double>(bin) * sampleRate / kSize;
    }

    // Amplitude per bin (a full-scale sine reads 1) of kSize samples, through
    // a four-term Blackman-Harris window: for lines that fall between bins,
    // whose leakage a plain window spreads everywhere (-92 dB sidelobes).
    static std::vector<double> windowedAmplitudes(const double* x)
    {
        std::vector<double> w(kSize);
        for (std::size_t i = 0; i < kSize; ++i)
        {
            const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / kSize;
            w[i] = x[i] *
                   (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t)) /
                   0.35875;
        }
        return amplitudes(w.data());
    }

    // Amplitude per bin (a full-scale sine reads 1) of kSize samples.
    static std::vector<double> amplitudes(const double* x)
    {
        std::vector<std::complex<double>> a(kSize);
        for (std::size_t i = 0; i < kSize; ++i)
            a[i] = x[i];
        // Radix-2, in place, in double precision: lines 150 dB down stay readable.
        for (std::size_t i = 1, j = 0; i < kSize; ++i)
        {
            std::size_t bit = kSize >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(a[i], a[j]);
        }
        for (std::size_t length = 2; length <= kSize; length <<= 1)
        {
            const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
            for (std::size_t start = 0; start < kSize; start += length)
            {
                std::complex<double> wk = 1.0;
                for (std::size_t k = 0; k < length / 2; ++k)
                {
                    const auto u = a[start + k];
                    const auto v = a[start + k + length / 2] * wk;
                    a[start + k] = u + v;
                    a[start + k + length / 2] = u - v;
                    wk *= w;
                }
            }
        }
        std::vector<double> out(kSize / 2 + 1);
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = std::abs(a[k]) * 2.0 / kSize;
        return out;
    }
};

// The tone's line, and the strongest of its harmonics that lay above half the
// rate and folded back into the band (up to 20 kHz), in dB of an amplitude.
// Only the bins where a folded harmonic lands are read, and only where a line
// stands clear of the spectrum around it: a stage's own noise and the skirts
// its slow wanders put around every line lie everywhere, but they are not
// aliasing.
struct AliasReading
{
    double toneDb = -400.0;
    double aliasDb = -400.0;
    double aliasHz = 0.0;
    int order = 0;
};

inline double toDb(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1.0e-20));
}

inline constexpr double kLineWidthHz = 50.0;
inline constexpr double kFloorReachHz = 25.0;

inline AliasReading readAliases(const std::vector<double>& amplitude, std::size_t toneBin, double sampleRate,
                                double lowestHz = 20.0, int highestOrder = 200)
{
    // A stage's slow wanders widen its lines by a few hertz: a folded line
    // this close to an unfolded one (or to DC) is not told apart from it.
    const auto kLineWidth = static_cast<std::size_t>(std::ceil(kLineWidthHz * ToneSpectrum::kSize / sampleRate));
    const auto kFloorReach = static_cast<std::size_t>(std::ceil(kFloorReachHz * ToneSpectrum::kSize / sampleRate));
    const std::size_t size = ToneSpectrum::kSize;
    const std::size_t nyquist = size / 2;
    AliasReading r;
    r.toneDb = toDb(amplitude[toneBin]);
    const auto nearHarmonic = [&](std::size_t bin)
    {
        for (std::size_t h = 0; h <= nyquist + kLineWidth; h += toneBin)
            if (bin + kLineWidth >= h && bin <= h + kLineWidth)
                return true;
        return false;
    };
    // A line stands out when it is 10 dB over the median of the bins around it.
    const auto standsOut = [&](std::size_t bin)
    {
        std::vector<double> around;
        for (std::size_t k = bin > kFloorReach ? bin - kFloorReach : 1; k <= bin + kFloorReach && k < amplitude.size();
             ++k)
            if (k + 3 < bin || k > bin + 3)
                around.push_back(amplitude[k]);
        std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2), around.end());
        return toDb(amplitude[bin]) > toDb(around[around.size() / 2]) + 10.0;
    };
    for (int order = 2; order <= highestOrder; ++order)
    {
        const std::size_t harmonic = static_cast<std::size_t>(order) * toneBin;
        if (harmonic <= nyquist)
            continue;
        std::size_t folded = harmonic % size;
        if (folded > nyquist)
            folded = size - folded;
        const double f = ToneSpectrum::frequencyOf(folded, sampleRate);
        if (f < lowestHz || f > 20000.0 || nearHarmonic(folded))
            continue;
        if (!standsOut(folded) || toDb(amplitude[folded]) <= r.aliasDb)
            continue;
        {
            r.aliasDb = toDb(amplitude[folded]);
            r.aliasHz = f;
            r.order = order;
        }
    }
    return r;
}

} // namespace velmora::test
