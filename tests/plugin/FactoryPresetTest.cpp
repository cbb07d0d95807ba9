/*
 * Checks the factory presets from the outside. Applying one sets the parameters its record holds,
 * keeps the mix, the gains and early_mod, sets the hiss flag and the preset index, and reports
 * each change to listeners inside a gesture. An index outside the table changes nothing. The index
 * survives a save and a load. Every record's values fit its parameters' ranges. Each preset, fed
 * loud noise, gives a finite output at a bounded level. The processor is built fresh in each test,
 * so no state carries from one test to the next.
 */
#include "support/HostLog.h"
#include "support/ProcessorHelpers.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace
{
using namespace velmora::test;

// The tolerance grows with the size of the value. It is 1e-5 for values up to 1, about 0.00081 for
// a gate of -81, and about 0.09 for an lpf_freq of 9072.
void expectValue(VelmoraProcessor& p, const std::string& id, float expected)
{
    EXPECT_NEAR(parameterValue(p, id), expected, 1e-5f * std::max(1.0f, std::abs(expected))) << id;
}

// One parameterised case: a factory index, the parameter values expected after applying it (by
// id), and the hiss flag it must leave.
struct PresetCase
{
    int index;
    std::map<std::string, float> expected;
    bool hissEnabled;
};

class ApplyingAPreset : public testing::TestWithParam<PresetCase>
{
};

TEST_P(ApplyingAPreset, SetsItsParametersAndLeavesTheBalanceAndGainsAlone)
{
    const auto& c = GetParam();
    VelmoraProcessor p;
    // Values no preset case expects, so that each one afterwards shows whether the preset wrote it
    // or left it alone.
    setParameter(p, "mix", 0.77f);
    setParameter(p, "input_gain", 0.5f);
    setParameter(p, "output_gain", 0.95f);
    setParameter(p, "early_mod", 0.3f);
    // Timbre is expected back at 0.5, not 0.9, so applying a preset rewrites it even though the
    // test name lists only the balance and gains.
    setParameter(p, "timbre", 0.9f);
    setParameter(p, "gate", -20.0f);
    // The flag starts opposite to what the preset should leave, so the check below passes only if
    // applying sets it.
    p.hissEnabled = !c.hissEnabled;

    ASSERT_TRUE(PresetManager::applyFactoryPreset(p, c.index));

    for (const auto& [id, value] : c.expected)
        expectValue(p, id, value);
    expectValue(p, "mix", 0.77f);
    expectValue(p, "input_gain", 0.5f);
    expectValue(p, "output_gain", 0.95f);
    expectValue(p, "early_mod", 0.3f);
    expectValue(p, "timbre", 0.5f);
    EXPECT_EQ(p.hissEnabled, c.hissEnabled);
    EXPECT_EQ(p.presetIndex, c.index);
}

// The last argument names each instance "Preset" plus its index, for example Preset13.
INSTANTIATE_TEST_SUITE_P(Presets, ApplyingAPreset,
                         testing::Values(PresetCase { 0,
                                                      { { "gate", -81.0f },
                                                        { "shimmer_path", 1.0f },
                                                        { "char_pos", 0.0f },
                                                        { "dimension", 2.0f },
                                                        { "expanse", 3.99f },
                                                        { "damping", 0.903f },
                                                        { "saturation", 1.0f } },
                                                      false },
                                         PresetCase { 5,
                                                      { { "expanse", 30.74f },
                                                        { "shimmer_path", 1.0f },
                                                        { "char_pos", 1.0f },
                                                        { "descend", 1.0f },
                                                        { "wow_rate", 0.029f },
                                                        { "tilt_eq", -2.24f } },
                                                      false },
                                         PresetCase { 13,
                                                      { { "gate", -65.6f },
                                                        { "filter_path", 1.0f },
                                                        { "dream_path", 1.0f },
                                                        { "shimmer_path", 1.0f },
                                                        { "char_pos", 2.0f },
                                                        { "char_order", 4.0f },
                                                        { "hiss", 0.8f },
                                                        { "dimension", 0.58f } },
                                                      true },
                                         PresetCase { 10,
                                                      { { "shimmer_path", 0.0f },
                                                        { "char_pos", 2.0f },
                                                        { "char_order", 5.0f },
                                                        { "saturation", 0.5f },
                                                        { "lpf_freq", 9072.0f } },
                                                      false }),
                         [](const auto& testInfo) { return "Preset" + std::to_string(testInfo.param.index); });

// The log counts begin, end and change notifications. Preset 15 must produce 27 begin/end pairs,
// at least one change, and no change outside a begin/end pair.
TEST(ApplyingAPreset, MakesEachChangeAGestureTheHostHears)
{
    VelmoraProcessor p;
    HostLog log;
    p.addListener(&log);
    ASSERT_TRUE(PresetManager::applyFactoryPreset(p, 15));
    p.removeListener(&log);

    EXPECT_EQ(log.begins, 27);
    EXPECT_EQ(log.ends, 27);
    EXPECT_GT(log.changes, 0);
    EXPECT_EQ(log.changesOutsideGestures, 0);
}

class AnIndexOutsideTheTable : public testing::TestWithParam<int>
{
};

TEST_P(AnIndexOutsideTheTable, ChangesNothingAndTellsTheHostNothing)
{
    VelmoraProcessor p;
    setParameter(p, "dimension", 4.0f);
    // Non-default preset index and hiss flag, so a rejected index that still touched them would
    // show.
    p.presetIndex = 3;
    p.hissEnabled = true;
    const auto before = allParameterValues(p);

    HostLog log;
    p.addListener(&log);
    EXPECT_FALSE(PresetManager::applyFactoryPreset(p, GetParam()));
    p.removeListener(&log);

    EXPECT_EQ(allParameterValues(p), before);
    EXPECT_EQ(p.presetIndex, 3);
    EXPECT_TRUE(p.hissEnabled);
    EXPECT_EQ(log.changes + log.begins + log.ends, 0);
}

// The extreme ints make sure the bounds check holds at both ends of int.
INSTANTIATE_TEST_SUITE_P(Indices, AnIndexOutsideTheTable, testing::Values(-1, 23, 24, INT_MIN, INT_MAX));

TEST(ApplyingAPreset, ItsIndexIsSavedWithTheState)
{
    VelmoraProcessor p;
    ASSERT_TRUE(PresetManager::applyFactoryPreset(p, 7));
    setParameter(p, "drive", 0.9f); // editing afterwards keeps the index
    const auto blob = saveState(p);

    // Drops the blob's first 8 bytes and its last byte and reads the rest as text, in which the
    // preset index must appear as an attribute.
    const std::string text(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 9);
    EXPECT_NE(text.find("presetIndex=\"7\""), std::string::npos);

    VelmoraProcessor restored;
    loadState(restored, blob);
    EXPECT_EQ(restored.presetIndex, 7);
    // Hiss comes back on after a load, because applying preset 7 left it on and the state carries
    // it.
    EXPECT_TRUE(restored.hissEnabled);
}

// The table is data typed in by hand: every value must be one its parameter
// can hold (the gate's "fully open" -100 is brought to the range's end when
// applied), and the names must tell the presets apart.
TEST(FactoryPresetTable, EveryRecordFitsItsParameters)
{
    // Pairs a parameter id with a pointer to the matching float in FactoryPreset, so one loop can
    // check every field against its spec's range.
    struct Field
    {
        const char* id;
        float FactoryPreset::*member;
    };
    const Field fields[] = {
        { "mix", &FactoryPreset::mix },         { "dimension", &FactoryPreset::dim },
        { "expanse", &FactoryPreset::exp },     { "timbre", &FactoryPreset::timb },
        { "ascend", &FactoryPreset::asc },      { "descend", &FactoryPreset::desc },
        { "drive", &FactoryPreset::drive },     { "dream", &FactoryPreset::dream },
        { "shimmer", &FactoryPreset::shim },    { "mod_depth", &FactoryPreset::modD },
        { "mod_rate", &FactoryPreset::modR },   { "diffusion", &FactoryPreset::diff },
        { "damping", &FactoryPreset::damp },    { "hpf_freq", &FactoryPreset::hpf },
        { "lpf_freq", &FactoryPreset::lpf },    { "ducking_amount", &FactoryPreset::duck },
        { "tilt_eq", &FactoryPreset::tilt },    { "hiss", &FactoryPreset::hissP },
        { "saturation", &FactoryPreset::satP }, { "wow_rate", &FactoryPreset::wowR },
        { "wow_rnd", &FactoryPreset::wowN },    { "derez", &FactoryPreset::derez },
    };

    std::set<std::string> names;
    // Index 0 has no folder and every other index belongs to one of two folders. -1 and
    // numFactoryPresets, one past the end, give an empty folder.
    const PresetManager manager;
    for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
    {
        const auto& preset = PresetManager::getFactoryPresets()[static_cast<size_t>(i)];
        SCOPED_TRACE(preset.name);
        EXPECT_TRUE(names.insert(preset.name).second) << "duplicate name";
        EXPECT_FALSE(std::string(preset.name).empty());

        for (const auto& f : fields)
        {
            const auto* spec = velmora::params::findSpec(f.id);
            // A missing spec fails the test but moves on, so the remaining fields are still
            // checked.
            if (spec == nullptr)
            {
                ADD_FAILURE() << "no parameter " << f.id;
                continue;
            }
            const float value = preset.*f.member;
            EXPECT_GE(value, spec->min) << f.id;
            EXPECT_LE(value, spec->max) << f.id;
        }
        // The gate is checked only for being at or below zero, because -100 is outside its range
        // and is clamped when applied.
        EXPECT_LE(preset.gate, 0.0f);
        // charOrder and order must both lie in 0..5.
        EXPECT_GE(preset.charOrder, 0);
        EXPECT_LE(preset.charOrder, 5);
        EXPECT_GE(static_cast<int>(preset.order), 0);
        EXPECT_LE(static_cast<int>(preset.order), 5);

        const auto folder = manager.getPresetFolder(i);
        EXPECT_TRUE(i == 0 ? folder.isEmpty() : (folder == "Spaces" || folder == "Tape & Lo-Fi")) << folder;
    }
    EXPECT_TRUE(manager.getPresetFolder(-1).isEmpty());
    EXPECT_TRUE(manager.getPresetFolder(PresetManager::numFactoryPresets).isEmpty());
}

TEST(SignalOrderRouting, AnUnknownOrderPutsTheShimmerOnTopAndTheCharacterLast)
{
    // 9 is outside the known orders, so routingFor takes its fallback: no shimmer path and
    // character position 2.
    const auto routing = velmora::presets::routingFor(static_cast<SignalOrder>(9));
    EXPECT_FALSE(routing.shimmerPath);
    EXPECT_EQ(routing.charPos, 2);
}

// Every preset, on loud noise, must give a finite output that the output
// stage keeps near full scale.
class EveryPreset : public testing::TestWithParam<int>
{
};

TEST_P(EveryPreset, GivesAFiniteOutputAtASaneLevelOnNoise)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    VelmoraProcessor p;
    ASSERT_TRUE(PresetManager::applyFactoryPreset(p, GetParam()));
    // Applying leaves the mix alone, so this gives every preset the same wet/dry balance. Set
    // before prepare, it is in place for the first block.
    setParameter(p, "mix", 0.6f);
    // Run before prepare so that the first processed block already uses the preset's routing word.
    p.timerCallback(); // the routing word follows the preset's routing
    prepare(p, rate, block);

    juce::MidiBuffer midi;
    float peak = 0.0f;
    double energy = 0.0;
    long long samples = 0;
    // rate / block is integer division: 48000 / 512 gives 93 blocks of 512 samples on 2 channels,
    // so 95232 samples in all.
    for (int b = 0; b < static_cast<int>(rate) / block; ++b)
    {
        // The last argument changes from block to block.
        auto buffer = noiseBlock(2, block, 0.5f, b + 100);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float x = buffer.getSample(c, i);
                ASSERT_TRUE(std::isfinite(x)) << "block " << b;
                peak = std::max(peak, std::abs(x));
                energy += static_cast<double>(x) * static_cast<double>(x);
                ++samples;
            }
    }
    // The RMS is taken over every sample of both channels. Below 1e-3 counts as silenced. A peak
    // of 2.0 or more counts as out of bounds.
    const double rms = std::sqrt(energy / static_cast<double>(samples));
    EXPECT_LT(peak, 2.0f);
    EXPECT_GT(rms, 1e-3) << "the preset silenced the signal";
}

// Range is half-open, so it covers indices 0 to numFactoryPresets - 1.
INSTANTIATE_TEST_SUITE_P(Presets, EveryPreset, testing::Range(0, PresetManager::numFactoryPresets),
                         [](const auto& testInfo)
                         {
                             std::string name =
                                 PresetManager::getFactoryPresets()[static_cast<size_t>(testInfo.param)].name;
                             // Characters that are not letters or digits are removed because test
                             // names may not contain them, so for example "Tape & Lo-Fi" would
                             // become "TapeLoFi".
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

} // namespace
