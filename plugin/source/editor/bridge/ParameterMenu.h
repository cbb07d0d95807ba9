#pragma once

#include "editor/bridge/PageRequests.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// A right-click on one of the page's controls: the host's own menu for that
// parameter (automation, MIDI learn) where the host offers one, otherwise
// the page is told to show its own.
namespace velmora::bridge
{

struct MenuRequest
{
    juce::String id;
    juce::Point<int> position; // in the page, which fills the editor: editor coordinates
};

// { id, x, y } with an id the processor has and finite coordinates, held to
// the editor's area; nothing for any other payload.
std::optional<MenuRequest> parseMenuRequest(const juce::var& payload, const juce::AudioProcessorValueTreeState& state,
                                            juce::Rectangle<int> editorArea);

// Asks the host to show its menu for the parameter at `position`; false when
// the host offers none (the Standalone, LV2 and hosts without menus).
bool showHostMenu(const juce::AudioProcessorEditorHostContext* host, const juce::AudioProcessorParameter& parameter,
                  juce::Point<int> position);

// The request `showParameterMenu`: the host's menu when `host` gives one for
// the parameter, otherwise the event `parameterMenu` with the request (as
// parsed) so that the page shows its own. A bad payload does nothing.
void showParameterMenu(const juce::var& payload, const juce::AudioProcessorValueTreeState& state,
                       juce::Rectangle<int> editorArea, const juce::AudioProcessorEditorHostContext* host,
                       const EmitEvent& emit);

} // namespace velmora::bridge
