// Nothing leaves the plug-in above 0 dBFS: whatever the gains, the preset,
// the rate and the host's blocks, the output limiter holds the ceiling.
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace velmora::test;

struct Input
{
    std::vector<float> left, right;
};

double uniform(std::uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return 2.0 * (static_cast<double>(x) / 4294967296.0) - 1.0;
}

// A drum loop peaking at -1 dBFS: kick, snare and hats eight to the bar.
Input drums(double rate, double seconds)
{
    const auto n = static_cast<size_t>(rate * seconds);
    Input in { std::vector<float>(n), std::vector<float>(n) };
    std::uint32_t seed = 4242;
    const auto step = static_cast<size_t>(0.125 * rate);
    for (size_t i = 0; i < n; ++i)
    {
        const size_t beat = i / step;
        const double t = static_cast<double>(i % step) / rate;
        const double kick =
            beat % 4 == 0
                ? std::sin(2.0 * std::numbers::pi * (45.0 + 120.0 * std::exp(-t * 35.0)) * t) * std::exp(-t * 14.0)
                : 0.0;
        const double snare = beat % 4 == 2 ? uniform(seed) * std::exp(-t * 30.0) : 0.0;
        const double hat = uniform(seed) * 0.3 * std::exp(-t * 120.0);
        const double v = 0.89 * std::clamp(kick + 0.8 * snare + hat, -1.0, 1.0);
        in.left[i] = static_cast<float>(v);
        in.right[i] = static_cast<float>(beat % 2 == 0 ? v : 0.8 * v);
    }
    return in;
}

Input sineOnset(double rate, double seconds)
{
    const auto n = static_cast<size_t>(rate * seconds);
    Input in { std::vector<float>(n), std::vector<float>(n) };
    for (size_t i = n / 4; i < n; ++i)
        in.left[i] = in.right[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    return in;
}

Input square(double rate, double seconds)
{
    const auto n = static_cast<size_t>(rate * seconds);
    Input in { std::vector<float>(n), std::vector<float>(n) };
    for (size_t i = 0; i < n; ++i)
        in.left[i] = in.right[i] = std::fmod(static_cast<double>(i) * 220.0 / rate, 1.0) < 0.5 ? 0.9f : -0.9f;
    return in;
}

Input fullScaleNoise(double rate, double seconds)
{
    const auto n = static_cast<size_t>(rate * seconds);
    Input in { std::vector<float>(n), std::vector<float>(n) };
    std::uint32_t seed = 99;
    for (size_t i = 0; i < n; ++i)
    {
        in.left[i] = static_cast<float>(uniform(seed));
        in.right[i] = static_cast<float>(uniform(seed));
    }
    return in;
}

// Runs the input through the processor in host blocks and returns the
// highest sample that came out.
float outputPeak(VelmoraProcessor& p, const Input& in, double rate, int block)
{
    prepare(p, rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (size_t start = 0; start < in.left.size(); start += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), in.left.size() - start));
        buffer.setSize(2, n, false, false, true);
        std::copy_n(in.left.data() + start, n, buffer.getWritePointer(0));
        std::copy_n(in.right.data() + start, n, buffer.getWritePointer(1));
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(buffer.getSample(c, i)));
    }
    return peak;
}

void bothGainsUp(VelmoraProcessor& p)
{
    setParameter(p, "input_gain", 1.0f);
    setParameter(p, "output_gain", 1.0f);
}

struct SignalCase
{
    std::string name;
    std::function<Input(double, double)> make;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

const SignalCase kSignals[] = {
    { "Drums", drums },
    { "SineOnset", sineOnset },
    { "Square", square },
    { "Noise", fullScaleNoise },
};

struct Timing
{
    double rate;
    int block;
};

const Timing kTimings[] = { { 44100.0, 1 }, { 44100.0, 64 }, { 48000.0, 512 }, { 48000.0, 37 }, { 96000.0, 4096 } };

void PrintTo(const Timing& t, std::ostream* os)
{
    *os << t.rate << " Hz, blocks of " << t.block;
}

std::string timingName(const Timing& t)
{
    return std::to_string(static_cast<int>(t.rate)) + "Hz_" + std::to_string(t.block);
}

class CeilingWithBothGainsUp : public testing::TestWithParam<std::tuple<SignalCase, Timing>>
{
};

// Input and Output at +6 dB: the signals that made the limiter's smoothed
// gain late (transients, a sine's onset, a square's edges, noise) meet the
// ceiling at every rate and block size.
TEST_P(CeilingWithBothGainsUp, HoldsZeroDecibelsFullScale)
{
    const auto& [signal, timing] = GetParam();
    VelmoraProcessor p;
    bothGainsUp(p);
    EXPECT_LE(outputPeak(p, signal.make(timing.rate, 0.4), timing.rate, timing.block), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Signals, CeilingWithBothGainsUp,
                         testing::Combine(testing::ValuesIn(kSignals), testing::ValuesIn(kTimings)),
                         [](const auto& test)
                         { return std::get<0>(test.param).name + "_" + timingName(std::get<1>(test.param)); });

class CeilingInEveryPreset : public testing::TestWithParam<int>
{
};

// Every factory preset, all wet, with both gains up, on drums: the long
// tails and the octave layers add up well past full scale.
TEST_P(CeilingInEveryPreset, HoldsZeroDecibelsFullScaleAllWet)
{
    const int preset = GetParam();
    const Timing timing = kTimings[static_cast<size_t>(preset) % std::size(kTimings)];
    VelmoraProcessor p;
    PresetManager::applyFactoryPreset(p, preset);
    setParameter(p, "mix", 1.0f);
    bothGainsUp(p);
    const int block = std::max(timing.block, 64); // long renders: no single-sample blocks
    EXPECT_LE(outputPeak(p, drums(timing.rate, 1.5), timing.rate, block), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Presets, CeilingInEveryPreset, testing::Range(0, PresetManager::numFactoryPresets));

// With the true-peak switch on, the processor's output keeps the lower
// ceiling the peaks between its samples need (the limiter's own tests read
// those peaks).
TEST(CeilingWithTruePeak, ReachesTheLimiterThroughTheProcessor)
{
    for (const int preset : { 5, 10, 16 })
    {
        VelmoraProcessor p;
        PresetManager::applyFactoryPreset(p, preset);
        setParameter(p, "mix", 1.0f);
        bothGainsUp(p);
        p.truePeakCeiling = true;
        EXPECT_LE(outputPeak(p, drums(48000.0, 1.0), 48000.0, 512), 0.99f) << preset;
    }
}
} // namespace
