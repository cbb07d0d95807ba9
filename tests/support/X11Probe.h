#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// What a test sees of the X11 screen, whichever process drew it.

// Saves what the screen shows of a component's window, children that other
// processes draw into it (the web view) included, as a PNG. False without a
// display or when the window is not on screen.
bool saveWindowScreenshot(juce::Component& component, const juce::File& png);

// Saves an area of the screen (physical pixels) as a PNG.
bool saveScreenScreenshot(juce::Rectangle<int> area, const juce::File& png);

// The colour the screen shows at a point of the component, or nothing.
std::optional<juce::Colour> screenColourAt(juce::Component& component, juce::Point<int> local);

// The window that has the keyboard (X input focus), or 0.
unsigned long inputFocusWindow();

// Gives the keyboard to a component's top-level window, or to a window.
void focusWindow(juce::Component& component);
void focusNativeWindow(unsigned long window);

// The X window of a component's top-level window, or 0.
unsigned long nativeWindowOf(juce::Component& component);

// Gives the keyboard to a window inside the component's top-level window
// (the web view's, when there is one); returns it, or 0 when there is none.
unsigned long focusWindowInside(juce::Component& component);

// Real input, as the X server would get it from a keyboard or a mouse
// (the XTest extension, loaded when first used): it goes to whichever window
// has the keyboard, or is under the pointer. False when it cannot be made.
bool pressKey(unsigned long keysym, bool shift = false);
bool clickAt(juce::Point<int> onScreen, unsigned int button);

// A top-level window of another X client, as a host's plug-in window is:
// its own connection to the display, so what it is sent arrives as it would
// in another program. An editor is put in it as a host does, with
// addToDesktop(flags, nativeHandle()).
class ForeignWindow
{
public:
    explicit ForeignWindow(juce::Rectangle<int> bounds);
    ~ForeignWindow();

    void* nativeHandle() const;
    unsigned long window() const { return handle; }
    // The keys it has been sent since last asked (their keysyms).
    juce::Array<unsigned long> takeKeyPresses();

private:
    void* display = nullptr;
    unsigned long handle = 0;
};

// Where a window's top-left corner is on the screen, or nothing.
std::optional<juce::Point<int>> screenPositionOf(unsigned long window);
