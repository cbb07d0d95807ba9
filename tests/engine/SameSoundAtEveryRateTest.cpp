// The engine sounds the same at every sample rate and from its first sample:
// the reverb's decay and echo pattern last as long in seconds at every rate,
// and a sound at the very start of a bounce is treated as one played later.
#include "support/EngineHarness.h"
#include "support/FrequencyAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
using velmora::test::EngineHarness;
using velmora::test::Stereo;

// The reverb alone: no dry signal, no character, no modulation; the output
// units without diffusion, so the first echo is a clean pulse.
ParameterSnapshot reverbOnly(float dimension)
{
    ParameterSnapshot p;
    p.mix = 1.0f;
    p.drive = 0.0f;
    p.dream = 0.0f;
    p.mod_depth = 0.0f;
    p.diffusion = 0.0f;
    p.dimension = dimension;
    return p;
}

struct ImpulseResponse
{
    double decaySeconds;   // twice the time from -5 dB to -35 dB of the backward-integrated energy
    double firstArrivalMs; // the first sample above -80 dB of the response's peak
};

ImpulseResponse measure(double rate, float dimension)
{
    EngineHarness h(rate, 512, reverbOnly(dimension));
    const auto at = static_cast<size_t>(0.1 * rate);
    const auto out = h.run(velmora::test::impulse(static_cast<size_t>(4.1 * rate), at, 0.5f));

    std::vector<double> energy(out.size() - at);
    for (size_t i = 0; i < energy.size(); ++i)
    {
        const double l = out.left[at + i], r = out.right[at + i];
        energy[i] = l * l + r * r;
    }
    std::vector<double> backward(energy.size() + 1, 0.0);
    for (size_t i = energy.size(); i-- > 0;)
        backward[i] = backward[i + 1] + energy[i];
    const auto crossing = [&](double db)
    {
        const double level = backward[0] * std::pow(10.0, db / 10.0);
        size_t i = 0;
        while (i < energy.size() && backward[i] > level)
            ++i;
        return static_cast<double>(i) / rate;
    };

    const double peak = std::max(velmora::test::peak(out.left, at), velmora::test::peak(out.right, at));
    size_t first = at;
    while (first < out.size() &&
           std::max(std::abs(double(out.left[first])), std::abs(double(out.right[first]))) < peak * 1e-4)
        ++first;
    return { 2.0 * (crossing(-35.0) - crossing(-5.0)), 1000.0 * static_cast<double>(first - at) / rate };
}

struct RateCase
{
    double rate;
    float dimension;
};

class ReverbAtEveryRate : public testing::TestWithParam<RateCase>
{
protected:
    // The 48 kHz figures, measured once per size.
    static const ImpulseResponse& reference(float dimension)
    {
        static std::map<float, ImpulseResponse> measured;
        auto it = measured.find(dimension);
        if (it == measured.end())
            it = measured.emplace(dimension, measure(48000.0, dimension)).first;
        return it->second;
    }
};

TEST_P(ReverbAtEveryRate, DecaysAndEchoesAsAt48kHz)
{
    const auto c = GetParam();
    const auto& expected = reference(c.dimension);
    const auto got = measure(c.rate, c.dimension);
    EXPECT_NEAR(got.decaySeconds / expected.decaySeconds, 1.0, 0.05)
        << got.decaySeconds << " s against " << expected.decaySeconds << " s at 48 kHz";
    EXPECT_NEAR(got.firstArrivalMs / expected.firstArrivalMs, 1.0, 0.01)
        << got.firstArrivalMs << " ms against " << expected.firstArrivalMs << " ms at 48 kHz";
}

INSTANTIATE_TEST_SUITE_P(RatesAndSizes, ReverbAtEveryRate,
                         testing::ValuesIn(
                             []
                             {
                                 std::vector<RateCase> cases;
                                 for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
                                     for (const float dimension : { 0.5f, 2.0f, 5.0f })
                                         cases.push_back({ rate, dimension });
                                 // The ends of the range, where the modulated reads'
                                 // shift and the long taps' reach meet their limits.
                                 for (const double rate : { 8000.0, 384000.0 })
                                     for (const float dimension : { 0.5f, 5.0f })
                                         cases.push_back({ rate, dimension });
                                 return cases;
                             }()),
                         [](const auto& testInfo)
                         {
                             return std::to_string(static_cast<int>(testInfo.param.rate)) + "Hz_dimension" +
                                    std::to_string(static_cast<int>(testInfo.param.dimension * 10.0f));
                         });

// ---- from the first sample ---------------------------------------------------

