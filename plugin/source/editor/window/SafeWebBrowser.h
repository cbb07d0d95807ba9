#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace korvane
{

// The editor's web view. It never takes JUCE's keyboard focus, so keys reach
// the page through the web view's own window and everything else travels on
// to the host; a plain Escape is the page's alone (it closes its panels) and
// never reaches the host.
//
// It shows only our own page: the framework gives every top-level document
// the native bridge, so a page from anywhere else could drive the plug-in.
class SafeWebBrowser : public juce::WebBrowserComponent
{
public:
    explicit SafeWebBrowser(const Options& options);
    ~SafeWebBrowser() override;

    bool keyPressed(const juce::KeyPress& key) override;
    bool pageAboutToLoad(const juce::String& newURL) override;
    bool pageLoadHadNetworkError(const juce::String& errorInfo) override;

    // True for the one key this component keeps for itself.
    static bool isPlainEscape(const juce::KeyPress& key);

    // Our page under the resource provider's root, the development server's
    // page when the options allow its origin, and the empty page a web view
    // starts with; nothing else.
    static bool mayShow(const juce::String& url, const juce::String& allowedOrigin);

    // How many navigations were turned away, for the tests.
    int refusedNavigations() const { return refused; }

private:
    juce::String allowedOrigin;
    int refused = 0;
};

} // namespace korvane
