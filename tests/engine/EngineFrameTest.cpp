#include "support/EngineHarness.h"

#include "engine/GainLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{
using velmora::test::EngineHarness;
using velmora::test::Stereo;

constexpr double kRate = 48000.0;

ParameterSnapshot withMix(float mix)
{
    ParameterSnapshot p;
    p.mix = mix;
    return p;
}

// The wet path does not depend on the mix, so with every stage in place the
// output at any mix is the equal-power blend of the outputs at 0 and 1.
TEST(EngineMix, IsAnEqualPowerBlendOfDryAndWet)
{
    const Stereo input = velmora::test::noise(48000, 0.1f);
    const Stereo dry = EngineHarness(kRate, 512, withMix(0.0f)).run(input);
    const Stereo wet = EngineHarness(kRate, 512, withMix(1.0f)).run(input);
    const Stereo half = EngineHarness(kRate, 512, withMix(0.5f)).run(input);

    const double w = std::sin(juce::MathConstants<double>::pi / 4.0);
    ASSERT_NEAR(w, 0.7071, 1e-4);
    for (size_t i = 2400; i < input.size(); ++i) // past the mix control's glide from its start value
    {
        ASSERT_NEAR(half.left[i], w * double(wet.left[i]) + w * double(dry.left[i]), 1e-5) << "at sample " << i;
        ASSERT_NEAR(half.right[i], w * double(wet.right[i]) + w * double(dry.right[i]), 1e-5) << "at sample " << i;
    }
}

// The mix's dry part is delayed by the same lookahead as the wet part, so the
// latency the host compensates is true for the whole output; with both gains
// at rest the dry part nulls against the input.
class DryPath : public testing::TestWithParam<double>
{
};

