#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <utility>
#include <vector>

class VelmoraProcessor;

namespace velmora::bridge
{

// What the page reads once at start-up, in the order it is registered: the
// page-side fields, the preset names and folders, the display's scale, the
// version, and each parameter's index for the host's "parameter under the
// mouse". Taken when the editor opens; later changes reach the page only as
// relay values and events.
// The factory preset the page is to show for the processor's presetIndex. A
// state from a host or a hand-edited file may carry any number there; the
// page is only ever given one of the table's.
int pagePresetIndex(int storedIndex);

std::vector<std::pair<juce::String, juce::var>> makeInitialisationData(VelmoraProcessor& processor,
                                                                       const juce::Displays::Display* primaryDisplay);

} // namespace velmora::bridge
