#pragma once

#include "editor/bridge/PageRequests.h"
#include "presets/user/UserPresetStore.h"
#include "session/EditSession.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class VelmoraProcessor;

// The page's end of the preset workflow: the user presets (list, load, save,
// rename, delete, show the folder), the two settings compared (A/B), undo and
// redo, and the header's status (the preset's name, its changed mark, which
// setting is in use, what can be undone). Message thread only; works without
// a web view, for the tests.
//
// Requests and their payloads:
//   listUserPresets        (ignored)                 -> userPresets
//   loadUserPreset         { path }                  -> presetStatus, userPresetResult
//   saveUserPreset         { name, folder, overwrite } -> userPresetResult, userPresets, presetStatus
//   renameUserPreset       { path, name }            -> userPresetResult, userPresets, presetStatus
//   deleteUserPreset       { path }                  -> userPresetResult, userPresets, presetStatus
//   showUserPresetFolder   { folder }                -> userPresetResult on failure
//   setPresetsSetMixAndGains  boolean                -> presetStatus
//   switchComparison, copyComparison, undo, redo     -> presetStatus
//
// userPresetResult is { action, ok, message, path }: what happened, in words
// for the user; a preset that loaded with notes says them here too.
namespace velmora::bridge
{

class PresetBridge
{
public:
    PresetBridge(VelmoraProcessor& processor, EmitEvent emit, presets::UserPresetStore store);
    ~PresetBridge();

    PresetBridge(const PresetBridge&) = delete;
    PresetBridge& operator=(const PresetBridge&) = delete;

    static const std::array<const char*, 11> kRequests;

    // Carries out one request by name; false for a name not among them.
    bool handle(const juce::Identifier& request, const juce::var& payload);

    // Every change the page makes through these relays becomes a step of the
    // undo history, one drag one step. Relay i is parameter i.
    void watchRelays(const std::vector<std::unique_ptr<juce::WebSliderRelay>>& relays);

    // Runs a change the editor makes itself (a factory preset, the rack
    // order) as one step of the history.
    template <typename Change>
    void asStep(Change&& change)
    {
        gestures.finish(processorRef);
        session::asStep(processorRef, std::forward<Change>(change));
    }

    // Sends presetStatus when what the header shows has changed: called on
    // the editor's timer.
    void tick();

    // The status, the user presets and whether folders can be shown, for the
    // page's initialisation data.
    std::vector<std::pair<juce::String, juce::var>> initialisationData();

    juce::var statusForPage();
    juce::var listingForPage();

private:
    struct Status
    {
        session::PresetRef preset;
        std::string problem;
        bool modified = false;
        bool bActive = false;
        bool canUndo = false;
        bool canRedo = false;
        bool presetsSetMixAndGains = false;
        bool operator==(const Status&) const = default;
    };
    class RelayWatch;

    Status currentStatus();
    // What the loaded preset set, to tell whether it has been changed since;
    // read again when the preset changes or a file may have.
    const std::optional<presets::PresetData>& loadedPresetData(const session::PresetRef& preset, std::string& problem);
    void forgetLoadedPresetData() { cachedFor.reset(); }

    void sendStatus();
    void sendListing();
    void sendResult(const juce::String& action, const presets::StoreOutcome& outcome, const std::string& path = {});

    void listUserPresets(const juce::var& payload);
    void loadUserPreset(const juce::var& payload);
    void saveUserPreset(const juce::var& payload);
    void renameUserPreset(const juce::var& payload);
    void deleteUserPreset(const juce::var& payload);
    void showUserPresetFolder(const juce::var& payload);
    void setPresetsSetMixAndGains(const juce::var& payload);
    void switchComparison(const juce::var& payload);
    void copyComparison(const juce::var& payload);
    void undo(const juce::var& payload);
    void redo(const juce::var& payload);

    VelmoraProcessor& processorRef;
    EmitEvent emit;
    presets::UserPresetStore store;
    session::GestureRecorder gestures;
    std::vector<std::unique_ptr<RelayWatch>> relayWatches;
    std::optional<Status> sentStatus;
    std::optional<session::PresetRef> cachedFor;
    bool cachedWithMixAndGains = false;
    std::optional<presets::PresetData> cachedData;
    std::string cachedProblem;
};

} // namespace velmora::bridge
