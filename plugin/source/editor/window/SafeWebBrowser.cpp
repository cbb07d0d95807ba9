#include "editor/window/SafeWebBrowser.h"

namespace korvane
{

SafeWebBrowser::SafeWebBrowser(const Options& options) : juce::WebBrowserComponent(options)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

SafeWebBrowser::~SafeWebBrowser() = default;

bool SafeWebBrowser::keyPressed(const juce::KeyPress& key)
{
    return isPlainEscape(key);
}

bool SafeWebBrowser::isPlainEscape(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
           !mods.isAltDown() && !mods.isCommandDown();
}

} // namespace korvane
