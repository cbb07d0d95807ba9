#include "support/HostLog.h"
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace velmora::test;

const FactoryPreset& preset(int index)
{
    return PresetManager::getFactoryPresets()[static_cast<size_t>(index)];
}

TEST(HostPrograms, AreTheFactoryPresetsByName)
{
    VelmoraProcessor p;
    ASSERT_EQ(p.getNumPrograms(), PresetManager::numFactoryPresets);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ(p.getProgramName(i), juce::String::fromUTF8(preset(i).name)) << i;
    EXPECT_EQ(p.getProgramName(-1), "");
    EXPECT_EQ(p.getProgramName(PresetManager::numFactoryPresets), "");
    EXPECT_EQ(p.getCurrentProgram(), 0);
}

TEST(HostPrograms, ChoosingOneAppliesThePresetAsThePageDoes)
{
    VelmoraProcessor p;
    setParameter(p, "mix", 0.7f);
    HostLog host;
    p.addListener(&host);

    constexpr int kMarianaTrench = 5;
    p.setCurrentProgram(kMarianaTrench);

    EXPECT_NEAR(parameterValue(p, "expanse"), preset(kMarianaTrench).exp, 1e-4f);
    EXPECT_NEAR(parameterValue(p, "descend"), preset(kMarianaTrench).desc, 1e-4f);
    EXPECT_FLOAT_EQ(parameterValue(p, "mix"), 0.7f); // the balance stays the user's
    EXPECT_EQ(p.presetIndex, kMarianaTrench);
    EXPECT_EQ(p.hissEnabled, preset(kMarianaTrench).hiss);
    EXPECT_EQ(p.getCurrentProgram(), kMarianaTrench);
    EXPECT_GT(host.begins, 0);
    EXPECT_EQ(host.begins, host.ends);
    EXPECT_EQ(host.changesOutsideGestures, 0);
    EXPECT_EQ(host.programChanges, 1);
    p.removeListener(&host);
}

TEST(HostPrograms, ChoosingTheCurrentOneOrNoneChangesNothing)
{
    VelmoraProcessor p;
    p.setCurrentProgram(3);
    setParameter(p, "expanse", 12.0f);
    const auto before = allParameterValues(p);
    for (const int index : { 3, -1, PresetManager::numFactoryPresets })
    {
        p.setCurrentProgram(index);
        EXPECT_EQ(allParameterValues(p), before) << index;
        EXPECT_EQ(p.getCurrentProgram(), 3);
    }
}

// An LV2 host sets a program only when the user picks one of our presets
// from its menu (restoring the preset, from its own thread or ours): picking
// the current one again takes the user's edits back.
TEST(HostPrograms, InAnLv2HostPickingTheCurrentOneAgainUndoesTheEdits)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    VelmoraProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    constexpr int kDarkRoom = 3;
    p.setCurrentProgram(kDarkRoom);
    const auto asChosen = allParameterValues(p);

    setParameter(p, "expanse", 12.0f);
    p.setCurrentProgram(kDarkRoom);
    EXPECT_EQ(allParameterValues(p), asChosen) << "picked on the message thread";

    setParameter(p, "expanse", 12.0f);
    std::thread([&] { p.setCurrentProgram(kDarkRoom); }).join();
    p.timerCallback();
    EXPECT_EQ(allParameterValues(p), asChosen) << "picked on a host thread";

    // A fresh instance's program is the first preset: picking it resets.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    VelmoraProcessor fresh;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    setParameter(fresh, "expanse", 12.0f);
    fresh.setCurrentProgram(0);
    EXPECT_NEAR(parameterValue(fresh, "expanse"), preset(0).exp, 1e-4f);
}

// Hosts set programs around a state restore in several ways; the state
// restored is what the user saved, whatever the order.
struct RestoreCase
{
    const char* what;
    int programBefore; // chosen before the restore, -1 for none
    bool resendAfter;  // the restored program sent again after the restore
};

class ASavedState : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(ASavedState, WinsOverTheHostsProgramCalls)
{
    const auto c = GetParam();
    VelmoraProcessor saved;
    saved.setCurrentProgram(7);
    setParameter(saved, "expanse", 12.0f); // edited after choosing the preset
    const auto blob = saveState(saved);
    const auto expected = allParameterValues(saved);

    VelmoraProcessor restored;
    if (c.programBefore >= 0)
        restored.setCurrentProgram(c.programBefore);
    loadState(restored, blob);
    if (c.resendAfter)
        restored.setCurrentProgram(restored.getCurrentProgram());

    EXPECT_EQ(allParameterValues(restored), expected);
    EXPECT_EQ(restored.getCurrentProgram(), 7);
    EXPECT_EQ(restored.presetIndex, 7);
}

// A program a host thread asked for just before the restore is not applied
// after it.
TEST(ASavedState, WinsOverAProgramQueuedBeforeIt)
{
    VelmoraProcessor saved;
    saved.setCurrentProgram(7);
    setParameter(saved, "expanse", 12.0f);
    const auto blob = saveState(saved);

    VelmoraProcessor restored;
    std::thread([&] { restored.setCurrentProgram(3); }).join();
    loadState(restored, blob);
    restored.timerCallback();
    EXPECT_EQ(allParameterValues(restored), allParameterValues(saved));
    EXPECT_EQ(restored.getCurrentProgram(), 7);
}

INSTANTIATE_TEST_SUITE_P(HostPatterns, ASavedState,
                         testing::Values(RestoreCase { "program_0_at_instantiation", 0, false },
                                         RestoreCase { "another_program_first", 12, false },
                                         RestoreCase { "program_resent_after", -1, true },
                                         RestoreCase { "both", 0, true }),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// A program sent from another thread (a host's parameter queue) is applied
// on the message thread, by the processor's timer.
TEST(HostPrograms, OneChosenOffTheMessageThreadWaitsForTheTimer)
{
    VelmoraProcessor p;
    std::thread([&] { p.setCurrentProgram(9); }).join();
    EXPECT_EQ(p.presetIndex, 0);
    p.timerCallback();
    EXPECT_EQ(p.presetIndex, 9);
    EXPECT_NEAR(parameterValue(p, "expanse"), preset(9).exp, 1e-4f);

    // The latest choice counts, wherever it was made: back to the current
    // program from a host thread, after another there...
    std::thread(
        [&]
        {
            p.setCurrentProgram(4);
            p.setCurrentProgram(9);
        })
        .join();
    p.timerCallback();
    EXPECT_EQ(p.presetIndex, 9);
    // ...and one made on the message thread outdates a queued one.
    std::thread([&] { p.setCurrentProgram(4); }).join();
    p.setCurrentProgram(11);
    p.timerCallback();
    EXPECT_EQ(p.presetIndex, 11);
}

} // namespace
