#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvane
{

// Gives the keyboard back to the window the editor sits in, so that the
// host's shortcuts (space to play, and so on) work again after the user has
// typed into the page. On X11 the web view holds the input focus in its own
// embedded window; this moves it to the top-level window around the editor:
// the host's when the editor is embedded in it, the editor's own otherwise.
// Only a keyboard the editor holds is moved: when the user has gone on to
// another window, it stays there. Does nothing without a window or a display.
void releaseKeyboardFocusToHost(juce::Component& component);

} // namespace korvane
