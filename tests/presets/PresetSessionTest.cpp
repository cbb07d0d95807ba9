/*
 * Drives editing sessions on a processor through the session functions and checks what each one
 * leaves behind. differsFrom reports whether the current setting differs from a preset, and its
 * last argument says whether mix and the gains count. The A/B comparison is stored in the saved
 * state, and an older state or an older loader must still make sense of it. Drags recorded by
 * GestureRecorder, and actions wrapped in asStep, become undo steps, with a cap on how many are
 * kept. An LV2 preset blob passed to loadState is applied as a preset rather than as a whole
 * state.
 */
#include "support/ProcessorHelpers.h"

#include "PluginProcessor.h"
#include "presets/PresetManager.h"
#include "presets/user/Lv2UserPresets.h"
#include "session/EditSession.h"
#include "state/BlobWrapper.h"
#include "state/StateCodec.h"
#include "state/StateMigration.h"
#include "state/XmlReader.h"

#include <gtest/gtest.h>

namespace
{
using namespace velmora;
using namespace velmora::test;

// A drag on the page: its gestures around the value it ends on.
void drag(VelmoraProcessor& p, session::GestureRecorder& gestures, const char* id, float value)
{
    // The index is the spec's offset in kParameterSpecs, which is what GestureRecorder takes.
    const auto index = static_cast<std::size_t>(params::findSpec(id) - params::kParameterSpecs.data());
    gestures.begin(p, index);
    // A value on the way through, so the drag has more than one change but must still record only
    // its start and its end.
    setParameter(p, id, value * 0.5f); // moving through on the way
    setParameter(p, id, value);
    gestures.end(p, index);
}

// Defaults everywhere except mix, expanse and input_gain, with hiss on, so both the mix-and-gains
// switch and hiss can be observed.
presets::PresetData userPreset(float mix, float expanse)
{
    presets::PresetData preset;
    for (std::size_t i = 0; i < params::kNumParameters; ++i)
        preset.values[i] = params::kParameterSpecs[i].defaultValue;
    preset.values[0] = mix;
    preset.values[2] = expanse;
    preset.values[9] = 0.5f; // input_gain
    preset.hissEnabled = true;
    return preset;
}

TEST(ChangedMark, EveryFactoryPresetIsUnchangedRightAfterItLoads)
{
    // Each factory preset is applied to a fresh processor whose mix was moved first, so it shows
    // that moving mix does not count as a change.
    for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
    {
        VelmoraProcessor p;
        setParameter(p, "mix", 0.9f);
        PresetManager::applyFactoryPreset(p, i);
        EXPECT_FALSE(session::differsFrom(p, *PresetManager::factoryPresetData(i), false)) << i;
    }
}

TEST(ChangedMark, FollowsWhatThePresetSetsAndNothingElse)
{
    VelmoraProcessor p;
    PresetManager::applyFactoryPreset(p, 1);
    const auto preset = *PresetManager::factoryPresetData(1);

    setParameter(p, "mix", 0.8f);
    setParameter(p, "output_gain", 0.5f);
    // With false as the last argument, mix and the gains are left out of the comparison.
    EXPECT_FALSE(session::differsFrom(p, preset, false)) << "factory presets leave mix and the gains to the user";

    setParameter(p, "expanse", 7.0f);
    EXPECT_TRUE(session::differsFrom(p, preset, false));
    setParameter(p, "expanse", 6.01f);
    EXPECT_FALSE(session::differsFrom(p, preset, false)) << "back where the preset put it";

    // Moving lpf_freq by a single unit must count as a difference, so no tolerance may hide one
    // knob step.
    setParameter(p, "lpf_freq", 2001.0f);
    EXPECT_TRUE(session::differsFrom(p, preset, false)) << "one step of a knob is a change";
}

TEST(UserPresets, SetMixAndTheGainsOnlyWhenTheSwitchSaysSo)
{
    for (const bool setsThem : { false, true })
    {
        VelmoraProcessor p;
        p.presetsSetMixAndGains = setsThem;
        setParameter(p, "mix", 0.9f);
        setParameter(p, "input_gain", 0.3f);
        session::applyUserPreset(p, "Pads/Soft", userPreset(0.25f, 12.0f));

        // The preset's mix of 0.25 and input_gain of 0.5 are taken only when the switch is on;
        // otherwise the earlier values stay.
        EXPECT_FLOAT_EQ(parameterValue(p, "mix"), setsThem ? 0.25f : 0.9f);
        EXPECT_FLOAT_EQ(parameterValue(p, "input_gain"), setsThem ? 0.5f : 0.3f);
        EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 12.0f);
        EXPECT_TRUE(p.hissEnabled.load());
        EXPECT_EQ(p.getPresetRef().userPath, "Pads/Soft");
        EXPECT_FALSE(session::differsFrom(p, userPreset(0.25f, 12.0f), setsThem));
        setParameter(p, "mix", 0.4f);
        // Moving mix counts as a change only when mix and the gains are part of the comparison.
        EXPECT_EQ(session::differsFrom(p, userPreset(0.25f, 12.0f), setsThem), setsThem);
    }
}

