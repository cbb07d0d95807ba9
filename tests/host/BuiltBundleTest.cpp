// The built LV2 and VST3 bundles as a host meets them: loaded through
// JUCE's plug-in hosting, never the processor class directly.

#include "host/BuiltBundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const juce::File kArtefacts { VELMORA_ARTEFACTS_DIR };

juce::File bundleOf(const juce::String& format)
{
    return kArtefacts.getChildFile(format).getChildFile("VELMORA." + format.toLowerCase());
}

std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& formatName, double rate, int block)
{
    juce::String error;
    auto instance = velmora::test::loadBuiltBundle(bundleOf(formatName), rate, block, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// The first and last of the factory presets, in menu order.
constexpr const char* kFirstPreset = "Default";
constexpr const char* kSecondPreset = "Big Cinema";
constexpr const char* kLastPreset = "Half Remembered";
constexpr int kPresets = 23;

class BuiltBundle : public testing::TestWithParam<const char*>
{
};

TEST_P(BuiltBundle, OffersTheFactoryPresetsAsPrograms)
{
    auto plugin = load(GetParam(), 48000.0, 512);
    ASSERT_NE(plugin, nullptr) << "no plug-in in " << bundleOf(GetParam()).getFullPathName();
    ASSERT_EQ(plugin->getNumPrograms(), kPresets);
    // The VST3 lists them in the table's order; an LV2 host orders them as
    // it likes (most sort by name).
    juce::StringArray names;
    for (int i = 0; i < kPresets; ++i)
        names.addIfNotAlreadyThere(plugin->getProgramName(i));
    EXPECT_EQ(names.size(), kPresets);
    for (const auto* name : { kFirstPreset, kSecondPreset, kLastPreset })
        EXPECT_TRUE(names.contains(name)) << name;
    if (juce::String(GetParam()) == "VST3")
    {
        EXPECT_EQ(plugin->getProgramName(0), kFirstPreset);
        EXPECT_EQ(plugin->getProgramName(kPresets - 1), kLastPreset);
    }
}

// The host's bypass keeps the track in time: the input comes out as late
// as the latency the host compensates for.
TEST_P(BuiltBundle, BypassedDelaysTheInputByItsLatency)
{
    constexpr int block = 256;
    auto plugin = load(GetParam(), 48000.0, block);
    ASSERT_NE(plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay(48000.0, block);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr) << "the host sees no bypass";
    bypass->setValueNotifyingHost(1.0f);

    juce::Random random(5);
    std::vector<float> input(static_cast<size_t>(30 * block)), output(input.size());
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;
    juce::AudioBuffer<float> buffer(std::max(2, plugin->getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += block)
    {
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input.data() + start, block);
        plugin->processBlock(buffer, midi);
        std::copy_n(buffer.getReadPointer(0), block, output.begin() + static_cast<std::ptrdiff_t>(start));
    }
    // An LV2 reports its latency through a port the host reads after a run.
    const int latency = plugin->getLatencySamples();
    ASSERT_EQ(latency, 240);
    plugin->releaseResources();

    // The first blocks may pass before the host's bypass reaches the plug-in.
    for (size_t i = static_cast<size_t>(4 * block); i < output.size(); ++i)
        ASSERT_EQ(output[i], input[i - static_cast<size_t>(latency)]) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, BuiltBundle, testing::Values("VST3", "LV2"));

// What lv2info and hosts' browsers read: a reverb, a maintainer's address,
// and the factory presets in their folders.
TEST(BuiltLv2Data, IsAReverbWithTheFactoryPresets)
{
    const auto bundle = bundleOf("LV2");
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    const auto plugin = bundle.getChildFile("dsp.ttl").loadFileAsString();
    ASSERT_TRUE(plugin.isNotEmpty());
    EXPECT_TRUE(plugin.contains("a lv2:ReverbPlugin ;"));
    EXPECT_TRUE(plugin.contains("foaf:mbox <mailto:"));

    int presets = 0;
    for (int at = manifest.indexOf("a pset:Preset"); at >= 0; at = manifest.indexOf(at + 1, "a pset:Preset"))
        ++presets;
    EXPECT_EQ(presets, kPresets);
    for (const auto* name : { kFirstPreset, kSecondPreset, kLastPreset })
        EXPECT_TRUE(manifest.contains(juce::String("rdfs:label \"") + name + "\"")) << name;

    // The page's folders are the presets' banks; "Default" sits in none.
    int inBanks = 0;
    for (int at = manifest.indexOf("pset:bank <"); at >= 0; at = manifest.indexOf(at + 1, "pset:bank <"))
        ++inBanks;
    EXPECT_EQ(inBanks, kPresets - 1);
    for (const auto* folder : { "Spaces", "Tape & Lo-Fi" })
        EXPECT_TRUE(manifest.contains(juce::String("a pset:Bank ;\n\trdfs:label \"") + folder + "\"")) << folder;
}

} // namespace
