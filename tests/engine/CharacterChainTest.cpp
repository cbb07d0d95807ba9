/*
 * Checks the engine's character chain: the order table against its labels, the ordered drive and
 * derez run against a hand-built reference, how block ramps and out-of-range drive amounts reach
 * the drive effect, reset, the wow pass fed by the dream and wow smoothers, and repeatable full
 * renders. The fixtures work on the engine's public state directly. They set smoother values, fill
 * wetLeft and wetRight, call runCharacterOrdered or characterDream for one block, then read the
 * effects' fields. The reference copies the smoothers before the engine advances them, so both
 * sides ramp from the same values.
 */
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using velmora::test::EngineHarness;
using velmora::test::Stereo;

// Ramp step counts in these tests follow this rate: a 0.005 s ramp is 0.005 × 48000 = 240 steps,
// which the drive glide test uses.
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// The choice labels of char_order, by index, as the user reads them.
const char* const kOrderLabels[] = { "Drive Dream Derez", "Drive Derez Dream", "Dream Drive Derez",
                                     "Dream Derez Drive", "Derez Drive Dream", "Derez Dream Drive" };

// Each label is split into words, and Drive, Dream and Derez map to stage codes 0, 1 and 2; so row
// 3, "Dream Derez Drive", must read 1, 2, 0.
TEST(CharacterOrderTable, EachRowRunsTheStagesItsLabelNames)
{
    const std::map<std::string, int> codes { { "Drive", 0 }, { "Dream", 1 }, { "Derez", 2 } };
    for (size_t row = 0; row < 6; ++row)
    {
        std::istringstream words(kOrderLabels[row]);
        std::string word;
        // The words >> word test ends the loop early for a label with fewer than three words, and
        // such a row would then check only its leading slots.
        for (size_t slot = 0; slot < 3 && words >> word; ++slot)
            EXPECT_EQ(VelmoraEngine::kCharOrderTable[row][slot], codes.at(word))
                << "row " << row << " (" << kOrderLabels[row] << "), slot " << slot;
    }
}

// A prepared engine with the dream stage at rest, so that the chain's output
// is drive and derez alone in the order the row gives them.
class CharacterChain : public testing::Test
{
protected:
    void SetUp() override
    {
        // This is set before prepare so it is already in place when prepare runs; with dream at 0,
        // only drive and derez shape the chain's output.
        engine.params.dream = 0.0f; // the dream stage passes the audio through
        engine.prepare(kRate, kBlock);
        // Both smoothers start ramps, drive from 0.2 to 0.8 and derez from 0.3 to 0.9, so the
        // order test sees blocks whose start and end amounts differ.
        engine.smoothers.drive.setCurrentAndTargetValue(0.2f);
        engine.smoothers.drive.setTargetValue(0.8f);
        engine.smoothers.derez.setCurrentAndTargetValue(0.3f);
        engine.smoothers.derez.setTargetValue(0.9f);
    }

    void fillWet(int block)
    {
        // Each block index gives its own noise at level 0.7, and the same index always gives the
        // same noise; the reset test relies on that.
        const Stereo s = velmora::test::noise(kBlock, 0.7f, static_cast<std::uint32_t>(block + 1));
        std::copy(s.left.begin(), s.left.end(), engine.wetLeft.begin());
        std::copy(s.right.begin(), s.right.end(), engine.wetRight.begin());
    }

    VelmoraEngine engine;
};

// This pairs an order index with whether drive must come before derez in that row. Dream plays no
// part here because it passes the audio through.
struct OrderCase
{
    int activeOrder;
    bool driveBeforeDerez;
};

class CharacterOrder : public CharacterChain, public testing::WithParamInterface<OrderCase>
{
};

