// The output limiter: nothing leaves above the ceiling, whatever the signal,
// the rate and the blocks it comes in; what stays under the ceiling passes as
// it came.
#include "support/TruePeakMeter.h"

#include "dynamics/OutputLimiter.h"
#include "engine/VelmoraEngine.h"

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
using velmora::test::truePeak;

struct Signal
{
    std::vector<double> left, right;
};

double twoPi()
{
    return 2.0 * std::numbers::pi;
}

double uniform(std::uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return 2.0 * (static_cast<double>(x) / 4294967296.0) - 1.0;
}

// Signals that each beat a 1 ms smoothed gain in their own way, all well
// over the ceiling.
struct SignalCase
{
    std::string name;
    std::function<Signal(double rate)> make;
};

Signal silence(double rate, double seconds = 0.5)
{
    const auto n = static_cast<size_t>(rate * seconds);
    return { std::vector<double>(n, 0.0), std::vector<double>(n, 0.0) };
}

// Kicks and snares every 125 ms: a thump with a hard click, and a noise
// burst, at up to +12 dBFS.
Signal drums(double rate)
{
    Signal s = silence(rate);
    std::uint32_t seed = 12345;
    const auto hitEvery = static_cast<size_t>(0.125 * rate);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const size_t hit = i / hitEvery;
        const double t = static_cast<double>(i % hitEvery) / rate;
        const double level = 4.0 - 0.3 * static_cast<double>(hit % 4);
        const double kick = std::sin(twoPi() * (50.0 + 150.0 * std::exp(-t * 40.0)) * t) * std::exp(-t * 18.0);
        const double snare = uniform(seed) * std::exp(-t * 45.0);
        const double mix = hit % 2 == 0 ? kick : 0.6 * kick + snare;
        s.left[i] = level * mix;
        s.right[i] = level * (hit % 2 == 0 ? kick : snare);
    }
    return s;
}

// A 440 Hz sine at +6 dBFS out of silence.
Signal sineOnset(double rate)
{
    Signal s = silence(rate);
    for (size_t i = s.left.size() / 5; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = 2.0 * std::sin(twoPi() * 440.0 * static_cast<double>(i) / rate);
    return s;
}

Signal square(double rate)
{
    Signal s = silence(rate);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const double v = std::fmod(static_cast<double>(i) * 997.0 / rate, 1.0) < 0.5 ? 3.0 : -3.0;
        s.left[i] = v;
        s.right[i] = -0.5 * v;
    }
    return s;
}

// White noise at twice full scale in bursts.
Signal loudNoise(double rate)
{
    Signal s = silence(rate);
    std::uint32_t seed = 777;
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        const double gate = (i / static_cast<size_t>(0.05 * rate)) % 2 == 0 ? 2.0 : 0.3;
        s.left[i] = gate * uniform(seed);
        s.right[i] = gate * uniform(seed);
    }
    return s;
}

// Single-sample spikes, and a sine close to half the rate whose peaks fall
// between its samples.
Signal spikesAndHighSine(double rate)
{
    Signal s = silence(rate);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        s.left[i] = i % 997 == 300 ? 8.0 : 0.0;
        s.right[i] = 1.8 * std::sin(twoPi() * 0.45 * rate * static_cast<double>(i) / rate + 0.3);
    }
    return s;
}

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

const SignalCase kSignals[] = {
    { "Drums", drums },     { "SineOnset", sineOnset },      { "Square", square },
    { "Noise", loudNoise }, { "Spikes", spikesAndHighSine },
};

struct Output
{
    std::vector<float> left, right;
};

Output limit(OutputLimiter& limiter, const Signal& s, int block,
             const std::function<void(OutputLimiter&, size_t)>& beforeBlock = {})
{
    Output out { std::vector<float>(s.left.size()), std::vector<float>(s.left.size()) };
    for (size_t start = 0; start < s.left.size(); start += static_cast<size_t>(block))
    {
        if (beforeBlock)
            beforeBlock(limiter, start);
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), s.left.size() - start));
        limiter.process(s.left.data() + start, s.right.data() + start, out.left.data() + start,
                        out.right.data() + start, n);
    }
    return out;
}

