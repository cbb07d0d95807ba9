#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The text the editor puts on the clipboard for whoever maintains the factory
// presets: a ready-made preset row, every parameter's value and the page-side
// state. Lines end in CR LF.
namespace velmora::report
{

struct PageState
{
    int lastLoadedPreset = 0;
    bool autoGainEnabled = false;
    bool ascendDescendLinked = false;
    bool hissEnabled = false;
};

// A float as a source-code literal: whole numbers to within 0.0005 with one
// decimal (3.0f), others with up to four, trailing zeros dropped (0.164f).
juce::String floatLit(float x);

juce::String buildParameterReport(const juce::AudioProcessorValueTreeState& state, const PageState& page,
                                  juce::Time now);

} // namespace velmora::report
