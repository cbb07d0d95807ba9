// States as hosts keep them in their projects, written by a released build
// and kept: every later build must load them to the same values. A VST3 host
// keeps what JUCE's hosting hands it (the component's and the controller's
// states); an LV2 host keeps a Turtle state (the port values and our state
// property), as jalv, Ardour and Carla do.
//
// tests/fixtures/host-states/<format>/<name>.state holds the bytes the host
// stored and <name>.values the value of every one of our parameters as the
// host read them back then; VERSION says which version wrote them. New
// fixtures are added, never rewritten: a version that changes the sound adds
// its own folder of states beside these. To write the fixtures of this build
// into an empty folder:
//   VELMORA_WRITE_HOST_STATES=<folder> ctest -R HostSavedState
#include "host/BuiltBundle.h"
#include "support/TestData.h"

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
const juce::File kArtefacts { VELMORA_ARTEFACTS_DIR };

// The default and three presets far apart: big and bright, the longest tail
// with the octave layers, and the tape-heavy one.
const char* const kStates[] = { "Default", "Big Cinema", "Mariana Trench", "Half Remembered" };

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& format)
{
    const auto bundle = kArtefacts.getChildFile(format).getChildFile("VELMORA." + format.toLowerCase());
    juce::String error;
    auto plugin = velmora::test::loadBuiltBundle(bundle, 48000.0, 512, error);
    EXPECT_NE(plugin, nullptr) << error;
    if (plugin != nullptr)
    {
        plugin->setRateAndBufferSizeDetails(48000.0, 512);
        plugin->prepareToPlay(48000.0, 512);
    }
    return plugin;
}

// An LV2 plug-in tells its host of changed values from its audio run, so the
// host sees a program change or a restored state once a few blocks have run.
void runAFewBlocks(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 4; ++i)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
    }
}

juce::String fileNameOf(const juce::String& preset)
{
    return preset.toLowerCase().replaceCharacter(' ', '-');
}

// Our parameters as the host sees them, by name; a host adds others of its
// own (a VST3's program list, the bypass), which no state of ours holds.
std::map<std::string, float> ourValues(juce::AudioPluginInstance& plugin)
{
    std::map<std::string, float> values;
    for (const auto& spec : velmora::params::kParameterSpecs)
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(256) == juce::String(spec.name.data(), spec.name.size()))
                values[std::string(spec.id)] = parameter->getValue();
    return values;
}

// Puts `plugin` at a factory preset's settings: through the VST3's program
// list, and in the LV2 by setting every parameter to the values the VST3
// shows for that preset, as a host's automation does. (An LV2 host restores
// a preset from its own thread and the plug-in applies it from its message
// thread a moment later, which this test, running no message loop, would
// never see.)
void setToPreset(juce::AudioPluginInstance& plugin, juce::AudioPluginInstance& vst3, const juce::String& name)
{
    int program = -1;
    for (int i = 0; i < vst3.getNumPrograms(); ++i)
        if (vst3.getProgramName(i) == name)
            program = i;
    ASSERT_GE(program, 0) << name;
    vst3.setCurrentProgram(program);
    runAFewBlocks(vst3);
    if (&plugin == &vst3)
        return;
    const auto values = ourValues(vst3);
    for (const auto& spec : velmora::params::kParameterSpecs)
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(256) == juce::String(spec.name.data(), spec.name.size()))
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost(values.at(std::string(spec.id)));
                parameter->endChangeGesture();
            }
    runAFewBlocks(plugin);
}

void writeFixtures(const juce::String& format, const juce::File& folder)
{
    auto vst3 = load("VST3");
    ASSERT_NE(vst3, nullptr);
    auto other = format == "VST3" ? nullptr : load(format);
    auto& plugin = other != nullptr ? *other : *vst3;
    const auto into = folder.getChildFile(format.toLowerCase());
    ASSERT_TRUE(into.createDirectory());
    for (const juce::String name : kStates)
    {
        setToPreset(plugin, *vst3, name);
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        ASSERT_TRUE(into.getChildFile(fileNameOf(name) + ".state").replaceWithData(state.getData(), state.getSize()));
        // The values a host reads once it has restored the state: the ones
        // every later version must give back.
        auto restored = load(format);
        ASSERT_NE(restored, nullptr);
        restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        runAFewBlocks(*restored);
        juce::String values;
        for (const auto& [id, value] : ourValues(*restored))
            values << juce::String(id) << ' ' << juce::String(value, 9) << '\n';
        ASSERT_TRUE(into.getChildFile(fileNameOf(name) + ".values").replaceWithText(values));
    }
    folder.getChildFile("VERSION").replaceWithText(juce::String(VELMORA_VERSION) + "\n");
}

class HostSavedState : public testing::TestWithParam<const char*>
{
};

TEST_P(HostSavedState, LoadsToTheValuesItWasSavedWith)
{
    const juce::String format = GetParam();
    if (const char* folder = std::getenv("VELMORA_WRITE_HOST_STATES"))
    {
        writeFixtures(format, juce::File(folder));
        GTEST_SKIP() << "wrote the " << format << " states into " << folder;
    }

    const auto root = velmora::test::testData("fixtures/host-states");
    const auto written = root.getChildFile("VERSION").loadFileAsString().trim();
    ASSERT_TRUE(written.isNotEmpty()) << "no VERSION in " << root.getFullPathName();
    for (const juce::String name : kStates)
    {
        SCOPED_TRACE((name + ", as a " + format + " host stored it with version " + written).toStdString());
        const auto base = root.getChildFile(format.toLowerCase()).getChildFile(fileNameOf(name));
        juce::MemoryBlock state;
        ASSERT_TRUE(base.withFileExtension("state").loadFileAsData(state)) << base.getFullPathName();
        juce::StringArray lines;
        base.withFileExtension("values").readLines(lines);
        lines.removeEmptyStrings();
        ASSERT_EQ(static_cast<size_t>(lines.size()), velmora::params::kNumParameters);

        auto plugin = load(format);
        ASSERT_NE(plugin, nullptr);
        // Loaded over a different sound, as when a project opens over the
        // last one's settings.
        plugin->setCurrentProgram(plugin->getNumPrograms() / 2);
        runAFewBlocks(*plugin);
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        runAFewBlocks(*plugin);
        const auto values = ourValues(*plugin);
        for (const auto& line : lines)
        {
            const auto id = line.upToFirstOccurrenceOf(" ", false, false).toStdString();
            const float expected = line.fromFirstOccurrenceOf(" ", false, false).getFloatValue();
            const auto found = values.find(id);
            ASSERT_NE(found, values.end()) << id;
            EXPECT_NEAR(found->second, expected, 1.0e-6f) << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostSavedState, testing::Values("VST3", "LV2"));

} // namespace
