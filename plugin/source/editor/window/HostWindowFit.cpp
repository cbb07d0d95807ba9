// JUCE's own X11 connection and its dynamically loaded Xlib entry points.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/window/HostWindowFit.h"

namespace korvane
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
::Display* framework_display()
{
    // Uses the framework's X11 connection only if it exists; null here means every caller does
    // nothing.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

bool hasProperty(::Display* display, ::Window window, ::Atom property)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Asks for zero items: only whether the property exists matters, and the type stays None when
    // the window lacks it.
    const auto status = x->xGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                              &items, &remaining, &data);
    if (data != nullptr)
        x->xFree(data);
    return status == Success && type != None;
}

bool sizeOf(::Display* display, ::Window window, int& width, int& height)
{
    ::Window root = None;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    // Fails (returns 0) when the window no longer exists, which callers read as the window being
    // gone.
    if (juce::X11Symbols::getInstance()->xGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
#endif
} // namespace

unsigned long topLevelClientOf(unsigned long window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = framework_display();
    if (display == nullptr)
        return window;

    auto* x = juce::X11Symbols::getInstance();
    // With only_if_exists set, the atom is None when no window has ever carried WM_STATE, and the
    // walk then returns only the outermost ancestor.
    const auto wmState = x->xInternAtom(display, "WM_STATE", True);
    ::Window client = None;
    ::Window outermost = window;

    // Walks parent links upward; a managed window found higher overwrites client, so the outermost
    // one carrying WM_STATE wins.
    for (auto current = static_cast<::Window>(window);;)
    {
        if (wmState != None && hasProperty(display, current, wmState))
            client = current;

        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;
        if (x->xQueryTree(display, current, &root, &parent, &children, &numChildren) == 0)
            break;
        if (children != nullptr)
            x->xFree(children);
        // Stops before the root, so the result is never the root window itself.
        if (parent == None || parent == root)
            break;
        outermost = current = parent;
    }
    return client != None ? client : outermost;
#else
    return window;
#endif
}

std::optional<HostWindowShrink> planHostWindowShrink(juce::Component& editor, juce::Rectangle<int> from,
                                                     juce::Rectangle<int> to)
{
#if JUCE_LINUX || JUCE_BSD
    auto* holder = editor.getTopLevelComponent();
    auto* peer = holder != nullptr ? holder->getPeer() : nullptr;
    auto* display = framework_display();
    if (peer == nullptr || peer->getNativeHandle() == nullptr || display == nullptr)
        return std::nullopt;

    const auto own = reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle());
    const auto top = topLevelClientOf(static_cast<unsigned long>(own));
    if (top == own)
        return std::nullopt; // the editor's own window follows it by itself

    // The change in the window's pixels.
    const auto inWindow = [&](juce::Rectangle<int> r)
    {
        // Maps editor units into the top-level component, then to pixels by platform times desktop
        // scale: 1000 to 750 wide at scales 1 and 2 is 500 pixels less.
        const auto inHolder = holder == &editor ? r : holder->getLocalArea(&editor, r);
        return inHolder.toDouble() *
               (peer->getPlatformScaleFactor() * static_cast<double>(holder->getDesktopScaleFactor()));
    };
    const auto before = inWindow(from), after = inWindow(to);
    const int lessWide = juce::roundToInt(before.getWidth() - after.getWidth());
    const int lessHigh = juce::roundToInt(before.getHeight() - after.getHeight());
    // Only a shrink qualifies: any growth on either axis, or no change at all, plans nothing.
    if (lessWide < 0 || lessHigh < 0 || (lessWide == 0 && lessHigh == 0))
        return std::nullopt;

    int width = 0, height = 0;
    if (!sizeOf(display, static_cast<::Window>(top), width, height))
        return std::nullopt;
    // The host's current size less the editor's pixel loss, at least 1: a 1020 by 520 host losing
    // 500 by 0 becomes 520 by 520.
    return HostWindowShrink { top, std::max(1, width - lessWide), std::max(1, height - lessHigh) };
#else
    juce::ignoreUnused(editor, from, to);
    return std::nullopt;
#endif
}

bool applyHostWindowShrink(const HostWindowShrink& shrink)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = framework_display();
    int width = 0, height = 0;
    if (display == nullptr || !sizeOf(display, static_cast<::Window>(shrink.window), width, height))
        return true; // gone
    // Done once both axes are at or below the plan, however the window got there.
    if (width <= shrink.width && height <= shrink.height)
        return true;
    auto* x = juce::X11Symbols::getInstance();
    // min keeps an axis that is already smaller from being enlarged.
    x->xResizeWindow(display, static_cast<::Window>(shrink.window),
                     static_cast<unsigned int>(std::min(width, shrink.width)),
                     static_cast<unsigned int>(std::min(height, shrink.height)));
    x->xFlush(display);
    // The request is only sent; false tells the caller to check again later.
    return false;
#else
    juce::ignoreUnused(shrink);
    return true;
#endif
}

} // namespace korvane