TEST(Comparison, SwitchesBetweenTwoWholeSettingsAndCopiesOneToTheOther)
{
    VelmoraProcessor p;
    PresetManager::applyFactoryPreset(p, 5);
    setParameter(p, "mix", 0.3f);
    const auto a = allParameterValues(p);

    // The first switch creates B as a copy of A, so no parameter moves.
    session::switchComparison(p); // B starts as a copy of A
    EXPECT_EQ(allParameterValues(p), a);
    EXPECT_TRUE(p.getComparison().bActive);

    session::applyUserPreset(p, "Lead", userPreset(0.7f, 2.0f));
    setParameter(p, "mix", 0.6f);
    const auto b = allParameterValues(p);

    // Switching back restores all of A: factory index 5, no user path, and hiss off, even though
    // B's user preset turned hiss on.
    session::switchComparison(p);
    EXPECT_EQ(allParameterValues(p), a);
    EXPECT_EQ(p.presetIndex.load(), 5);
    EXPECT_TRUE(p.getPresetRef().userPath.empty());
    EXPECT_FALSE(p.hissEnabled.load());

    session::switchComparison(p);
    EXPECT_EQ(allParameterValues(p), b);
    EXPECT_EQ(p.getPresetRef().userPath, "Lead");

    // Copies the active setting (B) over A, so switching to A shows B's values and leaves A
    // active.
    session::copyToOther(p); // B to A
    session::switchComparison(p);
    EXPECT_FALSE(p.getComparison().bActive);
    EXPECT_EQ(allParameterValues(p), b);
}

TEST(Comparison, TravelsInTheStateAndAnOlderStateLoadsWithAAndBEqual)
{
    VelmoraProcessor p;
    setParameter(p, "expanse", 9.0f);
    session::switchComparison(p);
    setParameter(p, "expanse", 20.0f);
    session::applyUserPreset(p, "Sub/Mine", userPreset(0.2f, 21.0f));
    // Set after the preset was applied, so only the saved state can carry it into restored.
    p.presetsSetMixAndGains = true;
    const auto blob = saveState(p);

    VelmoraProcessor restored;
    loadState(restored, blob);
    EXPECT_TRUE(restored.getComparison().bActive);
    EXPECT_EQ(restored.getPresetRef().userPath, "Sub/Mine");
    EXPECT_TRUE(restored.presetsSetMixAndGains.load());
    // The restored processor resumes on B, holding the preset's expanse; A's 9 is reached only by
    // switching.
    EXPECT_FLOAT_EQ(parameterValue(restored, "expanse"), 21.0f);
    session::switchComparison(restored);
    EXPECT_FLOAT_EQ(parameterValue(restored, "expanse"), 9.0f);

    // A state without any of it (an older version's) has one setting: both.
    VelmoraProcessor fresh;
    setParameter(fresh, "expanse", 3.0f);
    const auto older = saveState(fresh);
    loadState(restored, older);
    EXPECT_FALSE(restored.getComparison().bActive);
    EXPECT_TRUE(restored.getPresetRef().userPath.empty());
    EXPECT_FALSE(restored.presetsSetMixAndGains.load());
    const auto before = allParameterValues(restored);
    session::switchComparison(restored);
    // With A and B equal, switching changes no parameter.
    EXPECT_EQ(allParameterValues(restored), before);
}

