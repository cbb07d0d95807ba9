// The whole processor sounds the same at 44.1 and 96 kHz as at 48 kHz: for
// the default settings and every factory preset, the same music-like input
// comes out with the same balance across the octave bands and the same decay
// once the input stops. All wet, so the chain is heard without the dry signal
// masking it.
//
// Chaotic settings (the octave-up layer recirculating through the reverb, the
// tape's random wow) do not render the same tail twice from different
// sample counts, so the bounds are those of a listener, not of a waveform:
// the octave bands within 3.5 dB wherever they hold something (within 35 dB
// of the loudest; the spread measured between rates reaches 3.1 dB over
// these 8.5 s), and the tail losing the same level over its first two
// seconds within 5 dB (measured: up to 4.3 dB). A stage that counts time in
// samples instead of seconds is off by far more: at 96 kHz its filters sit
// an octave away and its decays last half as long.
#include "support/Faithfulness.h"
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace velmora::test;

constexpr double kSeconds = 8.5; // notes until 6 s, then the tail alone
constexpr double kTailFrom = 6.0;
constexpr double kBandToleranceDb = 3.5;
constexpr double kBandFloorDb = 35.0;
constexpr double kDecayToleranceDb = 5.0;
// A tail that has lost this much is gone; what is left is its floor.
constexpr double kGoneDb = 60.0;

struct Heard
{
    std::array<double, 9> bands; // per sample, so rates compare
    double tailLossDb;           // the level of 6.0..6.5 s over that of 8.0..8.5 s, up to kGoneDb
};

// The mean power of both channels over from..to seconds, in dB.
double levelDb(const Render& r, double rate, double from, double to)
{
    const auto a = static_cast<size_t>(from * rate), b = std::min(static_cast<size_t>(to * rate), r.left.size());
    double power = 0.0;
    for (size_t i = a; i < b; ++i)
    {
        const double left = r.left[i], right = r.right[i];
        power += left * left + right * right;
    }
    return 10.0 * std::log10(std::max(power / (2.0 * static_cast<double>(b - a)), 1e-30));
}

Heard listen(int preset, double rate)
{
    VelmoraProcessor p;
    if (preset >= 0)
        PresetManager::applyFactoryPreset(p, preset);
    setParameter(p, "mix", 1.0f);
    constexpr int kBlock = 512;
    prepare(p, rate, kBlock);

    Render out = musicLikeInput(rate, kSeconds);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + kBlock <= out.left.size(); start += kBlock)
    {
        float* channels[] = { out.left.data() + start, out.right.data() + start };
        juce::AudioBuffer<float> block(channels, 2, kBlock);
        p.processBlock(block, midi);
    }

    Heard heard {};
    // octaveBandLevels sums the energy of frames of 4096 samples, so twice
    // the rate gives twice the frames for the same sound: take it per sample.
    const double perSample = 10.0 * std::log10(static_cast<double>(out.left.size()));
    const auto left = octaveBandLevels(out.left, rate), right = octaveBandLevels(out.right, rate);
    for (size_t b = 0; b < heard.bands.size(); ++b)
        heard.bands[b] =
            10.0 * std::log10(0.5 * (std::pow(10.0, left[b] / 10.0) + std::pow(10.0, right[b] / 10.0))) - perSample;
    heard.tailLossDb = std::min(levelDb(out, rate, kTailFrom, kTailFrom + 0.5) - levelDb(out, rate, 8.0, 8.5), kGoneDb);
    return heard;
}

struct RateCase
{
    int preset; // -1: the defaults
    double rate;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << (c.preset < 0 ? std::string("the defaults") : "factory preset " + std::to_string(c.preset)) << " at "
        << c.rate << " Hz";
}

class ChainAtEveryRate : public testing::TestWithParam<RateCase>
{
protected:
    static const Heard& at48k(int preset)
    {
        static std::map<int, Heard> heard;
        auto it = heard.find(preset);
        if (it == heard.end())
            it = heard.emplace(preset, listen(preset, 48000.0)).first;
        return it->second;
    }
};

TEST_P(ChainAtEveryRate, SoundsAsAt48kHz)
{
    const auto c = GetParam();
    const auto& expected = at48k(c.preset);
    const auto got = listen(c.preset, c.rate);

    const double loudest = *std::max_element(expected.bands.begin(), expected.bands.end());
    double worst = 0.0;
    for (size_t b = 0; b < got.bands.size(); ++b)
    {
        if (expected.bands[b] < loudest - kBandFloorDb)
            continue;
        worst = std::max(worst, std::abs(got.bands[b] - expected.bands[b]));
        EXPECT_NEAR(got.bands[b], expected.bands[b], kBandToleranceDb)
            << "octave band " << 62.5 * std::pow(2.0, b) << " Hz";
    }
    EXPECT_NEAR(got.tailLossDb, expected.tailLossDb, kDecayToleranceDb) << "the tail's loss over two seconds";
    std::printf("preset %d at %g Hz: octave bands within %.2f dB of 48 kHz; tail loses %.1f dB (%.1f dB at 48 kHz)\n",
                c.preset, c.rate, worst, got.tailLossDb, expected.tailLossDb);
}

INSTANTIATE_TEST_SUITE_P(DefaultAndEveryPreset, ChainAtEveryRate,
                         testing::ValuesIn(
                             []
                             {
                                 std::vector<RateCase> cases;
                                 for (int preset = -1; preset < PresetManager::numFactoryPresets; ++preset)
                                     for (const double rate : { 44100.0, 96000.0 })
                                         cases.push_back({ preset, rate });
                                 return cases;
                             }()),
                         [](const auto& testInfo)
                         {
                             const auto& c = testInfo.param;
                             return (c.preset < 0 ? std::string("default") : "preset" + std::to_string(c.preset)) +
                                    "_" + std::to_string(static_cast<int>(c.rate)) + "Hz";
                         });

} // namespace