// The reference runs the two stages by hand, taking each block's start and end
// amounts from smoothers that glide like the engine's.
TEST_P(CharacterOrder, RunsDriveAndDerezInTheRowsOrderWithTheirRamps)
{
    const OrderCase c = GetParam();
    // The value goes straight into the routing, so out-of-range cases such as -1 and INT_MAX reach
    // runCharacterOrdered unchanged.
    engine.routing.activeCharOrder = c.activeOrder;

    // The copies are taken before the first block, so the reference ramps start where the engine's
    // do and advance in step through skip(kBlock).
    EngineSmoothers::Smoothed driveRamp = engine.smoothers.drive;
    EngineSmoothers::Smoothed derezRamp = engine.smoothers.derez;
    // The reference stages are prepared at the engine's rate and keep their state across all six
    // blocks, as the engine's own stages must.
    DriveEffect drive;
    drive.prepare(kRate);
    velmora::Derez derez;
    derez.prepare(kRate);

    for (int block = 0; block < 6; ++block)
    {
        fillWet(block);
        std::vector<double> left(engine.wetLeft.begin(), engine.wetLeft.begin() + kBlock);
        std::vector<double> right(engine.wetRight.begin(), engine.wetRight.begin() + kBlock);

        engine.runCharacterOrdered(kBlock);

        // Start is the ramp value before the block and end is its value after kBlock steps. Derez
        // takes its amounts as float, which matches processStereo.
        const double driveStart = driveRamp.getCurrentValue();
        const double driveEnd = driveRamp.skip(kBlock);
        const float derezStart = derezRamp.getCurrentValue();
        const float derezEnd = derezRamp.skip(kBlock);
        const auto runDrive = [&]
        {
            // Coefficients come from the start amount only, while startAmount and endAmount carry
            // the glide; the engine must split them the same way for the 1e-12 match to hold.
            drive.setCoefficients(driveStart);
            drive.startAmount = driveStart;
            drive.endAmount = driveEnd;
            drive.process(left.data(), right.data(), kBlock);
        };
        const auto runDerez = [&] { derez.processStereo(left.data(), right.data(), kBlock, derezStart, derezEnd); };
        if (c.driveBeforeDerez)
        {
            runDrive();
            runDerez();
        }
        else
        {
            runDerez();
            runDrive();
        }

        // Exact equality here means the engine must advance each smoother by exactly kBlock steps
        // per block.
        EXPECT_EQ(engine.smoothers.drive.getCurrentValue(), driveRamp.getCurrentValue());
        EXPECT_EQ(engine.smoothers.derez.getCurrentValue(), derezRamp.getCurrentValue());
        for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i)
        {
            // ASSERT stops at the first mismatching sample, so a wrong order reports one sample
            // rather than the whole block.
            ASSERT_NEAR(engine.wetLeft[i], left[i], 1e-12) << "block " << block << ", sample " << i;
            ASSERT_NEAR(engine.wetRight[i], right[i], 1e-12) << "block " << block << ", sample " << i;
        }
    }
}

// Out-of-range orders take the nearest row: below 0 the first, above 5 the
// last (a wrap-around would swap the stages for -1 and 7).
INSTANTIATE_TEST_SUITE_P(Rows, CharacterOrder,
                         testing::Values(OrderCase { 0, true }, OrderCase { 1, true }, OrderCase { 2, true },
                                         OrderCase { 3, false }, OrderCase { 4, false }, OrderCase { 5, false },
                                         OrderCase { -1, true }, OrderCase { 7, false }, OrderCase { INT_MIN, true },
                                         OrderCase { INT_MAX, false }));

