#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

namespace
{
// The standalone app is built with the same device layer as this binary:
// Linux users expect JACK beside ALSA, whether or not a JACK server runs.
TEST(AudioDevices, OfferJackBesideAlsa)
{
    juce::AudioDeviceManager manager;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    manager.createAudioDeviceTypes(types);
    juce::StringArray names;
    for (const auto* type : types)
        names.add(type->getTypeName());
    EXPECT_TRUE(names.contains("ALSA")) << names.joinIntoString(", ").toStdString();
    EXPECT_TRUE(names.contains("JACK")) << names.joinIntoString(", ").toStdString();
}
} // namespace
