#pragma once

#include "DisplayMeasurements.h"
#include "ParameterTable.h"
#include "engine/VelmoraEngine.h"
#include "host/BypassBlend.h"
#include "host/HostParameterSync.h"
#include "session/EditHistory.h"
#include "session/Setting.h"
#include "state/PageFields.h"
#include "state/SessionFields.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class VelmoraProcessor : public juce::AudioProcessor, public juce::Timer
{
public:
    VelmoraProcessor();
    ~VelmoraProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The factory presets, in the table's order. Choosing the program that
    // is already current changes nothing, so a host that sets a program
    // around restoring a state never overrides that state; in an LV2 host,
    // where a program only comes from the user's pick of a preset, it is
    // applied again.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void timerCallback() override;

    // Recomputes the packed routing word from the routing parameters.
    void refreshRoutingCode();

    // The persisted page-side fields, read and written together (message thread).
    velmora::state::PageFields getPageFields() const;
    void setPageFields(const velmora::state::PageFields& fields);

    // Page-side fields, persisted with the state and written on the message
    // thread, except by a state load, which a host may make from its own
    // thread. The preset's two are read by host threads (the current
    // program) and the editor's timer, hence atomic.
    std::atomic<bool> hissEnabled { false };
    std::atomic<int> presetIndex { 0 };
    bool autoGainEnabled = false;
    bool ascendDescendLinked = false;

    // The engine's two switches of the saved state (see PageFields): written
    // by the page, a state load or the tool, read by the audio thread once
    // per block.
    std::atomic<bool> highQuality { false };
    std::atomic<bool> truePeakCeiling { false };

    juce::AudioProcessorValueTreeState apvts;
    VelmoraEngine engine;

    std::atomic<std::int32_t> routingCode { 0 };

    // Levels, bands, spectrum and heartbeat for the page. Declared after the
    // engine, so its transform is released first.
    DisplayMeasurements analysis;

    int editorWidth = 0;
    int editorHeight = 0;
    bool advancedOpen = false;

    static constexpr double kTailSeconds = 60.0;

    // The preset workflow beside the parameters: the preset loaded (a user
    // preset by its path; the factory one is presetIndex), the setting A/B
    // compares with, whether user presets set mix and the gains, and the
    // editor's undo history. The message thread uses them; a host may save
    // and load the state from another thread, hence the lock around the
    // first two. The audio thread never touches any of it.
    velmora::session::PresetRef getPresetRef() const;
    void setPresetRef(const velmora::session::PresetRef& preset);
    velmora::session::Comparison getComparison() const;
    void setComparison(velmora::session::Comparison comparison);
    std::atomic<bool> presetsSetMixAndGains { false };
    // How many states the host has loaded: the history ends with each.
    std::atomic<std::uint32_t> stateLoads { 0 };
    velmora::session::EditHistory history; // message thread only

private:
    void writeSnapshot();
    void restoreSession(const velmora::state::SessionFields& session);
    void process(juce::AudioBuffer<float>& buffer, bool bypassed);

    BypassBlend bypass;

    // What the host holds for each parameter follows what we use: switches
    // and lists it sets between steps, and every value after a restore.
    velmora::host::HostParameterSync hostSync;

    // A program chosen off the message thread waits here for the timer: the
    // preset's gestures and the page-side fields belong to that thread.
    std::atomic<int> pendingProgram { -1 };

    // A loaded state must start from silence, but the engine may only be
    // touched by the thread that runs it. Loading raises this flag after the
    // new parameters are in place; the audio callback clears the engine at the
    // start of its next block, before the engine runs. Lock-free: a flag the
    // loader sets and the audio thread exchanges. A state loaded while no
    // audio runs is served by the first block that comes.
    std::atomic<bool> engineResetPending { false };

    struct Forwarded
    {
        std::atomic<float>* value = nullptr;
        float ParameterSnapshot::*field = nullptr;
        float scale = 1.0f;
    };

    std::array<Forwarded, 24> forwarded {};
    std::atomic<float>* filterPath = nullptr;
    std::atomic<float>* dreamPath = nullptr;
    std::atomic<float>* charOrder = nullptr;
    std::atomic<float>* shimmerPath = nullptr;
    std::atomic<float>* charPos = nullptr;

    mutable std::mutex sessionMutex;
    std::string userPreset;
    velmora::session::Comparison comparison;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraProcessor)
};