// What an older version does with a new state: its loader keeps a root
// attribute or a child element it does not know and sets parameters only
// from the PARAM children of the root, so it loads the setting in use.
TEST(Comparison, AnOlderLoaderReadsTheSettingInUseFromANewState)
{
    VelmoraProcessor p;
    setParameter(p, "expanse", 9.0f);
    session::switchComparison(p);
    setParameter(p, "expanse", 20.0f);
    const auto blob = saveState(p);

    // The blob is unwrapped to text, parsed and migrated, giving the root element as a loader
    // would see it.
    const auto migrated = state::migrateState(state::readXml(*state::unwrapText(blob.getData(), blob.getSize())));
    ASSERT_TRUE(migrated);
    int expanseChildren = 0;
    // Only the root's direct children are scanned, as an older loader would scan them. Exactly one
    // expanse PARAM must be there, holding the active B value of 20.
    for (const auto& child : migrated->root->children)
        if (const auto* id = child->findAttribute("id"); id != nullptr && *id == "expanse")
        {
            ++expanseChildren;
            EXPECT_EQ(state::readValue(*child->findAttribute("value")), 20.0);
        }
    EXPECT_EQ(expanseChildren, 1);
}

TEST(UndoHistory, UndoesAndRedoesEachDragAsOneStep)
{
    VelmoraProcessor p;
    session::GestureRecorder gestures;
    drag(p, gestures, "expanse", 10.0f);
    drag(p, gestures, "mix", 0.8f);
    // Each drag is one history entry, even though each drag set its parameter twice.
    EXPECT_EQ(p.history.size(), 2u);

    ASSERT_TRUE(session::undo(p));
    // mix returns to its value from before the drag, not to the mid-drag value.
    EXPECT_FLOAT_EQ(parameterValue(p, "mix"), 0.164f);
    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 10.0f);
    ASSERT_TRUE(session::undo(p));
    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 3.99f);
    // Undo returns false when no step is left.
    EXPECT_FALSE(session::undo(p));

    ASSERT_TRUE(session::redo(p));
    ASSERT_TRUE(session::redo(p));
    EXPECT_FLOAT_EQ(parameterValue(p, "mix"), 0.8f);
    EXPECT_FALSE(session::redo(p));

    session::undo(p);
    drag(p, gestures, "drive", 0.9f);
    // A drag after an undo drops the steps that were available to redo.
    EXPECT_FALSE(session::redo(p)) << "a new change ends what could be redone";
}

TEST(UndoHistory, PresetLoadsAndComparisonsAreStepsToo)
{
    VelmoraProcessor p;
    // asStep turns the enclosed action into a single undo step.
    session::asStep(p, [&] { PresetManager::applyFactoryPreset(p, 13); });
    session::asStep(p, [&] { session::applyUserPreset(p, "Mine", userPreset(0.2f, 21.0f)); });
    // switchComparison records its own step, so it is the first one undone.
    session::switchComparison(p);

    session::undo(p);
    EXPECT_FALSE(p.getComparison().bActive);
    EXPECT_EQ(p.getPresetRef().userPath, "Mine");
    session::undo(p);
    EXPECT_TRUE(p.getPresetRef().userPath.empty());
    EXPECT_EQ(p.presetIndex.load(), 13);
    // Undoing the user preset brings back factory preset 13's values along with its index.
    EXPECT_FLOAT_EQ(parameterValue(p, "gate"), -65.6f);
    session::undo(p);
    EXPECT_EQ(p.presetIndex.load(), 0);
    EXPECT_FLOAT_EQ(parameterValue(p, "gate"), -81.0f);
}

