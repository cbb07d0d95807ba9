// The fast paths against the reference arithmetic.
//
// Every configuration below is rendered twice through the processor: once
// with the engine's reference arithmetic (plain libm, the original transforms)
// and once as a host runs it. The reference render must be bit for bit the
// one recorded in tests/golden/faithful-renders.txt, so the reference really
// is the arithmetic the sound was voiced with and every exact optimisation
// (skipped work, flags, kept order of operations) stays exact. The fast render
// must be repeatable run to run and may differ from the reference only by
// the error of its vectorised maths: below -70 dB of the signal's RMS and
// below -90 dBFS at its peak.
//
// To record new reference renders (only when the sound is meant to change),
// run this binary alone with VELMORA_REGENERATE_GOLDEN=1, e.g.
//   VELMORA_REGENERATE_GOLDEN=1 build/tests/velmora_faithful_tests
// and review the diff of the golden file.
#include "support/ProcessorHelpers.h"
#include "support/TestData.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace velmora::test;

constexpr double kSeconds = 20.0;
constexpr double kRelativeBoundDb = -70.0;
constexpr double kPeakBoundDbfs = -90.0;

struct Render
{
    std::vector<float> left, right;
};

// Twenty seconds that exercise a reverb as music does: plucked notes with a
// few partials at irregular times and places, chords, a quiet noise bed, and
// two gaps long enough for the tail to ring out.
Render musicLikeInput(double rate)
{
    const auto frames = static_cast<size_t>(kSeconds * rate);
    Render in { std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f) };
    juce::Random random(20261213);
    const auto gap = [rate](size_t i)
    {
        const double t = static_cast<double>(i) / rate;
        return (t > 6.0 && t < 8.5) || t > 16.0;
    };
    for (double start = 0.0; start < kSeconds; start += 0.12 + 0.5 * random.nextDouble())
    {
        const double frequency = 110.0 * std::pow(2.0, std::floor(random.nextDouble() * 36.0) / 12.0);
        const double pan = random.nextDouble();
        const double level = 0.05 + 0.2 * random.nextDouble();
        const double decay = 0.15 + 0.6 * random.nextDouble();
        const auto first = static_cast<size_t>(start * rate);
        const auto length = static_cast<size_t>(3.0 * decay * rate);
        for (size_t i = first; i < std::min(frames, first + length); ++i)
        {
            if (gap(i))
                continue;
            const double t = static_cast<double>(i - first) / rate;
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * t;
            const double note = level * std::exp(-t / decay) *
                                (std::sin(phase) + 0.4 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase));
            in.left[i] += static_cast<float>(note * (1.0 - pan));
            in.right[i] += static_cast<float>(note * pan);
        }
    }
    for (size_t i = 0; i < frames; ++i)
        if (!gap(i))
        {
            in.left[i] += 0.003f * (random.nextFloat() * 2.0f - 1.0f);
            in.right[i] += 0.003f * (random.nextFloat() * 2.0f - 1.0f);
        }
    return in;
}

struct Case
{
    std::string name;
    double rate = 48000.0;
    int block = 512;
    std::function<void(VelmoraProcessor&)> setup;
};

void everythingOn(VelmoraProcessor& p)
{
    for (const auto& [id, value] : std::map<std::string, float> { { "mix", 1.0f },
                                                                  { "ascend", 1.0f },
                                                                  { "descend", 1.0f },
                                                                  { "shimmer", 1.0f },
                                                                  { "drive", 1.0f },
                                                                  { "dream", 1.0f },
                                                                  { "hiss", 1.0f },
                                                                  { "derez", 1.0f },
                                                                  { "ducking_amount", 1.0f },
                                                                  { "mod_depth", 1.0f } })
        setParameter(p, id, value);
    p.hissEnabled = true;
}

std::function<void(VelmoraProcessor&)> everythingOnWith(std::map<std::string, float> routing)
{
    return [routing](VelmoraProcessor& p)
    {
        everythingOn(p);
        for (const auto& [id, value] : routing)
            setParameter(p, id, value);
    };
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    const auto defaults = [](VelmoraProcessor&) {};
    cases.push_back({ "default", 48000.0, 512, defaults });
    cases.push_back({ "everything", 48000.0, 512, everythingOn });

    for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
        cases.push_back({ "preset" + std::to_string(i), 48000.0, 512,
                          [i](VelmoraProcessor& p)
                          {
                              PresetManager::applyFactoryPreset(p, i);
                              setParameter(p, "mix", 1.0f);
                          } });

    for (int shimmerPath : { 0, 1 })
        for (int position : { 0, 1, 2 })
            cases.push_back({ "route-shimmer" + std::to_string(shimmerPath) + "-position" + std::to_string(position),
                              48000.0, 512,
                              everythingOnWith({ { "shimmer_path", static_cast<float>(shimmerPath) },
                                                 { "char_pos", static_cast<float>(position) } }) });
    for (int order = 1; order < 6; ++order)
        cases.push_back({ "route-order" + std::to_string(order), 48000.0, 512,
                          everythingOnWith({ { "char_order", static_cast<float>(order) } }) });
    cases.push_back({ "route-filter-after", 48000.0, 512, everythingOnWith({ { "filter_path", 1.0f } }) });
    cases.push_back(
        { "route-dream-after-mix", 48000.0, 512, everythingOnWith({ { "dream_path", 1.0f }, { "char_pos", 2.0f } }) });

    for (double rate : { 44100.0, 96000.0 })
    {
        const auto r = std::to_string(static_cast<int>(rate));
        cases.push_back({ "default-" + r, rate, 512, defaults });
        cases.push_back({ "everything-" + r, rate, 512, everythingOn });
    }
    for (int block : { 1, 64, 4096 })
    {
        const auto b = std::to_string(block);
        cases.push_back({ "default-block" + b, 48000.0, block, defaults });
        cases.push_back({ "everything-block" + b, 48000.0, block, everythingOn });
    }
    return cases;
}

