#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// These tests build the editor as a host without a display does (plug-in
// scanners, build tools): no web view may start then. A display the
// developer happens to have is hidden; X11 tries ":0" when DISPLAY is empty,
// so it is pointed at a display that cannot exist.
int main(int argc, char** argv)
{
    setenv("DISPLAY", ":8765", 1);
    unsetenv("WAYLAND_DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