TEST_P(DryPath, AtMixZeroIsExactlyTheInputDelayedByTheLatency)
{
    const double rate = GetParam();
    EngineHarness h(rate, 256, withMix(0.0f));
    const int latency = h.engine->getLatencySamples();
    ASSERT_EQ(latency, VelmoraEngine::latencyForRate(rate));

    const Stereo input = velmora::test::noise(static_cast<size_t>(rate * 0.1), 0.5f);
    const Stereo out = h.run(input);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool early = i < static_cast<size_t>(latency);
        ASSERT_EQ(out.left[i], early ? 0.0f : input.left[i - static_cast<size_t>(latency)]) << "at " << i;
        ASSERT_EQ(out.right[i], early ? 0.0f : input.right[i - static_cast<size_t>(latency)]) << "at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DryPath, testing::Values(44100.0, 48000.0, 96000.0));

struct SmootherStart
{
    EngineSmoothers::Smoothed EngineSmoothers::*smoother;
    float start;
    double rampSeconds;
};

// The table of start values and ramps the engine glides from after a prepare.
const SmootherStart kStarts[] = {
    { &EngineSmoothers::timbre, 0.5f, 0.005 },  { &EngineSmoothers::ascend, 0.0f, 0.005 },
    { &EngineSmoothers::descend, 0.0f, 0.005 }, { &EngineSmoothers::drive, 0.0f, 0.005 },
    { &EngineSmoothers::shimmer, 0.0f, 0.005 }, { &EngineSmoothers::derez, 0.0f, 0.02 },
};

// The smoothers that start where their parameters stand, with the field that
// feeds each.
const std::pair<EngineSmoothers::Smoothed EngineSmoothers::*, float ParameterSnapshot::*> kFromSnapshot[] = {
    { &EngineSmoothers::mix, &ParameterSnapshot::mix },
    { &EngineSmoothers::expanse, &ParameterSnapshot::expanse },
    { &EngineSmoothers::dimension, &ParameterSnapshot::dimension },
    { &EngineSmoothers::input_gain, &ParameterSnapshot::input_gain },
    { &EngineSmoothers::output_gain, &ParameterSnapshot::output_gain },
    { &EngineSmoothers::hpf_freq, &ParameterSnapshot::hpf_freq },
    { &EngineSmoothers::lpf_freq, &ParameterSnapshot::lpf_freq },
    { &EngineSmoothers::tilt_eq, &ParameterSnapshot::tilt_eq },
    { &EngineSmoothers::dream, &ParameterSnapshot::dream },
    { &EngineSmoothers::diffusion, &ParameterSnapshot::diffusion },
    { &EngineSmoothers::damping, &ParameterSnapshot::damping },
    { &EngineSmoothers::mod_depth, &ParameterSnapshot::mod_depth },
    { &EngineSmoothers::mod_rate, &ParameterSnapshot::mod_rate },
    { &EngineSmoothers::ducking_amount, &ParameterSnapshot::ducking_amount },
    { &EngineSmoothers::wow_rate, &ParameterSnapshot::wow_rate },
    { &EngineSmoothers::wow_rnd, &ParameterSnapshot::wow_rnd },
    { &EngineSmoothers::hiss, &ParameterSnapshot::hiss },
    { &EngineSmoothers::saturation, &ParameterSnapshot::saturation },
};

TEST(EngineSmoothers, StartFromTheirTableValuesAndGlideOverTheirRamps)
{
    ParameterSnapshot target;
    target.mix = 0.9f;
    target.expanse = 10.0f;
    target.dimension = 4.0f;
    target.timbre = 0.1f;
    target.ascend = target.descend = target.drive = target.dream = target.shimmer = 0.6f;
    target.input_gain = target.output_gain = 0.5f;
    target.diffusion = 0.2f;
    target.damping = 0.1f;
    target.mod_depth = 0.7f;
    target.mod_rate = 5.0f;
    target.hpf_freq = 500.0f;
    target.lpf_freq = 1000.0f;
    target.ducking_amount = 0.8f;
    target.tilt_eq = 6.0f;
    target.wow_rate = 2.0f;
    target.wow_rnd = 3.0f;
    target.derez = 0.5f;

    constexpr int kBlock = 48;
    EngineHarness h(kRate, kBlock, target);
    for (const auto& s : kStarts)
        EXPECT_FLOAT_EQ((h.engine->smoothers.*s.smoother).getCurrentValue(), s.start);

    h.run(velmora::test::noise(kBlock, 0.1f));

    for (size_t i = 0; i < std::size(kStarts); ++i)
    {
        const auto& s = kStarts[i];
        const double steps = std::floor(s.rampSeconds * kRate);
        const auto& smoother = h.engine->smoothers.*s.smoother;
        const double targetValue = smoother.getTargetValue();
        const double expected = double(s.start) + (targetValue - double(s.start)) * kBlock / steps;
        EXPECT_NEAR(smoother.getCurrentValue(), expected, 1e-3 * std::max(1.0, std::abs(targetValue)))
            << "smoother " << i;
    }
}

TEST(EngineSmoothers, ThoseThatShapeTheFirstSoundStartWhereTheParametersStand)
{
    ParameterSnapshot p;
    p.mix = 0.9f;
    p.expanse = 10.0f;
    p.dimension = 4.0f;
    p.input_gain = 0.5f;
    p.output_gain = 0.0f;
    p.hpf_freq = 500.0f;
    p.lpf_freq = 1000.0f;
    p.tilt_eq = 6.0f;
    p.dream = 0.6f;
    p.diffusion = 0.2f;
    p.damping = 0.1f;
    p.mod_depth = 0.7f;
    p.mod_rate = 5.0f;
    p.ducking_amount = 0.8f;
    p.wow_rate = 2.0f;
    p.wow_rnd = 3.0f;
    p.hiss = 0.3f;
    p.saturation = 0.7f;
    EngineHarness h(kRate, 64, p);
    for (const auto& [smoother, field] : kFromSnapshot)
    {
        const auto& s = h.engine->smoothers.*smoother;
        EXPECT_EQ(s.getCurrentValue(), p.*field);
        EXPECT_FALSE(s.isSmoothing());
    }

    // Automation after the start still glides.
    h.run(velmora::test::noise(64, 0.1f), [](int, ParameterSnapshot& q) { q.dimension = 2.0f; });
    EXPECT_TRUE(h.engine->smoothers.dimension.isSmoothing());
}

struct RefusedBlock
{
    const char* what;
    int channels;
    int samples;
};

class EngineGuards : public testing::TestWithParam<RefusedBlock>
{
};

TEST_P(EngineGuards, LeaveTheBufferAndTheStateUntouched)
{
    const auto c = GetParam();
    EngineHarness h(kRate, 256);
    juce::AudioBuffer<float> buffer(c.channels, c.samples);
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < c.samples; ++i)
            buffer.setSample(ch, i, 0.25f + 0.001f * static_cast<float>(i));
    const juce::AudioBuffer<float> before(buffer);
    const float mixBefore = h.engine->smoothers.mix.getCurrentValue();

    h.engine->processBlock(buffer);

    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < c.samples; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i));
    EXPECT_EQ(h.engine->smoothers.mix.getCurrentValue(), mixBefore);
    EXPECT_TRUE(h.engine->routing.routingFirstBlock);
}

