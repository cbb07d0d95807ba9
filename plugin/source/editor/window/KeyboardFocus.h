#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace korvane
{

// Gives the keyboard back to the window the editor sits in, so that the
// host's shortcuts (space to play, and so on) work again after the user has
// typed into the page. On X11 the web view holds the input focus in its own
// embedded window; this moves it to the top-level window around the editor:
// the host's when the editor is embedded in it, the editor's own otherwise.
// Only a keyboard the editor holds is moved: when the user has gone on to
// another window, it stays there. Does nothing without a window or a display.
//
// With a key (one the page had no use for), the key is then passed to that
// window as the user pressed it, so that the host's shortcut still happens.
struct HostKey
{
    juce::String key; // the page's name for it: "a", " ", "F5", "ArrowLeft"
    bool shift = false, ctrl = false, alt = false, meta = false;
};

void releaseKeyboardFocusToHost(juce::Component& component, const HostKey* key = nullptr);

// { key: { key, shift, ctrl, alt, meta } } from the page; nothing without a
// key name.
std::optional<HostKey> hostKeyFrom(const juce::var& payload);

// Whether X11 window `window` is `ancestor` or lies inside it, on the
// framework's display; false without one.
bool isWindowWithin(unsigned long window, unsigned long ancestor);

// The X11 keysym for the page's name of a key; 0 for a name it does not know.
unsigned long keysymFor(const juce::String& key);

// The same key as the framework's own key press; nothing for one it has no
// code for.
std::optional<juce::KeyPress> keyPressFor(const HostKey& key);

} // namespace korvane
