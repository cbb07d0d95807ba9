#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvane
{

// Whether a web view can be started in this process at all. Without a
// display the web view's helper process dies at once and takes its parent
// with it (a host scanning plug-ins, a build tool asking the editor about
// itself), so the editor never creates one then.
bool hasDisplay();

// Whether the system's web engine (WebKitGTK and its GTK) can be loaded, by
// the library names a user's machine has, not only those of -dev packages.
bool webEngineAvailable();

// Where the web engine keeps the page's data and caches on Linux: a VELMORA
// folder in the user's XDG data folder and one in the cache folder, the same
// at every opening. `environment` reads a variable (empty when unset).
struct WebViewFolders
{
    juce::File data, cache;
};
WebViewFolders webViewFolders(const std::function<juce::String(const char*)>& environment);

// Shown in place of the page when the web engine is missing: what to install.
// The plug-in processes audio as usual meanwhile.
class WebViewUnavailableNotice : public juce::Component
{
public:
    WebViewUnavailableNotice();
    void paint(juce::Graphics& g) override;

    static juce::String message();
};

} // namespace korvane