INSTANTIATE_TEST_SUITE_P(Blocks, EngineGuards,
                         testing::Values(RefusedBlock { "one channel", 1, 128 }, RefusedBlock { "empty", 2, 0 },
                                         RefusedBlock { "longer than prepared", 2, 257 }),
                         [](const auto& testInfo)
                         {
                             std::string name = testInfo.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(EngineInput, NonFiniteSamplesAreTakenAsSilence)
{
    Stereo clean = velmora::test::noise(9600, 0.2f);
    Stereo dirty = clean;
    for (const size_t at : { 100u, 2000u, 5000u })
    {
        clean.left[at] = clean.right[at] = 0.0f;
        dirty.left[at] = std::numeric_limits<float>::quiet_NaN();
        dirty.right[at] = std::numeric_limits<float>::infinity();
    }
    dirty.left[2000] = -std::numeric_limits<float>::infinity();

    const Stereo expected = EngineHarness(kRate, 512, withMix(0.5f)).run(clean);
    const Stereo actual = EngineHarness(kRate, 512, withMix(0.5f)).run(dirty);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(actual.left[i], expected.left[i]) << "at sample " << i;
        ASSERT_EQ(actual.right[i], expected.right[i]) << "at sample " << i;
    }
}

// Reset clears every line, tail and filter: silence in gives silence out. The
// dream stage's heat model has a noise floor of its own (a step near -80 dBFS
// as it starts from rest, then far below -100 dBFS at its default amount), so
// it is switched off for the exact case.
TEST(EngineInput, AbsurdlyLargeSamplesNeverLeaveTheEngineBroken)
{
    ParameterSnapshot p = withMix(0.5f);
    p.ascend = p.descend = 1.0f;
    p.shimmer = 0.9f;
    EngineHarness h(kRate, 512, p);
    Stereo blast = velmora::test::noise(4800, 0.5f);
    for (auto& x : blast.left)
        x *= 1.0e30f;
    h.run(blast);
    const Stereo after = h.run(velmora::test::noise(96000, 0.1f));
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_TRUE(std::isfinite(after.left[i]) && std::isfinite(after.right[i])) << "sample " << i;
    EXPECT_GT(velmora::test::rms(after.left, 48000), 1e-3);
}

// With the dream circuit after the mix, a routing change fades that circuit
// with the wet part, sample by sample: the change never jumps.
TEST(EngineRouting, TheDreamCircuitAfterTheMixFadesWithoutSteps)
{
    ParameterSnapshot p = withMix(0.0f);
    p.char_pos = 2;
    p.char_order = 0;
    p.dream_path = true;
    p.dream = 1.0f;
    const Stereo input = velmora::test::sine(96000, 100.0, kRate, 0.5f);
    EngineHarness h(kRate, 512, p);
    const Stereo out = h.run(input,
                             [](int block, ParameterSnapshot& s)
                             {
                                 if (block >= 60)
                                     s.char_order = 1;
                             });

    // The largest second difference during the change, against the steady
    // state before it.
    const auto roughness = [&out](size_t from, size_t to)
    {
        double most = 0.0;
        for (size_t i = from + 2; i < to; ++i)
            most =
                std::max(most, std::abs(double(out.left[i]) - 2.0 * double(out.left[i - 1]) + double(out.left[i - 2])));
        return most;
    };
    const double steady = roughness(20 * 512, 60 * 512);
    const double during = roughness(60 * 512, 90 * 512);
    EXPECT_LT(during, 4.0 * steady + 1e-4) << "steady " << steady;
}

TEST(EngineReset, LeavesSilenceAfterSound)
{
    for (const float dream : { 0.0f, 0.304f })
    {
        ParameterSnapshot p = withMix(1.0f);
        p.dream = dream;
        p.ascend = p.descend = 0.5f;
        p.shimmer = 0.5f;
        EngineHarness h(kRate, 512, p);
        h.run(velmora::test::noise(24000, 0.5f));
        h.engine->reset();
        const Stereo out = h.run(Stereo::silence(48000));
        const double limit = dream == 0.0f ? 0.0 : 1e-4;
        EXPECT_LE(velmora::test::peak(out.left), limit) << "dream " << dream;
        EXPECT_LE(velmora::test::peak(out.right), limit) << "dream " << dream;
    }
}

TEST(EngineRouting, ACharacterOrderChangeFadesTheWetPartOnlyAndCommitsInSilence)
{
    const Stereo input = velmora::test::noise(48000, 0.1f);
    const auto changeAt = [](int block, ParameterSnapshot& p)
    {
        if (block >= 20)
            p.char_order = 3;
    };

    // The dry part is not affected by the change at all.
    const Stereo dryChanged = EngineHarness(kRate, 256, withMix(0.0f)).run(input, changeAt);
    const Stereo dryPlain = EngineHarness(kRate, 256, withMix(0.0f)).run(input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(dryChanged.left[i], dryPlain.left[i]);

    // The wet part goes silent, the order is committed at a block that starts
    // silent, and the wet part comes back.
    EngineHarness h(kRate, 256, withMix(1.0f));
    int commitBlock = -1;
    const Stereo wet = h.run(input,
                             [&](int block, ParameterSnapshot& p)
                             {
                                 changeAt(block, p);
                                 if (commitBlock < 0 && h.engine->routing.activeCharOrder == 3)
                                     commitBlock = block - 1;
                             });
    ASSERT_GT(commitBlock, 20);
    const auto commitSample = static_cast<size_t>(commitBlock * 256);
    EXPECT_GE(commitSample - 20 * 256, 1200u) << "the fade-out lasted less than 25 ms";
    // The output limiter's look-ahead delays everything after the mix.
    const auto limiterDelay = static_cast<size_t>(h.engine->outputLimiter.lookahead);
    EXPECT_LT(std::abs(wet.left[commitSample - 1 + limiterDelay]), 1e-12f)
        << "the block before the commit ends in silence";
    EXPECT_GT(velmora::test::rms(wet.left, commitSample + 2400, commitSample + 4800), 0.01);
}
} // namespace
