#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvane
{

// Replays a modifier-click from the page as a native click into the plug-in
// window at the same point (held inside `browser`; its centre when the payload
// has no x or y), carrying the modifier keys that are down. Some hosts arm a
// parameter's automation on such a click, so it is done only under wrappers
// whose hosts look for it; elsewhere, and without a window, nothing happens.
void replayArmClick(juce::AudioProcessorEditor& editor, const juce::Component* browser, const juce::var& payload);

// Where the click lands, in editor coordinates.
juce::Point<float> armClickPoint(juce::Rectangle<int> browserBounds, const juce::var& payload);

} // namespace korvane