TEST_F(CharacterChain, DriveGlidesFromTheRampsStartAndReachesItsEndOnlyNextBlock)
{
    engine.smoothers.drive.setCurrentAndTargetValue(0.0f);
    engine.smoothers.drive.setTargetValue(1.0f); // 240 steps at 48 kHz
    fillWet(0);
    // Only 100 of the 240 steps run, so the ramp ends mid-way at 100/240 ≈ 0.4167.
    engine.runCharacterOrdered(100);

    const double end = engine.smoothers.drive.getCurrentValue();
    EXPECT_NEAR(end, 100.0 / 240.0, 1e-6);
    // The block glides from 0 to that mid-way end, and the stored amount is checked at 0.96 × end
    // rather than at end.
    EXPECT_EQ(engine.driveEffect.startAmount, 0.0);
    EXPECT_EQ(engine.driveEffect.endAmount, end);
    EXPECT_DOUBLE_EQ(engine.driveEffect.amount, 0.96 * end);
}

TEST_F(CharacterChain, DriveAmountsOutsideTheRangeAreClamped)
{
    struct Case
    {
        float value;
        double inputGain, amount;
    };
    // 1.7 clamps to 1, which gives input gain 12, and -0.5 clamps to 0, which gives gain 1.
    // setCurrentAndTargetValue leaves no ramp, so endAmount equals the clamped amount as well.
    for (const Case c : { Case { 1.7f, 12.0, 1.0 }, Case { -0.5f, 1.0, 0.0 } })
    {
        engine.smoothers.drive.setCurrentAndTargetValue(c.value);
        fillWet(0);
        engine.runCharacterOrdered(kBlock);
        EXPECT_EQ(engine.driveEffect.inputGain, c.inputGain) << c.value;
        EXPECT_EQ(engine.driveEffect.amount, c.amount) << c.value;
        EXPECT_EQ(engine.driveEffect.endAmount, c.amount) << c.value;
    }
}

TEST_F(CharacterChain, ResetReturnsTheStagesToTheirPreparedState)
{
    // Four ramped blocks leave the filter and hold state away from their prepared values, so any
    // state that reset left behind would show in the comparison.
    for (int block = 0; block < 4; ++block)
    {
        fillWet(block);
        engine.runCharacterOrdered(kBlock);
    }
    engine.reset();

    VelmoraEngine fresh;
    fresh.prepare(kRate, kBlock);
    // Both engines get the same smoother values with no ramps and with dream at 0, so any
    // difference in the next block must come from leftover stage state.
    for (VelmoraEngine* e : { &engine, &fresh })
    {
        e->smoothers.drive.setCurrentAndTargetValue(0.5f);
        e->smoothers.derez.setCurrentAndTargetValue(0.7f);
        e->smoothers.dream.setCurrentAndTargetValue(0.0f);
    }
    // fillWet writes only the fixture's engine, so the same block is copied into fresh by hand.
    fillWet(9);
    std::copy_n(engine.wetLeft.begin(), kBlock, fresh.wetLeft.begin());
    std::copy_n(engine.wetRight.begin(), kBlock, fresh.wetRight.begin());
    engine.runCharacterOrdered(kBlock);
    fresh.runCharacterOrdered(kBlock);
    for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i)
    {
        // Exact equality: reset must reproduce the prepared state bit for bit.
        ASSERT_EQ(engine.wetLeft[i], fresh.wetLeft[i]) << i;
        ASSERT_EQ(engine.wetRight[i], fresh.wetRight[i]) << i;
    }
    // Reset must also restore the wow's phase and random lane, which are checked against fixed
    // values here.
    EXPECT_EQ(engine.masterWow.phase2, 1.7);
    EXPECT_EQ(engine.masterWow.rngLanes[0], 501u);
}

// The wow pass: depth from where the dream ramp ends in this block, rate and
// randomness from their current values, clamped.
class WowPass : public testing::Test
{
protected:
    void SetUp() override { engine.prepare(44100.0, kBlock); }

    VelmoraEngine engine;
};

TEST_F(WowPass, DepthAtFullDreamIs0_44Cubed)
{
    EXPECT_EQ(engine.masterWow.bufferLength, 4414);
    engine.smoothers.dream.setCurrentAndTargetValue(1.0f);
    // With no ramp the dream smoother ends the block at 1, so the depth is 0.44³ ≈ 0.0852.
    engine.characterDream(kBlock);
    EXPECT_DOUBLE_EQ(engine.masterWow.depth, 0.44 * 0.44 * 0.44);
}