TEST(UndoHistory, LeavesWhatTheHostMovedSinceAlone)
{
    VelmoraProcessor p;
    session::GestureRecorder gestures;
    const auto expanse = static_cast<std::size_t>(params::findSpec("expanse") - params::kParameterSpecs.data());
    // Only expanse is being dragged. drive is moved during the gesture and dream is moved after
    // it, neither by a gesture.
    gestures.begin(p, expanse);
    setParameter(p, "expanse", 12.0f);
    setParameter(p, "drive", 0.9f); // host automation during the drag
    gestures.end(p, expanse);
    setParameter(p, "dream", 0.7f); // and after it

    session::undo(p);
    // Undo restores only the dragged parameter. The other two keep the values they were given.
    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 3.99f);
    EXPECT_FLOAT_EQ(parameterValue(p, "drive"), 0.9f);
    EXPECT_FLOAT_EQ(parameterValue(p, "dream"), 0.7f);
}

TEST(UndoHistory, KeepsTheLatestTwoHundredSteps)
{
    VelmoraProcessor p;
    session::GestureRecorder gestures;
    // 250 drags that set expanse to 0.1, 0.2 and so on up to 25.0.
    for (int i = 1; i <= 250; ++i)
        drag(p, gestures, "expanse", static_cast<float>(i) * 0.1f);
    int undone = 0;
    while (session::undo(p))
        ++undone;
    EXPECT_EQ(undone, 200);
    // Only 200 steps are kept. The oldest one kept is step 51, which began from step 50's end
    // value of 50 × 0.1 = 5.0.
    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 5.0f) << "back to where step 51 started";
}

TEST(UndoHistory, EndsWhenTheHostLoadsAState)
{
    VelmoraProcessor p;
    session::GestureRecorder gestures;
    const auto blob = saveState(p);
    drag(p, gestures, "expanse", 10.0f);
    // A state loaded by the host clears the history and brings expanse back to its value in the
    // blob.
    loadState(p, blob);
    EXPECT_FALSE(session::undo(p));
    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 3.99f);
}

// An LV2 host's preset menu hands the plug-in the preset as a blob: it sets
// the preset and leaves the rest of the state (the window, the switches,
// and mix and the gains unless user presets set them) alone.
TEST(Lv2Presets, LoadAsAPresetNotAsAWholeState)
{
    // A preset at folder "Pads" with name "Soft", whose data comes from userPreset.
    presets::Lv2Preset preset { { { "Pads" }, "Soft" }, userPreset(0.25f, 14.0f) };
    juce::MemoryBlock blob;
    presets::lv2PresetState(preset, blob);

    VelmoraProcessor p;
    p.editorWidth = 1234;
    p.advancedOpen = true;
    PresetManager::applyFactoryPreset(p, 4);
    setParameter(p, "mix", 0.9f);
    // loadState sees the preset blob and applies only the preset. The window, the switches,
    // factory index 4 and mix (with the switch off) stay as they were.
    loadState(p, blob);

    EXPECT_FLOAT_EQ(parameterValue(p, "expanse"), 14.0f);
    EXPECT_FLOAT_EQ(parameterValue(p, "mix"), 0.9f);
    EXPECT_EQ(p.editorWidth, 1234);
    EXPECT_TRUE(p.advancedOpen);
    EXPECT_TRUE(p.hissEnabled.load());
    EXPECT_EQ(p.getPresetRef().userPath, "Pads/Soft");
    EXPECT_EQ(p.presetIndex.load(), 4);

    p.presetsSetMixAndGains = true;
    loadState(p, blob);
    // With the switch on, the same blob also sets mix.
    EXPECT_FLOAT_EQ(parameterValue(p, "mix"), 0.25f);
}

TEST(Lv2Presets, ABlobNamingAnImpossiblePresetChangesNothing)
{
    presets::Lv2Preset preset { { {}, "x" }, userPreset(0.25f, 14.0f) };
    juce::MemoryBlock blob;
    presets::lv2PresetState(preset, blob);
    // Drops the first 8 bytes and the last byte of the blob to reach its text, then swaps the
    // named preset for a path that climbs with ".."; wrapText wraps the text back into a blob.
    auto text =
        juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8, static_cast<int>(blob.getSize()) - 9)
            .replace("applyAsPreset=\"x\"", "applyAsPreset=\"../../x\"");
    VelmoraProcessor p;
    const auto before = allParameterValues(p);
    loadState(p, wrapText(text.toStdString()));
    // The impossible path is refused before anything is applied, so every parameter keeps its
    // value.
    EXPECT_EQ(allParameterValues(p), before);
}

} // namespace
