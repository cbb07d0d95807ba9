// The octave layers of a steady sine are steady sines an octave away: no
// flutter at the hop rate, no tone beside the target, next to nothing else.
#include "pitch/SpectralPitchShifter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct LayerCase
{
    double frequency;
    double rate;
};

std::vector<double> layerOf(const LayerCase& c, bool up)
{
    SpectralPitchShifter shifter;
    shifter.prepare(c.rate);
    shifter.gainUp = up ? 1.0f : 0.0f;
    shifter.gainDown = up ? 0.0f : 1.0f;
    std::vector<double> out(static_cast<size_t>(4.5 * c.rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = shifter.processSample(0.5 * std::sin(2.0 * kPi * c.frequency * static_cast<double>(i) / c.rate));
    return out;
}

// Peak-to-peak of the layer's envelope over 1..4 s, in dB: the layer is
// demodulated at its target and low-passed by three moving averages, each a
// whole number of periods of the double-frequency term long (about 6 ms).
double envelopeRippleDb(const std::vector<double>& y, double target, double rate)
{
    const double doublePeriod = rate / (2.0 * target);
    const auto length = static_cast<size_t>(std::lround(doublePeriod * std::ceil(0.006 * rate / doublePeriod)));
    std::vector<std::complex<double>> z(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        z[i] = y[i] * std::polar(1.0, -2.0 * kPi * target * static_cast<double>(i) / rate);
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<std::complex<double>> averaged(z.size());
        std::complex<double> sum {};
        for (size_t i = 0; i < z.size(); ++i)
        {
            sum += z[i];
            if (i >= length)
                sum -= z[i - length];
            averaged[i] = sum / static_cast<double>(length);
        }
        z = averaged;
    }
    double lo = 1e9, hi = 0.0;
    for (auto i = static_cast<size_t>(1.0 * rate); i < static_cast<size_t>(4.0 * rate); ++i)
    {
        lo = std::min(lo, std::abs(z[i]));
        hi = std::max(hi, std::abs(z[i]));
    }
    return 20.0 * std::log10(hi / lo);
}

// The power spectrum of 1..4 s of the layer through a Blackman-Harris window.
struct Spectrum
{
    std::vector<double> power;
    double binWidth;

    double near(double frequency, int bins = 3) const
    {
        const auto centre = static_cast<long>(std::lround(frequency / binWidth));
        double p = 0.0;
        for (long k = std::max(0L, centre - bins); k <= centre + bins && k < static_cast<long>(power.size()); ++k)
            p += power[static_cast<size_t>(k)];
        return p;
    }
};

Spectrum spectrumOf(const std::vector<double>& y, double rate)
{
    constexpr int kOrder = 17;
    constexpr size_t kSize = size_t { 1 } << kOrder;
    const auto from = static_cast<size_t>(1.0 * rate);
    std::vector<float> a(2 * kSize, 0.0f);
    for (size_t i = 0; i < kSize && from + i < y.size(); ++i)
    {
        const double t = 2.0 * kPi * static_cast<double>(i) / kSize;
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = static_cast<float>(y[from + i] * w);
    }
    juce::dsp::FFT fft(kOrder);
    fft.performFrequencyOnlyForwardTransform(a.data(), true);
    Spectrum s { std::vector<double>(kSize / 2 + 1), rate / kSize };
    for (size_t k = 0; k < s.power.size(); ++k)
        s.power[k] = static_cast<double>(a[k]) * static_cast<double>(a[k]);
    return s;
}

class OctaveLayerPurity : public testing::TestWithParam<LayerCase>
{
};

TEST_P(OctaveLayerPurity, IsASteadySineAnOctaveAway)
{
    const auto c = GetParam();
    struct Layer
    {
        const char* name;
        bool up;
        double target;
        double outOfOctaveLimitDb;
    };
    for (const Layer layer :
         { Layer { "up", true, 2.0 * c.frequency, -35.0 }, Layer { "down", false, 0.5 * c.frequency, -45.0 } })
    {
        SCOPED_TRACE(layer.name);
        const auto y = layerOf(c, layer.up);

        EXPECT_LT(envelopeRippleDb(y, layer.target, c.rate), 0.5);

        const auto s = spectrumOf(y, c.rate);
        const double total = std::accumulate(s.power.begin(), s.power.end(), 0.0);
        const double atTarget = s.near(layer.target, 40);
        // A quarter-frame hop left the up layer fluttering at that hop's rate
        // (sidebands at +-46.9 Hz at 48 kHz) and the down layer with a tone
        // half that far above the target; an eighth-frame hop with bins moved
        // one by one flutters at its own hop rate. None of these may show.
        SpectralPitchShifter shifter;
        shifter.prepare(c.rate);
        const double hopRate = c.rate / shifter.hopSize;
        std::vector<double> artefacts;
        for (const double offset : { hopRate, hopRate / 2.0, hopRate / 4.0 })
        {
            artefacts.push_back(-offset);
            artefacts.push_back(offset);
        }
        for (const double offset : artefacts)
        {
            const double dbc = 10.0 * std::log10(s.near(layer.target + offset) / atTarget);
            EXPECT_LT(dbc, -60.0) << "component at " << offset << " Hz from the target";
        }
        const double outside = 10.0 * std::log10((total - atTarget) / total);
        EXPECT_LT(outside, layer.outOfOctaveLimitDb) << "energy away from the target";
    }
}

INSTANTIATE_TEST_SUITE_P(Sines, OctaveLayerPurity,
                         testing::Values(LayerCase { 300.0, 48000.0 }, LayerCase { 440.0, 48000.0 },
                                         LayerCase { 1000.0, 48000.0 }, LayerCase { 2500.0, 48000.0 },
                                         LayerCase { 440.0, 44100.0 }, LayerCase { 440.0, 96000.0 }),
                         [](const auto& testInfo)
                         {
                             return std::to_string(static_cast<int>(testInfo.param.frequency)) + "Hz_at_" +
                                    std::to_string(static_cast<int>(testInfo.param.rate));
                         });

// A chord: each partial's region moves by its own amount, and the layer holds
// the chord an octave away and next to nothing else.
TEST(OctaveLayerPurity, MovesEachNoteOfAChordByItsOwnOctave)
{
    constexpr double rate = 48000.0;
    const double notes[] = { 220.0, 277.18, 329.63 };
    for (const bool up : { true, false })
    {
        SCOPED_TRACE(up ? "up" : "down");
        SpectralPitchShifter shifter;
        shifter.prepare(rate);
        shifter.gainUp = up ? 1.0f : 0.0f;
        shifter.gainDown = up ? 0.0f : 1.0f;
        std::vector<double> y(static_cast<size_t>(4.5 * rate));
        for (size_t i = 0; i < y.size(); ++i)
        {
            double x = 0.0;
            for (const double f : notes)
                x += 0.2 * std::sin(2.0 * kPi * f * static_cast<double>(i) / rate);
            y[i] = shifter.processSample(x);
        }
        const auto s = spectrumOf(y, rate);
        const double total = std::accumulate(s.power.begin(), s.power.end(), 0.0);
        double atNotes = 0.0;
        for (const double f : notes)
        {
            const double target = up ? 2.0 * f : 0.5 * f;
            atNotes += s.near(target, 40);
        }
        const double away = 10.0 * std::log10((total - atNotes) / total);
        EXPECT_LT(away, -40.0);
    }
}

} // namespace