float samplePeak(const Output& o)
{
    float p = 0.0f;
    for (const auto* channel : { &o.left, &o.right })
        for (const float v : *channel)
            p = std::max(p, std::abs(v));
    return p;
}

double rateOf(int index)
{
    constexpr double kRates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
    return kRates[index];
}

void prepareAt(OutputLimiter& limiter, double rate)
{
    limiter.prepare(rate, OutputLimiter::lookaheadFor(rate, VelmoraEngine::latencyForRate(rate)));
}

std::string caseName(const SignalCase& signal, int rateIndex)
{
    return signal.name + "_" + std::to_string(static_cast<int>(rateOf(rateIndex))) + "Hz";
}

class Ceiling : public testing::TestWithParam<std::tuple<SignalCase, int, int>>
{
};

TEST_P(Ceiling, NoSampleLeavesAboveFullScale)
{
    const auto& [signal, rateIndex, block] = GetParam();
    const double rate = rateOf(rateIndex);
    OutputLimiter limiter;
    prepareAt(limiter, rate);
    const Output out = limit(limiter, signal.make(rate), block);
    EXPECT_LE(samplePeak(out), 1.0f);
    EXPECT_GT(samplePeak(out), 0.9f) << "the limiter should hold loud signals near the ceiling, not far under it";
}

// The signal low-passed at 0.45 of the rate: any 4x meter reads the peaks
// between the samples of what lies above that only as well as its
// interpolator reaches there (the limiter's to within 0.8 % up to 0.45).
Signal bandLimited(Signal s)
{
    constexpr int kReach = 128;
    std::vector<double> h(2 * kReach + 1);
    double sum = 0.0;
    for (int k = -kReach; k <= kReach; ++k)
    {
        const double r = static_cast<double>(k) / kReach;
        const double sinc = k == 0 ? 0.9 : std::sin(0.9 * std::numbers::pi * k) / (std::numbers::pi * k);
        h[static_cast<size_t>(k + kReach)] = sinc * std::cyl_bessel_i(0.0, 10.0 * std::sqrt(1.0 - r * r));
        sum += h[static_cast<size_t>(k + kReach)];
    }
    for (auto* channel : { &s.left, &s.right })
    {
        std::vector<double> y(channel->size(), 0.0);
        const auto n = static_cast<long>(y.size());
        for (long i = 0; i < n; ++i)
            for (long k = std::max(-static_cast<long>(kReach), i - n + 1); k <= std::min(static_cast<long>(kReach), i);
                 ++k)
                y[static_cast<size_t>(i)] +=
                    h[static_cast<size_t>(k + kReach)] / sum * (*channel)[static_cast<size_t>(i - k)];
        *channel = y;
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(Signals, Ceiling,
                         testing::Combine(testing::ValuesIn(kSignals), testing::Values(0, 1, 2, 3),
                                          testing::Values(1, 64, 480, 4096)),
                         [](const auto& test) {
                             return caseName(std::get<0>(test.param), std::get<1>(test.param)) + "_" +
                                    std::to_string(std::get<2>(test.param));
                         });

// The true peak does not depend on how the blocks fall any more than the
// sample peak does, so one block size is enough here.
class TruePeakCeiling : public testing::TestWithParam<std::tuple<SignalCase, int>>
{
};

TEST_P(TruePeakCeiling, NothingReadsAbove0dBTP)
{
    const auto& [signal, rateIndex] = GetParam();
    const double rate = rateOf(rateIndex);
    OutputLimiter limiter;
    prepareAt(limiter, rate);
    limiter.truePeak = true;
    const Output out = limit(limiter, bandLimited(signal.make(rate)), 480);
    EXPECT_LE(truePeak(out.left), 1.0);
    EXPECT_LE(truePeak(out.right), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Signals, TruePeakCeiling,
                         testing::Combine(testing::ValuesIn(kSignals), testing::Values(0, 1, 2, 3)),
                         [](const auto& test) { return caseName(std::get<0>(test.param), std::get<1>(test.param)); });

// Switching the true-peak ceiling on and off while a loud signal plays never
// lets a sample through above full scale.
TEST(OutputLimiter, KeepsTheCeilingWhileTheTruePeakSwitchMoves)
{
    OutputLimiter limiter;
    prepareAt(limiter, 48000.0);
    const Output out = limit(limiter, loudNoise(48000.0), 256,
                             [](OutputLimiter& l, size_t start) { l.truePeak = (start / 256) % 3 == 1; });
    EXPECT_LE(samplePeak(out), 1.0f);
}

// Under the ceiling the signal passes untouched, only delayed by the
// look-ahead, which comes out of the plug-in's 5 ms and leaves the ducker
// its share.
TEST(OutputLimiter, PassesASignalUnderTheCeilingExactlyAfterItsLookahead)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        OutputLimiter limiter;
        prepareAt(limiter, rate);
        const int lookahead = limiter.lookahead;
        EXPECT_GE(lookahead, static_cast<int>(0.0005 * rate)) << rate;
        EXPECT_LT(lookahead, VelmoraEngine::latencyForRate(rate) / 4) << rate;

        Signal s = silence(rate, 0.2);
        std::uint32_t seed = 99;
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            s.left[i] = 0.999 * uniform(seed);
            s.right[i] = std::sin(0.01 * static_cast<double>(i));
        }
        const Output out = limit(limiter, s, 100);
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            const size_t from = i - static_cast<size_t>(lookahead);
            const bool early = i < static_cast<size_t>(lookahead);
            ASSERT_EQ(out.left[i], early ? 0.0f : static_cast<float>(s.left[from])) << rate << " at " << i;
            ASSERT_EQ(out.right[i], early ? 0.0f : static_cast<float>(s.right[from])) << rate << " at " << i;
        }
    }
}

