/*
 * Gathers the page's start-up values from the processor into name/value pairs. pagePresetIndex
 * keeps the stored preset index inside the factory table, and makeInitialisationData reads the
 * preset names and folders, each known parameter's host index and the processor's flags into one
 * list.
 */
#include "editor/bridge/InitialisationData.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <algorithm>

namespace velmora::bridge
{

int pagePresetIndex(int storedIndex)
{
    // Any stored number maps onto the table: with N factory presets, -3 becomes 0 and N + 5
    // becomes N - 1.
    return std::clamp(storedIndex, 0, PresetManager::numFactoryPresets - 1);
}

std::vector<std::pair<juce::String, juce::var>> makeInitialisationData(VelmoraProcessor& processor,
                                                                       const juce::Displays::Display* primaryDisplay)
{
    PresetManager presets;
    juce::Array<juce::var> names, folders;
    for (int i = 0; i < PresetManager::numFactoryPresets; ++i)
    {
        names.add(juce::String(PresetManager::getFactoryPresets()[static_cast<std::size_t>(i)].name));
        folders.add(presets.getPresetFolder(i));
    }

    // The var built from this object at the end takes ownership of it. Ids the value-tree state
    // does not know are left out of the map.
    auto* indices = new juce::DynamicObject();
    for (const auto* id : velmora::params::kOrderedIds)
        if (auto* parameter = processor.apvts.getParameter(id))
            indices->setProperty(id, parameter->getParameterIndex());

    const int presetIndex = pagePresetIndex(processor.presetIndex.load());

    // Without a primary display the scale is given as 1.0.
    return {
        { "hissEnabled", processor.hissEnabled.load() },
        { "presetNames", names },
        { "presetFolders", folders },
        { "presetIndex", presetIndex },
        { "systemDpr", primaryDisplay != nullptr ? primaryDisplay->scale : 1.0 },
        { "pluginVersion", JucePlugin_VersionString },
        { "buildChannel", "stable" },
        { "advancedOpen", processor.advancedOpen },
        { "autoGainEnabled", processor.autoGainEnabled },
        { "ascendDescendLinked", processor.ascendDescendLinked },
        { "highQuality", processor.highQuality.load() },
        { "truePeak", processor.truePeakCeiling.load() },
        { "paramIndices", juce::var(indices) },
    };
}

} // namespace velmora::bridge
