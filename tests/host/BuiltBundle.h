#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::test
{

// Loads the plug-in in `bundle` (a .vst3 or .lv2 folder) through JUCE's
// plug-in hosting, as a host would. Null, with the reason in `error`, when
// nothing loads or when what loaded is not the binary inside that bundle:
// an installed copy with the same URI would otherwise be tested in its place,
// or keep the built one from loading at all (JUCE's LV2 hosting also reads
// ~/.lv2; the tests run with a HOME of their own, see run-isolated.sh).
std::unique_ptr<juce::AudioPluginInstance> loadBuiltBundle(const juce::File& bundle, double rate, int block,
                                                           juce::String& error);

} // namespace velmora::test
