#include "editor/window/WebViewSupport.h"

#include <array>
#include <initializer_list>
#include <optional>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace korvane
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// The libraries stay mapped after the probe (RTLD_NODELETE): they start
// threads as they load, and the web view loads them again anyway.
bool canLoadAny(std::initializer_list<const char*> names)
{
    for (const auto* name : names)
    {
        if (auto* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
        {
            dlclose(handle);
            return true;
        }
    }
    return false;
}
#endif
} // namespace

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

bool webEngineAvailable()
{
#if JUCE_LINUX || JUCE_BSD
    // The same names, in the same order, as the web view tries them.
    return canLoadAny({ "libgtk-3.so.0", "libgtk-3.so" }) &&
           (canLoadAny({ "libwebkit2gtk-4.1.so.0", "libwebkit2gtk-4.1.so" }) ||
            canLoadAny({ "libwebkit2gtk-4.0.so.37", "libwebkit2gtk-4.0.so" }));
#else
    return true;
#endif
}

WebViewFolders webViewFolders(const std::function<juce::String(const char*)>& environment)
{
    // The XDG rules: a variable that is unset or not an absolute path counts
    // as unset, and the folder under the home folder is used instead.
    const auto absolute = [&](const char* name) -> std::optional<juce::File>
    {
        const auto value = environment(name);
        if (!value.startsWithChar('/'))
            return std::nullopt;
        return juce::File(value);
    };
    const auto home = absolute("HOME").value_or(juce::File::getSpecialLocation(juce::File::userHomeDirectory));

    const auto data = absolute("XDG_DATA_HOME").value_or(home.getChildFile(".local/share"));
    const auto cache = absolute("XDG_CACHE_HOME").value_or(home.getChildFile(".cache"));
    return { data.getChildFile("VELMORA/webview"), cache.getChildFile("VELMORA/webview") };
}

WebViewUnavailableNotice::WebViewUnavailableNotice()
{
    setInterceptsMouseClicks(false, false);
}

juce::String WebViewUnavailableNotice::message()
{
    return "VELMORA's editor is a web page, and this system has no web engine to show it.\n\n"
           "Install WebKitGTK (on Debian and Ubuntu: sudo apt install libwebkit2gtk-4.1-0; "
           "on Fedora: webkit2gtk4.1; on Arch: webkit2gtk-4.1), then close and reopen this window.\n\n"
           "The plug-in keeps processing audio, and its parameters stay available to the host.";
}

void WebViewUnavailableNotice::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff181617));
    g.setColour(juce::Colour(0xfff5f3e0));
    g.setFont(juce::FontOptions(17.0f));
    g.drawFittedText(message(), getLocalBounds().reduced(48), juce::Justification::centred, 12);
}

} // namespace korvane
