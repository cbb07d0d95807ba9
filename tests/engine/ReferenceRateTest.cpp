// Constants voiced per sample at 48 kHz keep their times in seconds at every
// rate, and come back exactly at 48 kHz.
#include "common/ReferenceRate.h"
#include "character/MasterWow.h"
#include "character/TapeTransport.h"
#include "support/FrequencyAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace rr = velmora::reference_rate;

TEST(ReferenceRate, MovesPerSampleConstantsWithoutChangingTheirTimes)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE(rate);
        // At 48 kHz this factor is exactly 1, as the next test asserts; every other rate gives a
        // different factor that decay and approach are moved by.
        const double r = rr::samplesPerSample(rate);
        // Over one second the moved constant does what the original does over
        // 48000 samples.
        const double samples = rate;
        for (const double a : { 0.999, 0.9997, 0.9999, 1.0 - 0.00002 })
            EXPECT_NEAR(std::pow(rr::decay(a, r), samples) / std::pow(a, rr::kRate), 1.0, 1e-9);
        for (const double k : { 0.0002, 0.0005, 0.001, 0.002, 0.005 })
            EXPECT_NEAR(std::pow(1.0 - rr::approach(k, r), samples) / std::pow(1.0 - k, rr::kRate), 1.0, 1e-9);
    }
}

TEST(ReferenceRate, LeavesEveryConstantAsItIsAt48kHz)
{
    const double r = rr::samplesPerSample(48000.0);
    // An exact equality, so the EXPECT_EQ checks below demand that nothing is moved or rounded at
    // the reference rate.
    ASSERT_EQ(r, 1.0);
    for (const double a : { 0.999, 0.9997, 0.9999, 1.0 - 0.00002 })
        EXPECT_EQ(rr::decay(a, r), a);
    for (const double k : { 0.0002, 0.0005, 0.001, 0.002, 0.005 })
        EXPECT_EQ(rr::approach(k, r), k);
    EXPECT_EQ(rr::walkKick(0.0004, r), 0.0004);
    EXPECT_EQ(rr::whiteNoiseLevel(r), 1.0);
}

// The tape's random wander, sampled every millisecond over a minute: how far
// it strays, and how far it moves in 10 ms. Both are figures in seconds.
struct WanderFigures
{
    double spread, movement;
};

WanderFigures wanderAt(double rate)
{
    MasterWow wow;
    wow.prepare(rate);
    wow.depth = 0.5;
    wow.rate = 0.1;
    wow.randomAmount = 1.0;
    // Every rate used here is a whole number of kilohertz, so each block is exactly one
    // millisecond and 60000 blocks make one minute.
    const int perMs = static_cast<int>(rate / 1000.0);
    std::vector<double> left(static_cast<size_t>(perMs)), right(static_cast<size_t>(perMs));
    std::vector<double> track;
    for (int ms = 0; ms < 60000; ++ms)
    {
        wow.processStereo(left.data(), right.data(), perMs);
        // One reading per block samples the wander every millisecond, whatever the rate.
        track.push_back(wow.wanderLeft);
    }
    double sum = 0.0, squares = 0.0, moves = 0.0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        sum += track[i];
        squares += track[i] * track[i];
        // Pairs ten readings apart span 10 ms; starting at i = 10 gives n - 10 pairs, the divisor
        // used below.
        if (i >= 10)
            moves += (track[i] - track[i - 10]) * (track[i] - track[i - 10]);
    }
    const double n = static_cast<double>(track.size());
    // Spread is the population standard deviation, taken as the square root of mean square less
    // squared mean.
    return { std::sqrt(squares / n - (sum / n) * (sum / n)), std::sqrt(moves / (n - 10.0)) };
}

TEST(TapeWow, WandersAsFarAndAsFastAtEveryRate)
{
    const auto reference = wanderAt(48000.0);
    for (const double rate : { 24000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(rate);
        const auto got = wanderAt(rate);
        // The wander is random, so only a rough match is asked for: within 30 % for spread and 20
        // % for movement.
        EXPECT_NEAR(got.spread / reference.spread, 1.0, 0.3);
        EXPECT_NEAR(got.movement / reference.movement, 1.0, 0.2);
    }
}

// The hiss, measured as power per hertz between 1 and 4 kHz.
double hissDensityAt(double rate)
{
    TapeTransport tape;
    tape.prepare(rate, 4096);
    tape.noiseLevel = 0.03;
    tape.noiseGain = 1.0;
    std::vector<double> out(static_cast<size_t>(8 * velmora::test::kSpectrumSize));
    tape.process(out.data(), static_cast<int>(out.size()));

    const double binWidth = rate / velmora::test::kSpectrumSize;
    double density = 0.0;
    int frames = 0;
    // Starting one frame in leaves the first of the eight frames out, so seven frames are
    // averaged.
    for (size_t from = velmora::test::kSpectrumSize; from + velmora::test::kSpectrumSize <= out.size();
         from += velmora::test::kSpectrumSize)
    {
        const auto power = velmora::test::powerSpectrum(out, from);
        double band = 0.0;
        for (size_t k = 0; k < power.size(); ++k)
        {
            const double f = static_cast<double>(k) * binWidth;
            if (f >= 1000.0 && f <= 4000.0)
                band += power[k];
        }
        // The band's total is divided by its 3000 Hz width, giving power per hertz.
        density += band / 3000.0;
        ++frames;
    }
    return density / frames;
}

TEST(TapeHiss, HasTheSameLevelPerHertzAtEveryRate)
{
    const double reference = hissDensityAt(48000.0);
    for (const double rate : { 22050.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(rate);
        // A tolerance of 1 dB allows a density ratio of about 0.79 to 1.26 against 48 kHz.
        EXPECT_NEAR(10.0 * std::log10(hissDensityAt(rate) / reference), 0.0, 1.0);
    }
}

} // namespace
