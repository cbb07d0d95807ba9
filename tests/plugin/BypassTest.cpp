#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace velmora::test;

constexpr int kBlock = 256;

std::vector<float> sineAt(double rate, int length, double frequency = 440.0, float level = 0.5f)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = level * static_cast<float>(
                           std::sin(2.0 * juce::MathConstants<double>::pi * frequency * static_cast<double>(i) / rate));
    return x;
}

// Runs the input through in host blocks; bypassedAt(block) says which
// blocks the host bypasses. Returns the left output.
template <typename Bypassed>
std::vector<float> run(VelmoraProcessor& p, const std::vector<float>& input, Bypassed bypassedAt)
{
    std::vector<float> out(input.size());
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, kBlock);
    for (size_t start = 0, block = 0; start + kBlock <= input.size(); start += kBlock, ++block)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input.data() + start, kBlock);
        if (bypassedAt(static_cast<int>(block)))
            p.processBlockBypassed(buffer, midi);
        else
            p.processBlock(buffer, midi);
        std::copy_n(buffer.getReadPointer(0), kBlock, out.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return out;
}

double largestStep(const std::vector<float>& y, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, y.size()); ++i)
        step = std::max(step, static_cast<double>(std::abs(y[i] - y[i - 1])));
    return step;
}

class HostBypass : public testing::TestWithParam<double>
{
};

// Bypassed, the input comes out exactly as late as the latency the host
// compensates for, so switching bypass does not move the track in time.
TEST_P(HostBypass, DelaysTheInputByTheReportedLatency)
{
    const double rate = GetParam();
    VelmoraProcessor p;
    prepare(p, rate, kBlock);
    const int latency = p.getLatencySamples();
    ASSERT_GT(latency, 0);

    juce::Random random(3);
    std::vector<float> input(static_cast<size_t>(40 * kBlock));
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;
    const auto out = run(p, input, [](int) { return true; });

    for (size_t i = static_cast<size_t>(latency); i < out.size(); ++i)
        ASSERT_EQ(out[i], input[i - static_cast<size_t>(latency)]) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, HostBypass, testing::Values(44100.0, 48000.0, 96000.0));

// Switching bypass on and off crossfades: the largest sample-to-sample
// step across either switch is about the size of the signals' own steps
// (the processed one's, in steady state and at its onset after a reset, and
// the input's). All wet, the two signals are as far apart as the settings
// allow (a switch without the fade steps 7 times as far); with dry in the
// mix, the processing's own dry path restarts empty after a bypass.
class BypassSwitch : public testing::TestWithParam<float>
{
};

TEST_P(BypassSwitch, DoesNotClick)
{
    constexpr double rate = 48000.0;
    VelmoraProcessor p;
    setParameter(p, "mix", GetParam());
    setParameter(p, "ascend", 1.0f);
    setParameter(p, "drive", 1.0f);
    prepare(p, rate, kBlock);

    const auto input = sineAt(rate, 200 * kBlock);
    constexpr int kOffAt = 80, kOnAt = 140;
    const auto out = run(p, input, [](int block) { return block >= kOffAt && block < kOnAt; });

    const double ownStep = largestStep(input, 0, input.size());
    const auto around = [&](int block)
    {
        const auto at = static_cast<size_t>(block * kBlock);
        return largestStep(out, at - kBlock, at + 2 * kBlock);
    };
    const double steady = largestStep(out, static_cast<size_t>(40 * kBlock), static_cast<size_t>(kOffAt * kBlock));
    const double onset = largestStep(out, 0, static_cast<size_t>(40 * kBlock));
    std::printf("largest step: bypass on %.4f, off %.4f; processed %.4f, at its onset %.4f; input %.4f\n",
                around(kOffAt), around(kOnAt), steady, onset, ownStep);
    const double allowed = 1.25 * std::max({ steady, onset, ownStep });
    EXPECT_LE(around(kOffAt), allowed);
    EXPECT_LE(around(kOnAt), allowed);
}

INSTANTIATE_TEST_SUITE_P(Mixes, BypassSwitch, testing::Values(0.0f, 0.164f, 1.0f));

// A block the engine refuses (longer than prepared) passes as it came, in
// or out of bypass.
TEST(HostBypass, LeavesABlockLongerThanPreparedAsItCame)
{
    VelmoraProcessor p;
    prepare(p, 48000.0, 128);
    // Every sample written: a new buffer's memory is whatever was there.
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample(0, i, 0.001f * static_cast<float>(i));
        buffer.setSample(1, i, -0.0005f * static_cast<float>(i));
    }
    const auto before = buffer;
    juce::MidiBuffer midi;
    p.processBlockBypassed(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer.getSample(c, i), before.getSample(c, i)) << "channel " << c << ", sample " << i;
}

} // namespace
