#include "support/EngineHarness.h"

#include "filters/FilterTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Magnitude response of a biquad at a frequency.
double magnitude(const FilterTone::Biquad& c, double frequency, double rate = kRate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

struct PathCase
{
    double highPassHz, lowPassHz;
    bool highPassIn, lowPassIn;
};

class FilterPath : public testing::TestWithParam<PathCase>
{
};

// Where the readouts say "BYPASS" (the high-pass at 30 Hz, the low-pass from
// 19950 Hz), the filter is out of the path and the signal passes exactly as
// it came; one step inside, it filters.
TEST_P(FilterPath, IsOutExactlyWhereTheReadoutSaysBypass)
{
    const auto c = GetParam();
    FilterTone f;
    f.prepare(kRate, c.highPassHz, c.lowPassHz);
    f.setCutoffs(c.highPassHz, c.lowPassHz);
    const auto noise = velmora::test::noise(4096, 0.5f);
    std::vector<double> left(noise.left.begin(), noise.left.end()), right(noise.right.begin(), noise.right.end());
    f.process(left.data(), right.data(), 4096);
    bool untouched = true;
    for (size_t i = 0; i < left.size(); ++i)
        untouched = untouched && left[i] == static_cast<double>(noise.left[i]) &&
                    right[i] == static_cast<double>(noise.right[i]);
    EXPECT_EQ(untouched, !c.highPassIn && !c.lowPassIn);
    EXPECT_EQ(FilterTone::highPassInPath(c.highPassHz), c.highPassIn);
    EXPECT_EQ(FilterTone::lowPassInPath(c.lowPassHz), c.lowPassIn);
}

INSTANTIATE_TEST_SUITE_P(Settings, FilterPath,
                         testing::Values(PathCase { 30.0, 20000.0, false, false },
                                         PathCase { 30.5, 19950.0, false, false },
                                         PathCase { 31.0, 20000.0, true, false },
                                         PathCase { 30.0, 19949.0, false, true },
                                         PathCase { 20.0, 19999.0, false, false }));

struct SwitchCase
{
    double frequency;   // of the test tone, where the filter changes it most
    double inHz, outHz; // the setting inside the path and the one at BYPASS
    bool highPass;
};

class FilterPathSwitch : public testing::TestWithParam<SwitchCase>
{
};

// Taking a filter out of the path, or putting it back, crosses over from the
// filtered signal to the plain one (or back) in 10 ms, never in a jump, and
// once over, the signal is exactly the plain one.
TEST_P(FilterPathSwitch, CrossesOverWithoutAJump)
{
    const auto c = GetParam();
    const int n = 9600, block = 480, half = n / 2;
    const double otherHp = 30.0, otherLp = 20000.0;
    const auto render = [&](double before, double after)
    {
        FilterTone f;
        f.prepare(kRate, c.highPass ? before : otherHp, c.highPass ? otherLp : before);
        std::vector<double> left(n), right(n);
        for (int i = 0; i < n; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                0.5 * std::sin(2.0 * kPi * c.frequency * i / kRate);
        for (int start = 0; start < n; start += block)
        {
            const double setting = start < half ? before : after;
            f.setCutoffs(c.highPass ? c.inHz : otherHp, c.highPass ? otherLp : c.inHz);
            f.setPaths(c.highPass ? setting : otherHp, c.highPass ? otherLp : setting);
            f.process(left.data() + start, right.data() + start, block);
        }
        return left;
    };
    const auto filtered = render(c.inHz, c.inHz);
    const auto plain = render(c.outHz, c.outHz);

    for (const bool goingOut : { true, false })
    {
        const auto y = goingOut ? render(c.inHz, c.outHz) : render(c.outHz, c.inHz);
        // How much of the filtered signal is heard, read wherever the two
        // signals are far enough apart to tell; it may move by no more than a
        // 10 ms crossing does per sample.
        const double fastestStep = 1.0 / (0.01 * kRate);
        double share = goingOut ? 1.0 : 0.0;
        size_t last = 0;
        int moving = 0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            const double apart = filtered[i] - plain[i];
            if (std::abs(apart) < 0.05)
                continue;
            const double now = (y[i] - plain[i]) / apart;
            ASSERT_GE(now, -1e-9) << i;
            ASSERT_LE(now, 1.0 + 1e-9) << i;
            ASSERT_LE(std::abs(now - share), 1.01 * fastestStep * static_cast<double>(i - last) + 1e-9)
                << (goingOut ? "out" : "in") << ": a jump at " << i;
            moving += std::abs(now - share) > 1e-12 ? 1 : 0;
            share = now;
            last = i;
        }
        EXPECT_GT(moving, 100) << "the crossing should take many samples";
        EXPECT_EQ(share, goingOut ? 0.0 : 1.0);
        if (!goingOut)
            continue;
        for (int i = half + block; i < n; ++i)
            ASSERT_EQ(y[static_cast<size_t>(i)], plain[static_cast<size_t>(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterPathSwitch,
                         testing::Values(SwitchCase { 25.0, 31.0, 30.0, true },
                                         SwitchCase { 19000.0, 19949.0, 20000.0, false }));

struct CornerCase
{
    double frequency;
    double rate;
};

class ButterworthCorners : public testing::TestWithParam<CornerCase>
{
};

TEST_P(ButterworthCorners, AreThreeDecibelsDownAndTwelvePerOctaveBeyond)
{
    const auto [f, rate] = GetParam();
    const auto hp = FilterTone::Biquad::highPass(f, rate);
    const auto lp = FilterTone::Biquad::lowPass(f, rate);
    EXPECT_NEAR(magnitude(hp, f, rate), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(magnitude(lp, f, rate), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(magnitude(hp, rate / 2.0 * 0.999, rate), 1.0, 1e-2);
    EXPECT_NEAR(magnitude(lp, 1.0, rate), 1.0, 1e-6);
    EXPECT_NEAR(20.0 * std::log10(magnitude(hp, f / 8.0, rate)), -36.0, 0.5);
    EXPECT_LT(20.0 * std::log10(magnitude(lp, f * 8.0, rate)), -35.5);
}

INSTANTIATE_TEST_SUITE_P(Corners, ButterworthCorners,
                         testing::Values(CornerCase { 80.0, 48000.0 }, CornerCase { 1000.0, 44100.0 },
                                         CornerCase { 500.0, 96000.0 }));

TEST(FilterTone, StaysStableWhenTheCornerIsAboveNyquist)
{
    FilterTone f;
    f.prepare(22050.0, 31.0, 19000.0);
    f.setCutoffs(31.0, 19000.0);
    std::vector<double> left(44100), right(44100);
    left[0] = right[0] = 1.0;
    f.process(left.data(), right.data(), static_cast<int>(left.size()));
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_LT(std::abs(left[i]), 2.0) << i;
    EXPECT_LT(std::abs(left.back()), 1e-9) << "the impulse response does not die away";
}

TEST(FilterTilt, ZeroIsAnExactIdentity)
{
    FilterTone f;
    f.prepare(kRate);
    f.setCutoffs(20.0, 20000.0);
    f.setTilt(0.0);
    const auto noise = velmora::test::noise(4096, 0.5f);
    std::vector<double> left(noise.left.begin(), noise.left.end()), right(noise.right.begin(), noise.right.end());
    f.process(left.data(), right.data(), 4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], static_cast<double>(noise.left[i]));
        ASSERT_EQ(right[i], static_cast<double>(noise.right[i]));
    }
}

struct TiltCase
{
    double db;
    double lowGain, highGain;
};

class FilterTiltGains : public testing::TestWithParam<TiltCase>
{
};

TEST_P(FilterTiltGains, SplitTheTiltBetweenLowsAndHighs)
{
    const auto [db, lowGain, highGain] = GetParam();
    FilterTone f;
    f.prepare(kRate);
    f.setCutoffs(20.0, 20000.0);
    f.setTilt(db);
    EXPECT_NEAR(f.tiltLowGain, lowGain, 1e-3);
    EXPECT_NEAR(f.tiltHighGain, highGain, 1e-3);

    // DC settles at the low gain; Nyquist moves towards the high gain (the
    // one-pole split leaves a little of the low band up there).
    std::vector<double> dc(48000, 1.0), nyquist(48000);
    for (size_t i = 0; i < nyquist.size(); ++i)
        nyquist[i] = (i % 2 == 0) ? 1.0 : -1.0;
    f.process(dc.data(), nyquist.data(), 48000);
    EXPECT_NEAR(dc.back(), lowGain, 1e-3);
    const double top = std::abs(nyquist.back());
    EXPECT_EQ(top > 1.0, highGain > 1.0);
    EXPECT_NEAR(top, highGain, 0.2 * highGain);
}

INSTANTIATE_TEST_SUITE_P(Gains, FilterTiltGains,
                         testing::Values(TiltCase { 12.0, 0.501, 1.995 }, TiltCase { -12.0, 1.995, 0.501 },
                                         TiltCase { 6.0, 0.708, 1.413 }, TiltCase { 30.0, 0.501, 1.995 }));

TEST(FilterTone, PrepareAndResetClearEveryHistory)
{
    for (const bool viaPrepare : { false, true })
    {
        FilterTone f;
        f.prepare(kRate, 100.0, 1000.0);
        f.setCutoffs(100.0, 1000.0);
        f.setTilt(6.0);
        std::vector<double> left(256, 0.5), right(256, -0.5);
        f.process(left.data(), right.data(), 256);
        ASSERT_NE(f.lowPassLeft.y1, 0.0);
        ASSERT_NE(f.tiltStateLeft, 0.0);

        if (viaPrepare)
            f.prepare(kRate, 100.0, 1000.0);
        else
            f.reset();
        std::vector<double> silenceLeft(64, 0.0), silenceRight(64, 0.0);
        f.process(silenceLeft.data(), silenceRight.data(), 64);
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(silenceLeft[i], 0.0) << "stale output after " << (viaPrepare ? "prepare" : "reset");
    }
}

TEST(FilterTone, AZeroRateFallsBackToAUsableOne)
{
    FilterTone f;
    f.prepare(0.0);
    f.setCutoffs(80.0, 4000.0);
    f.setTilt(3.0);
    std::vector<double> left(64, 0.5), right(64, -0.5);
    f.process(left.data(), right.data(), 64);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
}

TEST(FilterTone, AnEmptyBlockChangesNothing)
{
    FilterTone f;
    f.prepare(kRate);
    f.setCutoffs(100.0, 1000.0);
    f.setTilt(6.0);
    double l = 1.0, r = 1.0;
    f.process(&l, &r, 0);
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(f.tiltStateLeft, 0.0);
    EXPECT_EQ(f.highPassLeft.x1, 0.0);
}

// The filters shape the wet path only; the dry part of the mix never passes them.
TEST(FilterTone, NeverTouchesTheDryPart)
{
    const auto input = velmora::test::noise(24000, 0.2f);
    for (const bool after : { false, true })
    {
        ParameterSnapshot plain;
        plain.mix = 0.0f;
        plain.filter_path = after;
        ParameterSnapshot shaped = plain;
        shaped.hpf_freq = 900.0f;
        shaped.lpf_freq = 600.0f;
        shaped.tilt_eq = 12.0f;
        const auto a = velmora::test::EngineHarness(kRate, 512, plain).run(input);
        const auto b = velmora::test::EngineHarness(kRate, 512, shaped).run(input);
        for (size_t i = 2400; i < input.size(); ++i) // once the mix control has left its start value
            ASSERT_NEAR(a.left[i], b.left[i], 1e-7) << "filter after effects: " << after << ", sample " << i;
    }
}
} // namespace
