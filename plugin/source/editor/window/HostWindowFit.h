#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvane
{

// Some hosts take the size a plug-in asks for as their window's smallest
// size, not its size: GTK hosts of LV2 plug-ins (jalv, through suil) grow
// their window when the editor grows but keep it when the editor shrinks,
// and then hand the larger box back to the editor. So when the editor makes
// itself smaller, the host's window is asked, through the window manager, to
// shrink by as much, as a user dragging its edge would.
//
// Only a host's window is touched (never the editor's own, the Standalone's),
// only ever made smaller, and only after the editor's own change of size.
struct HostWindowShrink
{
    unsigned long window = 0; // the host's top-level X11 window
    int width = 0, height = 0;
};

// What the host's window should become when the editor, in it, goes from
// `from` to `to` (sizes in the editor's own units); nothing when it does not
// shrink, when the editor has its own window, or without X11.
std::optional<HostWindowShrink> planHostWindowShrink(juce::Component& editor, juce::Rectangle<int> from,
                                                     juce::Rectangle<int> to);

// Asks for the size planned, unless the window has it (or is smaller) by now;
// true once it has. A host may take a moment to take in the smaller size the
// editor asked for (the window manager holds the window to its old minimum
// until then), so call again until true or a second has passed.
bool applyHostWindowShrink(const HostWindowShrink& shrink);

// The host's top-level window around X11 window `window`: the outermost
// ancestor a window manager manages (it carries WM_STATE), or the outermost
// below the root when none does; `window` itself without a display.
unsigned long topLevelClientOf(unsigned long window);

} // namespace korvane
