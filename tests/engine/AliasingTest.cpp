// High quality: what the character stages add above half the rate is
// filtered away instead of folding back into the band. Each stage alone, as
// the engine drives it, on -6 dBFS tones from 10 to 20 kHz at 44.1 and
// 48 kHz; an alias is a harmonic of the tone folded back below 20 kHz, read
// in dB of the tone as it leaves the stage (dBc).
#include "support/ToneSpectrum.h"

#include "character/DerezStage.h"
#include "character/DreamEffect.h"
#include "character/DriveEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
using namespace velmora::test;

constexpr double kLevel = 0.5; // -6 dBFS
constexpr int kBlock = 512;
constexpr std::size_t kSettle = 16384;

// Runs a stage over a tone in blocks and returns the last kSize samples of
// the left channel.
using Stage = std::function<void(double* left, double* right, int n)>;

std::vector<double> throughStage(const Stage& stage, double frequency, double rate)
{
    std::vector<double> left(kSettle + ToneSpectrum::kSize);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = kLevel * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
    std::vector<double> right = left;
    for (size_t start = 0; start < left.size(); start += kBlock)
        stage(left.data() + start, right.data() + start,
              static_cast<int>(std::min<size_t>(kBlock, left.size() - start)));
    return { left.begin() + static_cast<std::ptrdiff_t>(kSettle), left.end() };
}

struct Setting
{
    double rate;
    double amount;
    double saturation = 1.0; // the dream stage's
};

void PrintTo(const Setting& s, std::ostream* os)
{
    *os << s.rate << " Hz, amount " << s.amount << ", saturation " << s.saturation;
}

std::function<Stage()> drive(const Setting& s, bool highQuality)
{
    return [=]
    {
        auto d = std::make_shared<DriveEffect>();
        d->highQuality = highQuality;
        d->prepare(s.rate);
        return [d, s](double* l, double* r, int n)
        {
            d->setCoefficients(s.amount);
            d->startAmount = d->endAmount = s.amount;
            d->process(l, r, n);
        };
    };
}

std::function<Stage()> dream(const Setting& s, bool highQuality)
{
    return [=]
    {
        auto d = std::make_shared<DreamEffect>();
        d->highQuality = highQuality;
        d->prepare(s.rate, kBlock);
        return [d, s](double* l, double* r, int n)
        {
            d->startAmount = d->endAmount = s.amount;
            d->saturationStart = d->saturationEnd = s.saturation;
            d->hissStart = d->hissEnd = 0.0; // hiss is noise, not aliasing
            d->process(l, r, n);
        };
    };
}

// The strongest alias over the tones from 10 to 20 kHz, in dBc.
double worstAlias(const std::function<Stage()>& make, double rate)
{
    double worst = -400.0;
    for (double tone = 10000.0; tone <= 20000.0; tone += 1000.0)
    {
        const std::size_t bin = ToneSpectrum::binFor(tone, rate);
        const auto out = throughStage(make(), ToneSpectrum::frequencyOf(bin, rate), rate);
        const auto reading = readAliases(ToneSpectrum::amplitudes(out.data()), bin, rate);
        worst = std::max(worst, reading.aliasDb - reading.toneDb);
    }
    return worst;
}

const double kRates[] = { 44100.0, 48000.0 };

std::vector<Setting> settings(std::initializer_list<double> amounts,
                              std::initializer_list<double> saturations = { 1.0 })
{
    std::vector<Setting> out;
    for (const double rate : kRates)
        for (const double amount : amounts)
            for (const double saturation : saturations)
                out.push_back({ rate, amount, saturation });
    return out;
}

class DriveAliasing : public testing::TestWithParam<Setting>
{
};

