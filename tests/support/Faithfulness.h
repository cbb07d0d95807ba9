#pragma once

// What the checks of the fast paths against the reference arithmetic share:
// a music-like input, a fingerprint of a render, and the size of a difference.
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace velmora::test
{

// The bound every approximate fast path keeps against the reference.
inline constexpr double kRelativeBoundDb = -70.0;
inline constexpr double kPeakBoundDbfs = -90.0;

struct Render
{
    std::vector<float> left, right;
};

// Twenty seconds that exercise a reverb as music does: plucked notes with a
// few partials at irregular times and places, chords, a quiet noise bed, and
// two gaps long enough for the tail to ring out.
inline Render musicLikeInput(double rate, double seconds)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    Render in { std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f) };
    juce::Random random(20261213);
    const auto gap = [rate](size_t i)
    {
        const double t = static_cast<double>(i) / rate;
        return (t > 6.0 && t < 8.5) || t > 16.0;
    };
    for (double start = 0.0; start < seconds; start += 0.12 + 0.5 * random.nextDouble())
    {
        const double frequency = 110.0 * std::pow(2.0, std::floor(random.nextDouble() * 36.0) / 12.0);
        const double pan = random.nextDouble();
        const double level = 0.05 + 0.2 * random.nextDouble();
        const double decay = 0.15 + 0.6 * random.nextDouble();
        const auto first = static_cast<size_t>(start * rate);
        const auto length = static_cast<size_t>(3.0 * decay * rate);
        for (size_t i = first; i < std::min(frames, first + length); ++i)
        {
            if (gap(i))
                continue;
            const double t = static_cast<double>(i - first) / rate;
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * t;
            const double note = level * std::exp(-t / decay) *
                                (std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase));
            in.left[i] += static_cast<float>(note * (1.0 - pan));
            in.right[i] += static_cast<float>(note * pan);
        }
    }
    for (size_t i = 0; i < frames; ++i)
        if (!gap(i))
        {
            in.left[i] += 0.003f * (random.nextFloat() * 2.0f - 1.0f);
            in.right[i] += 0.003f * (random.nextFloat() * 2.0f - 1.0f);
        }
    return in;
}

// FNV-1a over the samples' bit patterns, left then right.
inline std::uint64_t fingerprint(const Render& r)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const auto* channel : { &r.left, &r.right })
        for (float x : *channel)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                h ^= (bits >> (8 * byte)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

inline double toDb(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-30));
}

struct Difference
{
    double relativeDb = -600.0; // RMS of the difference against the reference's RMS
    double peakDbfs = -600.0;
};

inline Difference difference(const Render& a, const Render& b)
{
    double signal = 0.0, error = 0.0, peak = 0.0;
    size_t count = 0;
    for (auto [x, y] : { std::pair { &a.left, &b.left }, std::pair { &a.right, &b.right } })
        for (size_t i = 0; i < x->size(); ++i)
        {
            const double d = static_cast<double>((*x)[i]) - static_cast<double>((*y)[i]);
            signal += static_cast<double>((*y)[i]) * static_cast<double>((*y)[i]);
            error += d * d;
            peak = std::max(peak, std::abs(d));
            ++count;
        }
    if (error == 0.0)
        return {};
    return { toDb(std::sqrt(error / std::max(signal, 1e-300))), toDb(peak) };
}

// Levels in dB of the octave bands centred on 63 Hz to 16 kHz, over a whole
// channel (Hann-windowed frames of 4096, half overlapped).
inline std::array<double, 9> octaveBandLevels(const std::vector<float>& x, double rate)
{
    constexpr int kOrder = 12;
    constexpr int kSize = 1 << kOrder;
    juce::dsp::FFT fft(kOrder);
    std::vector<float> frame(2 * kSize);
    std::array<double, 9> energy {};
    for (size_t start = 0; start + kSize <= x.size(); start += kSize / 2)
    {
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (size_t i = 0; i < kSize; ++i)
            frame[i] = x[start + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi *
                                                                              static_cast<double>(i) / kSize));
        fft.performFrequencyOnlyForwardTransform(frame.data());
        for (size_t k = 1; k < kSize / 2; ++k)
        {
            const double f = static_cast<double>(k) * rate / kSize;
            const double band = std::round(std::log2(f / 62.5));
            if (band >= 0.0 && band < 9.0)
                energy[static_cast<size_t>(band)] += static_cast<double>(frame[k]) * static_cast<double>(frame[k]);
        }
    }
    std::array<double, 9> levels {};
    for (size_t b = 0; b < levels.size(); ++b)
        levels[b] = 10.0 * std::log10(std::max(energy[b], 1e-30));
    return levels;
}

} // namespace velmora::test
