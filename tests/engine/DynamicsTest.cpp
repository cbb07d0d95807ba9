/*
 * Tests Ducker, which delays a stereo wet signal by a lookahead and lowers its gain as a key
 * signal rises. Helpers drive a prepared ducker with steady key and wet blocks of 480 frames,
 * which is 10 ms at 48 kHz. The last wet sample is then read as the applied gain. Other cases
 * inspect its public fields after processing to check the knee curve, release, amount zero and
 * reset.
 */
#include "dynamics/Ducker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Decibels to linear amplitude; -20 dB gives 0.1.
double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

struct RateCase
{
    double rate;
    int lookahead;
    int lineSize;
};

class DuckerLookahead : public testing::TestWithParam<RateCase>
{
};

// At amount 0 with a silent key, each impulse must come out unchanged exactly lookahead samples
// later. In every listed case, lineSize is lookahead + 4.
TEST_P(DuckerLookahead, DelaysTheWetPathByItsLookahead)
{
    const auto [rate, lookahead, lineSize] = GetParam();
    Ducker d;
    d.prepare(rate, lookahead);
    EXPECT_EQ(d.lookahead, lookahead);
    EXPECT_EQ(d.lineSize, lineSize);

    // Long enough that both shifted impulses, at 3 + lookahead and 5 + lookahead, land inside one
    // block.
    const int n = 2 * lookahead + 10;
    std::vector<double> key(static_cast<size_t>(n), 0.0), left(static_cast<size_t>(n), 0.0), right(left);
    left[3] = 1.0;
    right[5] = -1.0;
    d.process(key.data(), key.data(), left.data(), right.data(), n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(left[static_cast<size_t>(i)], i == 3 + lookahead ? 1.0 : 0.0) << i;
        EXPECT_EQ(right[static_cast<size_t>(i)], i == 5 + lookahead ? -1.0 : 0.0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DuckerLookahead,
                         testing::Values(RateCase { 44100.0, 168, 172 }, RateCase { 48000.0, 185, 189 },
                                         RateCase { 96000.0, 401, 405 }, RateCase { 100.0, 1, 5 }));

// Runs a steady key for `seconds` against a steady wet signal of 1 and
// returns the last wet gain.
double duckedGain(double keyLevel, float amount, double seconds = 3.0, Ducker* out = nullptr)
{
    Ducker d;
    d.prepare(48000.0, 185);
    const int n = 480;
    std::vector<double> key(static_cast<size_t>(n), keyLevel), wet(static_cast<size_t>(n), 1.0), wetR(wet);
    // seconds x 100 blocks of 10 ms, so the default 3 s is 300 blocks. Wet is refilled each block
    // because process scales it in place.
    for (int block = 0; block < static_cast<int>(seconds * 100.0); ++block)
    {
        std::fill(wet.begin(), wet.end(), 1.0);
        std::fill(wetR.begin(), wetR.end(), 1.0);
        d.process(key.data(), key.data(), wet.data(), wetR.data(), n, amount);
    }
    // Copying the ducker out lets a test inspect its fields or keep processing from where this run
    // stopped.
    if (out != nullptr)
        *out = d;
    return wet.back();
}

TEST(Ducker, ReachesItsFullReductionForASteadyKeyAboveTheKnee)
{
    Ducker d;
    const double gain = duckedGain(dbToGain(-20.0), 1.0f, 5.0, &d);
    // A -20 dB key must target the full 36 dB, and after 5 s the applied gain must sit within 0.1
    // dB of it.
    EXPECT_NEAR(d.targetReductionDb(dbToGain(-20.0)), 36.0, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(gain), -36.0, 0.1);
}

struct KneeCase
{
    double keyDb;
    double targetDb;
};

class DuckerKnee : public testing::TestWithParam<KneeCase>
{
};

TEST_P(DuckerKnee, FollowsTheSoftKneeAndSlope)
{
    Ducker d;
    d.prepare(48000.0, 185);
    d.maxReductionDb = 36.0;
    EXPECT_NEAR(d.targetReductionDb(dbToGain(GetParam().keyDb)), GetParam().targetDb, 1e-6);
}

// Expected reductions at each key level. -72 dB and below give nothing; -60 dB, 12 dB into the
// knee, gives 12² x 0.95 / 48 = 2.85 dB; -20 dB and louder give the full 36.
INSTANTIATE_TEST_SUITE_P(Levels, DuckerKnee,
                         testing::Values(KneeCase { -90.0, 0.0 }, KneeCase { -72.0, 0.0 },
                                         KneeCase { -60.0, 12.0 * 12.0 * 0.95 / 48.0 },
                                         KneeCase { -48.0, 24.0 * 24.0 * 0.95 / 48.0 }, KneeCase { -40.0, 0.95 * 20.0 },
                                         KneeCase { -20.0, 36.0 }, KneeCase { 0.0, 36.0 }));

TEST(Ducker, NeverReducesUnderAKeyBelowTheKnee)
{
    for (const float amount : { 0.25f, 1.0f })
        EXPECT_EQ(duckedGain(dbToGain(-73.0), amount), 1.0) << amount;
}

TEST(Ducker, AtAmountZeroStillDelaysAndRecoversToExactlyUnity)
{
    Ducker d;
    duckedGain(dbToGain(-6.0), 1.0f, 1.0, &d);
    // The earlier run must have left a reduction behind, so recovery has something to undo.
    ASSERT_GT(d.slowReduction, 1.0);
    const int n = 480;
    std::vector<double> key(static_cast<size_t>(n), 0.5), wet(static_cast<size_t>(n)), wetR(static_cast<size_t>(n));
    // 40 s at amount 0 under a still-loud key must end with maxReductionDb at 0 and the wet gain
    // exactly 1.0, not merely near it.
    for (int block = 0; block < 4000; ++block)
    {
        std::fill(wet.begin(), wet.end(), 1.0);
        std::fill(wetR.begin(), wetR.end(), 1.0);
        d.process(key.data(), key.data(), wet.data(), wetR.data(), n, 0.0f);
    }
    EXPECT_EQ(d.maxReductionDb, 0.0);
    EXPECT_EQ(wet.back(), 1.0);
}

TEST(Ducker, ReleasesOverHundredsOfMilliseconds)
{
    Ducker d;
    duckedGain(dbToGain(-10.0), 1.0f, 2.0, &d);
    const int n = 480; // 10 ms
    std::vector<double> silence(static_cast<size_t>(n), 0.0), wet(static_cast<size_t>(n)), wetR(static_cast<size_t>(n));
    std::vector<double> gains;
    for (int block = 0; block < 300; ++block)
    {
        std::fill(wet.begin(), wet.end(), 1.0);
        std::fill(wetR.begin(), wetR.end(), 1.0);
        d.process(silence.data(), silence.data(), wet.data(), wetR.data(), n, 1.0f);
        gains.push_back(wet.back());
    }
    // Release must be slow: gain is still under 0.1 after 100 ms of silent key and above 0.9 after
    // 3 s.
    EXPECT_LT(gains[10], 0.1) << "still ducked 100 ms after the key stopped";
    EXPECT_GT(gains[299], 0.9) << "recovered after 3 s";
    // Recovery must never dip back down on the way up.
    for (size_t i = 1; i < gains.size(); ++i)
        ASSERT_GE(gains[i], gains[i - 1]);
}

// Reset must zero the envelope, both reduction stages, the write position and the left delay line.
TEST(Ducker, ResetClearsEnvelopesAndLines)
{
    Ducker d;
    duckedGain(dbToGain(-10.0), 1.0f, 1.0, &d);
    d.reset();
    EXPECT_EQ(d.envelope, 0.0);
    EXPECT_EQ(d.fastReduction, 0.0);
    EXPECT_EQ(d.slowReduction, 0.0);
    EXPECT_EQ(d.writePos, 0);
    for (const double v : d.lineLeft)
        EXPECT_EQ(v, 0.0);
}
} // namespace