TEST_P(DriveAliasing, StaysUnder60dBcInHighQuality)
{
    EXPECT_LE(worstAlias(drive(GetParam(), true), GetParam().rate), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DriveAliasing, testing::ValuesIn(settings({ 0.0, 0.2, 0.5, 0.8, 1.0 })));

class DreamAliasing : public testing::TestWithParam<Setting>
{
};

TEST_P(DreamAliasing, StaysUnder60dBcInHighQuality)
{
    EXPECT_LE(worstAlias(dream(GetParam(), true), GetParam().rate), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DreamAliasing, testing::ValuesIn(settings({ 0.2, 0.5, 0.8, 1.0 }, { 0.3, 1.0 })));

// The measure sees aliasing where there is some: at the host rate both
// stages fold back far above -60 dBc at a middling amount.
TEST(Aliasing, IsPlainWithoutHighQuality)
{
    for (const double rate : kRates)
    {
        EXPECT_GT(worstAlias(drive({ rate, 0.5 }, false), rate), -40.0) << rate;
        EXPECT_GT(worstAlias(dream({ rate, 0.5 }, false), rate), -40.0) << rate;
    }
}

// ---- derez ------------------------------------------------------------------
//
// The derez means to alias: it samples at 16 and 9 kHz and quantises what it
// holds, so a tone comes out as lines at m f + k Fh for the hold rates Fh.
// What it does not mean is the host's grid in its holds: lines that also
// carry the host rate, m f + k Fh + j Fs, which a sampler at exactly Fh never
// makes. Those are read where they land (unless an intended line is within
// reach there), in dB of the tone going in: the tone itself barely survives
// the derez's own low-passes.
double worstGridLine(const velmora::DerezStage& prepared, float amount, double rate)
{
    constexpr double kHoldRates[] = { velmora::Derez::kHoldRateA, velmora::Derez::kHoldRateB };
    double worst = -400.0;
    for (double tone = 10037.0; tone <= 20000.0; tone += 1000.0)
    {
        auto derez = prepared;
        derez.reset();
        const auto out = throughStage(
            [&](double* l, double* r, int n) { derez.processStereo(l, r, n, amount, amount); }, tone, rate);
        const auto amplitude = ToneSpectrum::windowedAmplitudes(out.data());
        const double binHz = rate / ToneSpectrum::kSize;
        const auto intendedNear = [&](double f)
        {
            for (const double hold : kHoldRates)
                for (int m = -15; m <= 15; ++m)
                {
                    const double r = std::fmod(std::abs(m * tone - f), hold);
                    if (std::min(r, hold - r) < 6.0 * binHz)
                        return true;
                }
            return false;
        };
        for (const double hold : kHoldRates)
            for (int m = -3; m <= 3; ++m)
                for (int k = -4; k <= 4; ++k)
                    for (const int j : { -2, -1, 1, 2 })
                    {
                        double f = std::fmod(std::abs(m * tone + k * hold + j * rate), rate);
                        f = f > rate / 2.0 ? rate - f : f;
                        if (f < 20.0 || f > 20000.0 || intendedNear(f))
                            continue;
                        const auto bin = static_cast<std::size_t>(std::lround(f / binHz));
                        for (std::size_t b = bin - 2; b <= bin + 2; ++b)
                            worst = std::max(worst, toDb(amplitude[b]) - toDb(kLevel));
                    }
    }
    return worst;
}

class DerezAliasing : public testing::TestWithParam<Setting>
{
};

TEST_P(DerezAliasing, KeepsTheHostsGridOutOfItsHoldsInHighQuality)
{
    velmora::DerezStage derez;
    derez.highQuality = true;
    derez.prepare(GetParam().rate, kBlock);
    EXPECT_LE(worstGridLine(derez, static_cast<float>(GetParam().amount), GetParam().rate), -60.0);
}

INSTANTIATE_TEST_SUITE_P(Amounts, DerezAliasing, testing::ValuesIn(settings({ 0.25, 0.5, 0.75, 1.0 })));

TEST(DerezAliasing, ShowsTheHostsGridWithoutHighQuality)
{
    velmora::DerezStage derez;
    derez.prepare(44100.0, kBlock);
    EXPECT_GT(worstGridLine(derez, 0.5f, 44100.0), -40.0);
}

// ---- switching ------------------------------------------------------------------

// Switching high quality on or off while a tone plays crosses over: the
// oversampled path comes back a few samples later in phase, and a switch
// without the crossing would jump by that much.
TEST(HighQualitySwitch, NeverJumps)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        std::function<std::function<void(double*, double*, int, bool)>()> make;
    };
    const Case cases[] = {
        { "drive",
          [&]
          {
              auto d = std::make_shared<DriveEffect>();
              d->prepare(rate);
              return [d](double* l, double* r, int n, bool hq)
              {
                  d->highQuality = hq;
                  d->setCoefficients(0.5);
                  d->startAmount = d->endAmount = 0.5;
                  d->process(l, r, n);
              };
          } },
        { "dream",
          [&]
          {
              auto d = std::make_shared<DreamEffect>();
              d->prepare(rate, kBlock);
              return [d](double* l, double* r, int n, bool hq)
              {
                  d->highQuality = hq;
                  d->startAmount = d->endAmount = 0.6;
                  d->saturationStart = d->saturationEnd = 1.0;
                  d->process(l, r, n);
              };
          } },
        { "derez",
          [&]
          {
              auto d = std::make_shared<velmora::DerezStage>();
              d->prepare(rate, kBlock);
              return [d](double* l, double* r, int n, bool hq)
              {
                  d->highQuality = hq;
                  d->processStereo(l, r, n, 0.25f, 0.25f);
              };
          } },
    };
    for (const auto& c : cases)
    {
        // A low tone, so that any jump stands out of its smooth second difference.
        const int n = 48000;
        std::vector<double> left(n), right(n);
        for (int i = 0; i < n; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] =
                kLevel * std::sin(2.0 * std::numbers::pi * 150.0 * i / rate);
        auto stage = c.make();
        for (int start = 0; start < n; start += kBlock)
            stage(left.data() + start, right.data() + start, std::min(kBlock, n - start),
                  (start / 9600) % 2 == 1); // on and off every 200 ms
        const auto secondDifference = [&](int i)
        {
            const auto k = static_cast<size_t>(i);
            return std::abs(left[k] - 2.0 * left[k - 1] + left[k - 2]);
        };
        double steady = 0.0, around = 0.0;
        for (int i = 2400; i < n; ++i)
        {
            const bool nearSwitch = (i % 9600) < 960 && i >= 9600;
            (nearSwitch ? around : steady) = std::max(nearSwitch ? around : steady, secondDifference(i));
        }
        EXPECT_LT(around, 2.0 * steady) << c.name;
    }
}
} // namespace
