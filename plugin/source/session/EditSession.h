#pragma once

#include "PluginProcessor.h"
#include "presets/user/PresetFile.h"
#include "session/Setting.h"

#include <bitset>
#include <string>

// What the editor does to the plug-in as a whole (message thread only):
// loading presets, comparing two settings, undo and redo. Every change the
// user makes becomes one step of the processor's history.
namespace velmora::session
{

Snapshot capture(VelmoraProcessor& processor);

// Takes the plug-in from `from` to `to`, changing only what differs between
// the two: each such parameter as one host gesture, then the hiss switch,
// the preset and the compared setting.
void moveBetween(VelmoraProcessor& processor, const Snapshot& from, const Snapshot& to);

// Runs `change` as one step of the history.
template <typename Change>
void asStep(VelmoraProcessor& processor, Change&& change)
{
    processor.history.followStateLoads(processor.stateLoads.load());
    const auto before = capture(processor);
    change();
    processor.history.record(before, capture(processor));
}

bool undo(VelmoraProcessor& processor);
bool redo(VelmoraProcessor& processor);

// A/B: puts the other setting in use, keeping this one as the other.
void switchComparison(VelmoraProcessor& processor);
// Makes the other setting a copy of the one in use ("copy A to B", or back).
void copyToOther(VelmoraProcessor& processor);

// Sets what a user preset holds: its parameters (mix and the gains only when
// the processor's presetsSetMixAndGains says so), its hiss switch, and the
// preset as the one loaded. Not a step of its own.
void applyUserPreset(VelmoraProcessor& processor, const std::string& path, const presets::PresetData& preset);

// The plug-in as a preset: every parameter in its own units and the hiss switch.
presets::PresetData currentAsPreset(VelmoraProcessor& processor);

// Whether the parameters still hold what `preset` set when it loaded (the
// header's changed mark). Parameters it does not set are not compared.
bool differsFrom(VelmoraProcessor& processor, const presets::PresetData& preset, bool withMixAndGains);

// The name the header shows for a preset.
std::string displayName(const PresetRef& preset);

// A drag on the page, from its first gesture to its last: one step, holding
// only the parameters the page moved (the host may automate others meanwhile).
class GestureRecorder
{
public:
    void begin(VelmoraProcessor& processor, std::size_t parameter);
    void end(VelmoraProcessor& processor, std::size_t parameter);
    // Ends a drag the page never finished (it was reloaded under it).
    void finish(VelmoraProcessor& processor);
    bool isOpen() const { return open > 0; }

private:
    int open = 0;
    Snapshot before;
    std::bitset<params::kNumParameters> touched;
};

} // namespace velmora::session
