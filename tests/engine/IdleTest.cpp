// Idling: once the input is silent and the tail has gone below -120 dBFS the
// engine stops running and puts out exact zeros; sound coming back is
// processed at once, as if the engine had never stopped.
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace velmora::test;

constexpr double kRate = 48000.0;

// A second of noise, `gap` seconds of digital silence, a second of noise,
// then silence again.
Stereo burstGapBurst(double gap, double tail)
{
    const auto second = static_cast<size_t>(kRate);
    const auto gapFrames = static_cast<size_t>(gap * kRate);
    Stereo s = Stereo::silence(2 * second + gapFrames + static_cast<size_t>(tail * kRate));
    const Stereo burst = noise(second, 0.5f, 7);
    for (size_t i = 0; i < second; ++i)
    {
        s.left[i] = s.left[second + gapFrames + i] = burst.left[i];
        s.right[i] = s.right[second + gapFrames + i] = burst.right[i];
    }
    return s;
}

Stereo run(const Stereo& input, bool reference, const std::function<void(ParameterSnapshot&)>& settings)
{
    ParameterSnapshot p;
    settings(p);
    EngineHarness h(kRate, 512, p);
    h.engine->referenceArithmetic = reference;
    h.engine->prepare(kRate, 512);
    return h.run(input);
}

struct IdleCase
{
    const char* name;
    std::function<void(ParameterSnapshot&)> settings;
    double gap; // long enough for the tail to be gone
};

class Idling : public testing::TestWithParam<IdleCase>
{
};

// The first sample at or after `from` louder than -120 dBFS.
size_t firstSound(const Stereo& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (std::abs(s.left[i]) > 1.0e-6f || std::abs(s.right[i]) > 1.0e-6f)
            return i;
    return s.size();
}

double levelDb(const Stereo& s, size_t from, size_t to)
{
    return 10.0 *
           std::log10(rms(s.left, from, to) * rms(s.left, from, to) + rms(s.right, from, to) * rms(s.right, from, to));
}

TEST_P(Idling, SilenceAfterTheTailIsExactZerosAndSoundReturnsAtOnce)
{
    const auto& c = GetParam();
    const Stereo input = burstGapBurst(c.gap, 1.0);
    const Stereo idling = run(input, false, c.settings);
    const Stereo running = run(input, true, c.settings);

    const auto second = static_cast<size_t>(kRate);
    const auto gapEnd = second + static_cast<size_t>(c.gap * kRate);

    // The last second of the gap (up to the block that brings the burst):
    // the engine has stopped, and stopping changed nothing anyone could hear.
    const auto quietEnd = gapEnd - 512;
    EXPECT_EQ(peak(idling.left, quietEnd - second, quietEnd), 0.0) << c.name;
    EXPECT_EQ(peak(idling.right, quietEnd - second, quietEnd), 0.0) << c.name;
    EXPECT_LT(peak(running.left, quietEnd - second, quietEnd), 1.0e-6) << c.name;
    // The zeros follow a sample already below -120 dBFS: no step.
    size_t zerosFrom = quietEnd;
    while (zerosFrom > 0 && idling.left[zerosFrom - 1] == 0.0f && idling.right[zerosFrom - 1] == 0.0f)
        --zerosFrom;
    EXPECT_LE(std::abs(idling.left[zerosFrom - 1]), 1.0e-6f) << c.name;
    EXPECT_LE(std::abs(idling.right[zerosFrom - 1]), 1.0e-6f) << c.name;

    // The second burst: its first sample is heard where the running engine
    // puts it, at the same level (the modulation has moved on while idle, so
    // the samples are not the same ones).
    EXPECT_EQ(firstSound(idling, gapEnd), firstSound(running, gapEnd)) << c.name;
    const auto onset = firstSound(running, gapEnd);
    EXPECT_NEAR(levelDb(idling, onset, onset + 480), levelDb(running, onset, onset + 480), 0.2) << c.name;
    EXPECT_NEAR(levelDb(idling, gapEnd, gapEnd + second), levelDb(running, gapEnd, gapEnd + second), 0.2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Settings, Idling,
                         testing::Values(IdleCase { "defaults", [](ParameterSnapshot&) {}, 22.0 },
                                         IdleCase { "short decay, no character",
                                                    [](ParameterSnapshot& p)
                                                    {
                                                        p.expanse = 0.5f;
                                                        p.drive = 0.0f;
                                                        p.dream = 0.0f;
                                                    },
                                                    7.0 }));

TEST(Idling, HissKeepsTheEngineRunning)
{
    const Stereo input = burstGapBurst(10.0, 0.0);
    const Stereo out = run(input, false,
                           [](ParameterSnapshot& p)
                           {
                               p.hiss = 1.0f;
                               p.dream = 1.0f;
                           });
    const auto end = input.size() - static_cast<size_t>(kRate);
    EXPECT_GT(peak(out.left, end - static_cast<size_t>(kRate), end), 1.0e-6);
}

} // namespace
