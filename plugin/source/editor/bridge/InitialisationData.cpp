#include "editor/bridge/InitialisationData.h"

#include "ParameterTable.h"
#include "PluginProcessor.h"
#include "presets/PresetManager.h"

#include <algorithm>

namespace velmora::bridge
{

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

    auto* indices = new juce::DynamicObject();
    for (const auto* id : velmora::params::kOrderedIds)
        if (auto* parameter = processor.apvts.getParameter(id))
            indices->setProperty(id, parameter->getParameterIndex());

    // A state from a host or a hand-edited file may carry any number here.
    const int presetIndex = std::clamp(processor.presetIndex.load(), 0, PresetManager::numFactoryPresets - 1);

    return {
        { "hissEnabled", processor.hissEnabled.load() },
        { "presetNames", names },
        { "presetFolders", folders },
        { "presetIndex", presetIndex },
        { "systemDpr", primaryDisplay != nullptr ? primaryDisplay->scale : 1.0 },
        { "pluginVersion", "1.0.0" },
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