TEST_F(WowPass, DepthFollowsTheEndOfTheDreamRamp)
{
    engine.smoothers.dream.setCurrentAndTargetValue(0.0f);
    engine.smoothers.dream.setTargetValue(1.0f); // floor(0.005 * 44100) = 220 steps
    // 110 of 220 steps leave the ramp at 0.5, and the depth uses that end value, 0.4³ = 0.064.
    // Half dream does not halve the cubed base, which would be 0.22.
    engine.characterDream(110);
    EXPECT_NEAR(engine.smoothers.dream.getCurrentValue(), 0.5, 1e-6);
    EXPECT_NEAR(engine.masterWow.depth, 0.4 * 0.4 * 0.4, 1e-6);
}

TEST_F(WowPass, RateAndRandomnessAreClampedAndNotAdvanced)
{
    struct Case
    {
        float rate, random;
        double expectedRate, expectedRandom;
    };
    // The rate clamps into [0.001, 4] and randomness into [0, 4], as the first two cases show; the
    // third lies inside both ranges and passes through unchanged.
    for (const Case c :
         { Case { 0.0f, -1.0f, 0.001, 0.0 }, Case { 10.0f, 9.0f, 4.0, 4.0 }, Case { 0.5f, 1.5f, 0.5, 1.5 } })
    {
        engine.smoothers.wow_rate.setCurrentAndTargetValue(c.rate);
        engine.smoothers.wow_rnd.setCurrentAndTargetValue(c.random);
        // This target starts a ramp, but the pass must read the current value without stepping the
        // smoother, so wow_rnd stays at c.random afterwards.
        engine.smoothers.wow_rnd.setTargetValue(c.random + 1.0f);
        engine.characterDream(kBlock);
        EXPECT_EQ(engine.masterWow.rate, c.expectedRate);
        EXPECT_EQ(engine.masterWow.randomAmount, c.expectedRandom);
        EXPECT_EQ(engine.smoothers.wow_rnd.getCurrentValue(), c.random);
    }
}

struct RenderCase
{
    int charPos, charOrder;
    bool dreamPath;
};

class CharacterRender : public testing::TestWithParam<RenderCase>
{
};

// Every random element of the chain is seeded, so two renders of the same
// input agree to the bit.
TEST_P(CharacterRender, IsRepeatableBitForBit)
{
    // These settings put every stage in play: full mix, dream at 1, and wow rate and randomness
    // above zero. Any random source left unseeded would make the two renders differ.
    ParameterSnapshot p;
    p.mix = 1.0f;
    p.drive = 0.6f;
    p.dream = 1.0f;
    p.derez = 0.6f;
    p.wow_rate = 2.0f;
    p.wow_rnd = 1.0f;
    p.char_pos = GetParam().charPos;
    p.char_order = GetParam().charOrder;
    p.dream_path = GetParam().dreamPath;
    const Stereo input = velmora::test::noise(24000, 0.5f);

    // Two separate harnesses, each built and prepared from scratch, so the renders share no state.
    const Stereo first = EngineHarness(kRate, 512, p).run(input);
    const Stereo second = EngineHarness(kRate, 512, p).run(input);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
    // This keeps a silent chain from passing the comparison trivially.
    EXPECT_GT(velmora::test::rms(first.left), 0.0);
}

// The cases cover char_pos 0, 1 and 2, both dream paths at position 2, and orders 0, 3 and 5.
INSTANTIATE_TEST_SUITE_P(Routings, CharacterRender,
                         testing::Values(RenderCase { 0, 0, false }, RenderCase { 1, 3, false },
                                         RenderCase { 2, 0, false }, RenderCase { 2, 0, true },
                                         RenderCase { 2, 5, false }));

} // namespace