Render render(const Case& c, bool reference)
{
    VelmoraProcessor p;
    c.setup(p);
    p.engine.referenceArithmetic = reference;
    prepare(p, c.rate, c.block);

    Render out = musicLikeInput(c.rate);
    const auto frames = out.left.size();
    juce::MidiBuffer midi;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(c.block))
    {
        const auto n = static_cast<int>(std::min(static_cast<size_t>(c.block), frames - start));
        float* channels[] = { out.left.data() + start, out.right.data() + start };
        juce::AudioBuffer<float> block(channels, 2, n);
        p.processBlock(block, midi);
    }
    return out;
}

// FNV-1a over the samples' bit patterns, left then right.
std::uint64_t fingerprint(const Render& r)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const auto* channel : { &r.left, &r.right })
        for (float x : *channel)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &x, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                h ^= (bits >> (8 * byte)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

std::string hex(std::uint64_t h)
{
    std::ostringstream s;
    s << std::hex << h;
    return s.str();
}

juce::File goldenFile()
{
    return testData("golden/faithful-renders.txt");
}

std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> golden;
    juce::StringArray lines;
    goldenFile().readLines(lines);
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens(line, " ", "");
        if (fields.size() == 2 && !line.startsWith("#"))
            golden[fields[0].toStdString()] = fields[1].toStdString();
    }
    return golden;
}

void writeGolden(const std::string& name, const std::string& value)
{
    auto golden = readGolden();
    golden[name] = value;
    std::ostringstream text;
    text << "# Fingerprints of the reference renders (see tests/faithful/FaithfulArithmeticTest.cpp).\n";
    for (const auto& [key, fingerprintText] : golden)
        text << key << ' ' << fingerprintText << '\n';
    goldenFile().replaceWithText(text.str());
}

double toDb(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-30));
}

struct Difference
{
    double relativeDb = -600.0; // RMS of the difference against the reference's RMS
    double peakDbfs = -600.0;
};

Difference difference(const Render& a, const Render& b)
{
    double signal = 0.0, error = 0.0, peak = 0.0;
    size_t count = 0;
    for (auto [x, y] : { std::pair { &a.left, &b.left }, std::pair { &a.right, &b.right } })
        for (size_t i = 0; i < x->size(); ++i)
        {
            const double d = static_cast<double>((*x)[i]) - static_cast<double>((*y)[i]);
            signal += static_cast<double>((*y)[i]) * static_cast<double>((*y)[i]);
            error += d * d;
            peak = std::max(peak, std::abs(d));
            ++count;
        }
    if (error == 0.0)
        return {};
    return { toDb(std::sqrt(error / std::max(signal, 1e-300))), toDb(peak) };
}

class FaithfulArithmetic : public testing::TestWithParam<Case>
{
};

TEST_P(FaithfulArithmetic, ReferenceIsRecordedAndFastPathStaysWithinItsBound)
{
    const Case& c = GetParam();
    const Render reference = render(c, true);
    const auto recorded = hex(fingerprint(reference));

    if (std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr)
        writeGolden(c.name, recorded);
    const auto golden = readGolden();
    const auto it = golden.find(c.name);
    ASSERT_NE(it, golden.end()) << "no recorded reference for " << c.name;
    EXPECT_EQ(recorded, it->second) << c.name << ": the reference arithmetic no longer renders what was recorded";

    const Render fast = render(c, false);
    // Repeatability of the fast paths, on the configurations that run them all.
    if (c.name.rfind("everything", 0) == 0)
    {
        EXPECT_EQ(fingerprint(fast), fingerprint(render(c, false))) << c.name << ": not repeatable";
    }

    const auto d = difference(fast, reference);
    EXPECT_LT(d.relativeDb, kRelativeBoundDb) << c.name;
    EXPECT_LT(d.peakDbfs, kPeakBoundDbfs) << c.name;
    std::cout << "[ faithful ] " << c.name << ": "
              << (d.relativeDb < -599.0 ? std::string("bit-identical")
                                        : juce::String(d.relativeDb, 1).toStdString() + " dB RMS, " +
                                              juce::String(d.peakDbfs, 1).toStdString() + " dBFS peak")
              << '\n';
}

INSTANTIATE_TEST_SUITE_P(Configurations, FaithfulArithmetic, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& param)
                         {
                             auto name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
