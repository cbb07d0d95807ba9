// The fast paths against the reference arithmetic.
//
// Every configuration below is rendered twice through the processor: once
// with the engine's reference arithmetic (plain libm, the original transforms)
// and once as a host runs it. The reference render must be bit for bit the
// one recorded in tests/golden/faithful-renders.txt, so the reference really
// is the arithmetic the sound was voiced with and every exact optimisation
// (skipped work, flags, kept order of operations) stays exact. The reference
// calls the C library's maths, whose last bits differ between versions of the
// library and between the code paths it picks for the processor (with or
// without FMA): the recorded renders are compared only where the library and
// path are those that recorded them (the golden file says which); elsewhere
// the test says so, and the bound and the repeatability below still hold,
// as they do not depend on the library. The fast render must be repeatable
// run to run and may differ from the reference only by the error of its
// approximate arithmetic: below -70 dB of the signal's RMS and below -90 dBFS
// at its peak.
//
// Some configurations are chaotic: the octave-up layer recirculating through
// the reverb, peaks picked afresh every frame, turn the smallest difference
// into a different (equally good) tail, so that a -120 dB change of the
// input (every sample scaled by 1 + 2^-20) already changes the render by more
// than that bound. Where the reference itself does so, the fast render must
// sound the same instead: its octave bands' levels over the render within
// 3 dB of the reference's. Twenty seconds of a chaotic tail leave that much
// spread: the perturbed references of these configurations reach 1.9 dB.
//
// To record new reference renders (only when the sound is meant to change),
// run this binary alone with VELMORA_REGENERATE_GOLDEN=1, e.g.
//   VELMORA_REGENERATE_GOLDEN=1 build/tests/velmora_faithful_tests
// and review the diff of the golden file.
#include "support/Faithfulness.h"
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
#include <gnu/libc-version.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace velmora::test;

constexpr double kSeconds = 20.0;
constexpr double kChaoticBandToleranceDb = 3.0;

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

// `perturbed` scales the input by 1 + 2^-20.
Render render(const Case& c, bool reference, bool perturbed = false)
{
    VelmoraProcessor p;
    c.setup(p);
    p.engine.referenceArithmetic = reference;
    prepare(p, c.rate, c.block);

    Render out = musicLikeInput(c.rate, kSeconds);
    if (perturbed)
        for (auto* channel : { &out.left, &out.right })
            for (auto& x : *channel)
                x *= 1.0f + 0x1p-20f;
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

// The C library and the code path its maths takes on this processor: the
// reference renders are bit for bit the same wherever this is.
std::string arithmeticPlatform()
{
    std::string platform = std::string("glibc-") + gnu_get_libc_version(); // one word: a field of the golden file
#if defined(__x86_64__)
    platform += __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2") ? "-x86_64-fma" : "-x86_64";
#elif defined(__aarch64__)
    platform += "-aarch64";
#endif
    return platform;
}

constexpr const char* kPlatformKey = "#platform";

std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> golden;
    juce::StringArray lines;
    goldenFile().readLines(lines);
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens(line, " ", "");
        if (fields.size() == 2 && (!line.startsWith("#") || fields[0] == kPlatformKey))
            golden[fields[0].toStdString()] = fields[1].toStdString();
    }
    return golden;
}

void writeGolden(const std::string& name, const std::string& value)
{
    auto golden = readGolden();
    golden[name] = value;
    golden[kPlatformKey] = arithmeticPlatform();
    std::ostringstream text;
    text << "# Fingerprints of the reference renders (see tests/faithful/FaithfulArithmeticTest.cpp),\n"
         << "# recorded with the C library and code path on the next line.\n";
    text << kPlatformKey << ' ' << golden[kPlatformKey] << '\n';
    golden.erase(kPlatformKey);
    for (const auto& [key, fingerprintText] : golden)
        text << key << ' ' << fingerprintText << '\n';
    goldenFile().replaceWithText(text.str());
}

std::string describe(const Difference& d)
{
    if (d.relativeDb < -599.0)
        return "bit-identical";
    return juce::String(d.relativeDb, 1).toStdString() + " dB RMS, " + juce::String(d.peakDbfs, 1).toStdString() +
           " dBFS peak";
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
    const auto platform = golden.find(kPlatformKey);
    if (platform != golden.end() && platform->second == arithmeticPlatform())
        EXPECT_EQ(recorded, it->second) << c.name << ": the reference arithmetic no longer renders what was recorded";
    else
        std::cout << "[ faithful ] " << c.name << ": reference recorded with "
                  << (platform == golden.end() ? std::string("an unnamed platform") : platform->second) << ", this is "
                  << arithmeticPlatform() << ": its fingerprint is not compared\n";

    const Render fast = render(c, false);
    // Repeatability of the fast paths, on the configurations that run them all.
    if (c.name.rfind("everything", 0) == 0)
    {
        EXPECT_EQ(fingerprint(fast), fingerprint(render(c, false))) << c.name << ": not repeatable";
    }

    const auto d = difference(fast, reference);
    std::cout << "[ faithful ] " << c.name << ": " << describe(d);
    if (d.relativeDb < kRelativeBoundDb && d.peakDbfs < kPeakBoundDbfs)
    {
        std::cout << '\n';
        return;
    }

    const Render perturbed = render(c, true, true);
    const auto chaos = difference(perturbed, reference);
    std::cout << " (a -120 dB change of the input moves the reference by " << describe(chaos) << ")";
    ASSERT_FALSE(chaos.relativeDb < kRelativeBoundDb && chaos.peakDbfs < kPeakBoundDbfs)
        << c.name << ": not chaotic, so the fast render must stay within the bound: " << describe(d);

    // Bands more than 40 dB below the loudest hold too little to measure.
    const auto worstBand = [&c, &reference](const Render& other)
    {
        double worst = 0.0;
        for (auto [o, r] : { std::pair { &other.left, &reference.left }, std::pair { &other.right, &reference.right } })
        {
            const auto levels = octaveBandLevels(*o, c.rate);
            const auto referenceLevels = octaveBandLevels(*r, c.rate);
            const double loudest = *std::max_element(referenceLevels.begin(), referenceLevels.end());
            for (size_t b = 0; b < levels.size(); ++b)
                if (referenceLevels[b] > loudest - 40.0)
                    worst = std::max(worst, std::abs(levels[b] - referenceLevels[b]));
        }
        return worst;
    };
    const double worst = worstBand(fast);
    const double chaosWorst = worstBand(perturbed);
    std::cout << "; octave bands within " << juce::String(worst, 2) << " dB (the perturbed reference's "
              << juce::String(chaosWorst, 2) << " dB)\n";
    EXPECT_LT(worst, kChaoticBandToleranceDb) << c.name << ": the fast render does not sound like the reference";
}

INSTANTIATE_TEST_SUITE_P(Configurations, FaithfulArithmetic, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& param)
                         {
                             auto name = param.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