struct LoudSine
{
    double rate;
    double frequency;
    double level;
};

class OutputLimiterSettles : public testing::TestWithParam<LoudSine>
{
};

// A sustained loud sine, low or near Nyquist (where the samples' peaks beat
// against the rate), comes out at the ceiling from 20 ms after its onset.
TEST_P(OutputLimiterSettles, HoldsASustainedLoudSineAtTheCeiling)
{
    const auto c = GetParam();
    OutputLimiter limiter;
    prepareAt(limiter, c.rate);
    Signal s = silence(c.rate);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = c.level * std::sin(twoPi() * c.frequency * static_cast<double>(i) / c.rate);
    const Output out = limit(limiter, s, 512);
    float settled = 0.0f;
    for (auto i = static_cast<size_t>(0.02 * c.rate); i < out.left.size(); ++i)
        settled = std::max(settled, std::abs(out.left[i]));
    EXPECT_LE(settled, 1.0f);
    EXPECT_GT(settled, 0.95f);
}

INSTANTIATE_TEST_SUITE_P(Sines, OutputLimiterSettles,
                         testing::Values(LoudSine { 48000.0, 220.0, 4.0 }, LoudSine { 48000.0, 30.0, 2.0 },
                                         LoudSine { 96000.0, 20000.0, 2.0 }, LoudSine { 44100.0, 19000.0, 1.3 },
                                         LoudSine { 22050.0, 10000.0, 8.0 }));

// After a reset nothing of the last signal is left: silence in, silence out,
// and a quiet signal straight after passes at unity.
TEST(OutputLimiter, ResetLeavesSilenceAndUnity)
{
    OutputLimiter limiter;
    prepareAt(limiter, 48000.0);
    limit(limiter, drums(48000.0), 512);
    limiter.reset();
    Signal s = silence(48000.0, 0.1);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = 0.5;
    const Output out = limit(limiter, s, 512);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ(out.left[i], i < static_cast<size_t>(limiter.lookahead) ? 0.0f : 0.5f) << i;
}
} // namespace
