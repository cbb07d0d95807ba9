#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace korvane
{

// The editor's web view. It never takes JUCE's keyboard focus, so keys reach
// the page through the web view's own window and everything else travels on
// to the host; a plain Escape is the page's alone (it closes its panels) and
// never reaches the host.
class SafeWebBrowser : public juce::WebBrowserComponent
{
public:
    explicit SafeWebBrowser(const Options& options);
    ~SafeWebBrowser() override;

    bool keyPressed(const juce::KeyPress& key) override;

    // True for the one key this component keeps for itself.
    static bool isPlainEscape(const juce::KeyPress& key);
};

} // namespace korvane