Stereo burstAt(double rate, double seconds, double length)
{
    const auto start = static_cast<size_t>(seconds * rate);
    auto s = Stereo::silence(start + static_cast<size_t>(3.0 * rate));
    const auto tone = velmora::test::sine(static_cast<size_t>(length * rate), 1000.0, rate, 0.25f);
    std::copy(tone.left.begin(), tone.left.end(), s.left.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy(tone.right.begin(), tone.right.end(), s.right.begin() + static_cast<std::ptrdiff_t>(start));
    return s;
}

// The tail over 0.25..2.5 s after a 0.2 s 1 kHz burst at t = 0 against the
// same burst 3 s later: the same pitch and level.
void expectSameTail(double rate, const ParameterSnapshot& p)
{
    const auto tailOf = [&](double onset)
    {
        EngineHarness h(rate, 512, p);
        const auto out = h.run(burstAt(rate, onset, 0.2));
        const auto from = static_cast<size_t>((onset + 0.25) * rate);
        const auto to = static_cast<size_t>((onset + 2.5) * rate);
        return std::make_pair(velmora::test::peakFrequency(out.left, from, rate),
                              20.0 * std::log10(velmora::test::rms(out.left, from, to)));
    };
    const auto [startFrequency, startLevel] = tailOf(0.0);
    const auto [laterFrequency, laterLevel] = tailOf(3.0);
    EXPECT_NEAR(startFrequency / laterFrequency, 1.0, 0.01) << startFrequency << " Hz against " << laterFrequency;
    EXPECT_NEAR(laterFrequency, 1000.0, 10.0);
    EXPECT_NEAR(startLevel, laterLevel, 1.0);
}

class FirstSound : public testing::TestWithParam<double>
{
};

// A tone at the very start of a render used to come out of the tail flat: the
// size glided up from its start value and Doppler-shifted everything in the
// loop. Now the tail of a burst at t = 0 is that of the same burst 3 s later,
// for the reverb alone and with the default modulation and character.
TEST_P(FirstSound, HasTheTailOfTheSameSoundPlayedLater)
{
    const double rate = GetParam();
    for (const bool reverbAlone : { true, false })
    {
        SCOPED_TRACE(reverbAlone ? "reverb alone" : "defaults");
        ParameterSnapshot p;
        p.mix = 1.0f;
        if (reverbAlone)
        {
            p.dream = 0.0f;
            p.drive = 0.0f;
            p.mod_depth = 0.0f;
        }
        expectSameTail(rate, p);
    }
}

// With the output at silence, not even the first block of a bounce passes.
TEST_P(FirstSound, IsSilentWhenTheOutputIsOff)
{
    const double rate = GetParam();
    ParameterSnapshot p;
    p.output_gain = 0.0f;
    p.mix = 0.0f;
    EngineHarness h(rate, 4096, p);
    const auto out = h.run(velmora::test::noise(4096, 0.25f));
    EXPECT_EQ(velmora::test::peak(out.left), 0.0);
    EXPECT_EQ(velmora::test::peak(out.right), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, FirstSound, testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& testInfo) { return std::to_string(static_cast<int>(testInfo.param)) + "Hz"; });

// ---- at every block size --------------------------------------------------------

// The octave-up layer goes back into the reverb one chunk (512 samples at
// 48 kHz) later, whatever the host's block size, so that loop's period and how
// fast the shimmer climbs do not follow the host: longer host blocks sound
// exactly as blocks of 512 do, and blocks that split chunks unevenly alike.
TEST(EveryBlockSize, ClimbsTheShimmerAtTheSamePace)
{
    ParameterSnapshot p;
    p.mix = 1.0f;
    p.ascend = 1.0f;
    p.shimmer = 0.9f;
    constexpr double rate = 48000.0;
    auto input = velmora::test::noise(static_cast<size_t>(3.0 * rate), 0.3f);
    for (size_t i = static_cast<size_t>(0.3 * rate); i < input.size(); ++i)
        input.left[i] = input.right[i] = 0.0f;

    const auto render = [&](int block) { return EngineHarness(rate, block, p).run(input); };
    const auto reference = render(512);
    for (const int block : { 1024, 4096 })
    {
        const auto out = render(block);
        EXPECT_EQ(out.left, reference.left) << block;
        EXPECT_EQ(out.right, reference.right) << block;
    }
    for (const int block : { 64, 100, 1000, 3000 })
    {
        const auto out = render(block);
        for (double from = 0.5; from < 3.0; from += 0.5)
        {
            const auto a = static_cast<size_t>(from * rate), b = static_cast<size_t>((from + 0.5) * rate);
            EXPECT_NEAR(20.0 *
                            std::log10(velmora::test::rms(out.left, a, b) / velmora::test::rms(reference.left, a, b)),
                        0.0, 1.0)
                << "blocks of " << block << " from " << from << " s";
        }
    }
}

TEST(EveryBlockSize, ChunksLastAbout10msAtEveryRate)
{
    const struct
    {
        double rate;
        int chunk;
    } cases[] = { { 22050.0, 256 }, { 44100.0, 512 }, { 48000.0, 512 }, { 96000.0, 1024 }, { 192000.0, 2048 } };
    for (const auto& c : cases)
        EXPECT_EQ(VelmoraEngine::chunkSizeForRate(c.rate), c.chunk) << c.rate;
}

} // namespace
