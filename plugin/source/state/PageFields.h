#pragma once

// The processor's page-side fields that travel with the saved state. They are
// not host parameters: the page owns their meaning, the processor only keeps
// and persists them.
namespace velmora::state
{

struct PageFields
{
    bool hissEnabled = false;
    int presetIndex = 0;
    bool autoGainEnabled = false;
    bool ascendDescendLinked = false;
    int editorWidth = 0;
    int editorHeight = 0;
    bool advancedOpen = false;
    // Two switches of the engine, kept with the state rather than as host
    // parameters so that the host's parameter list stays as it was: the
    // character stages oversampled, and the output ceiling on true peaks.
    // Saved only when on, so a state without them loads them off and a
    // version without them reads the state unchanged.
    bool highQuality = false;
    bool truePeak = false;

    bool operator==(const PageFields&) const = default;
};

} // namespace velmora::state
