/*
 * Tallies the parameter callbacks a host would receive: each gesture begin marks its index open
 * until an end for that index, so a change on an index with no open gesture counts as outside one;
 * begins are also counted per index.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>

namespace velmora::test
{

// Counts what a host hears of parameter changes and gestures; attach it
// with AudioProcessor::addListener.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        if (openGestures.count(index) == 0)
            ++changesOutsideGestures;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins;
        ++beginsByIndex[index];
        openGestures.insert(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ends;
        // Erasing from a set closes the index on its first end, even if it was begun twice without
        // an end between.
        openGestures.erase(index);
    }

    int changes = 0, changesOutsideGestures = 0, begins = 0, ends = 0, programChanges = 0;
    std::map<int, int> beginsByIndex;
    std::set<int> openGestures;
};

} // namespace velmora::test
