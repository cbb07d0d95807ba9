// JUCE's own X11 connection and its dynamically loaded Xlib entry points.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/window/KeyboardFocus.h"

namespace korvane
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
bool hasProperty(::Display* display, ::Window window, ::Atom property)
{
    auto* x = juce::X11Symbols::getInstance();
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto status = x->xGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                              &items, &remaining, &data);
    if (data != nullptr)
        x->xFree(data);
    return status == Success && type != None;
}

// Whether `window` is `ancestor` or lies inside it.
bool isWithin(::Display* display, ::Window window, ::Window ancestor)
{
    auto* x = juce::X11Symbols::getInstance();
    for (auto current = window; current != None;)
    {
        if (current == ancestor)
            return true;
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;
        if (x->xQueryTree(display, current, &root, &parent, &children, &numChildren) == 0)
            return false;
        if (children != nullptr)
            x->xFree(children);
        if (current == root)
            return false;
        current = parent;
    }
    return false;
}

// The outermost ancestor that a window manager manages (it carries
// WM_STATE), or the outermost below the root when none does.
::Window topLevelClientOf(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom(display, "WM_STATE", True);
    ::Window client = None;
    ::Window outermost = window;

    for (auto current = window;;)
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
        if (parent == None || parent == root)
            break;
        outermost = current = parent;
    }
    return client != None ? client : outermost;
}
#endif
} // namespace

void releaseKeyboardFocusToHost(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));

    // Only a keyboard the editor holds (in its web view, say) is handed back:
    // the user may have moved on to another program, which keeps it.
    ::Window focused = None;
    int revertTo = 0;
    x->xGetInputFocus(display, &focused, &revertTo);
    if (focused == None || focused == PointerRoot || !isWithin(display, focused, window))
        return;

    const auto target = topLevelClientOf(display, window);
    if (target == focused)
        return;

    // Focusing a window that is not mapped is an X error.
    ::XWindowAttributes attributes {};
    if (x->xGetWindowAttributes(display, target, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    x->xSetInputFocus(display, target, RevertToParent, CurrentTime);
    x->xFlush(display);
#endif
}

} // namespace korvane
