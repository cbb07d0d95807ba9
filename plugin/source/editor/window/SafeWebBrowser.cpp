#include "editor/window/SafeWebBrowser.h"

namespace korvane
{

SafeWebBrowser::SafeWebBrowser(const Options& options) :
    juce::WebBrowserComponent(options), allowedOrigin(options.getAllowedOrigin().value_or(juce::String()))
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

bool SafeWebBrowser::mayShow(const juce::String& url, const juce::String& allowedOrigin)
{
    // Whole prefixes up to the path's slash, so that neither a longer host
    // name nor another port passes as ours.
    if (url.startsWith(juce::WebBrowserComponent::getResourceProviderRoot()))
        return true;
    if (allowedOrigin.isNotEmpty() && (url == allowedOrigin || url.startsWith(allowedOrigin + "/")))
        return true;
    return url == "about:blank";
}

bool SafeWebBrowser::pageAboutToLoad(const juce::String& newURL)
{
    if (mayShow(newURL, allowedOrigin))
        return true;
    ++refused;
    return false;
}

// The framework would show the error as a data: page, which is not ours to
// show; the page that failed stays as it is.
bool SafeWebBrowser::pageLoadHadNetworkError(const juce::String&)
{
    return false;
}

} // namespace korvane
