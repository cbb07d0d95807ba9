#pragma once

#include "presets/FactoryPreset.h"
#include "presets/user/PresetFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

class VelmoraProcessor;

// The factory presets: a constant table compiled into the plug-in and the
// folder each one sits in. Holds no state of its own.
class PresetManager
{
public:
    static constexpr int numFactoryPresets = 23;

    static const std::array<FactoryPreset, numFactoryPresets>& getFactoryPresets();

    // The folder text of a preset; empty for one outside any folder, and for
    // an index outside the table.
    juce::String getPresetFolder(int index) const;

    // Applies factory preset `index` to the processor on the message thread:
    // each parameter the preset sets is its own gesture, notified to the
    // host; then the page's hiss switch and the current preset index are
    // updated, and the host told of the program change. The dry/wet balance,
    // the gains and early_mod are left alone.
    // An index outside the table changes nothing and returns false. Telling
    // the page is its caller's business.
    static bool applyFactoryPreset(VelmoraProcessor& processor, int index);

    // Sets each parameter the preset holds, in host order, each its own
    // gesture notified to the host.
    static void applyValues(VelmoraProcessor& processor, const velmora::presets::PresetData& preset);

    // What applying factory preset `index` sets, as a preset's data: every
    // parameter it sets (not mix, the gains or early_mod) in real units, and
    // its hiss switch. Nothing outside the table.
    static std::optional<velmora::presets::PresetData> factoryPresetData(int index);
};

// The folder of factory preset `index`, for the LV2 data's preset banks
// (hosts show them as folders); null outside the table, "" for none. Read by
// the LV2 data writer, under this name.
extern "C" const char* juceLV2ProgramBank(int index);
