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

// The key as a press and a release sent to the host's window, which its
// toolkit handles as it handles a key typed there.
void sendKey(::Display* display, ::Window target, ::Window root, const HostKey& key)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto keysym = keysymFor(key.key);
    const auto keycode = keysym != 0 ? x->xKeysymToKeycode(display, static_cast<::KeySym>(keysym)) : 0;
    if (keycode == 0)
        return;

    ::XEvent event {};
    auto& k = event.xkey;
    k.display = display;
    k.window = target;
    k.root = root;
    k.subwindow = None;
    k.time = CurrentTime;
    k.same_screen = True;
    k.keycode = keycode;
    k.state = (key.shift ? ShiftMask : 0u) | (key.ctrl ? ControlMask : 0u) | (key.alt ? Mod1Mask : 0u) |
              (key.meta ? Mod4Mask : 0u);
    // Xlib's KeyPress, which JUCE's headers leave undefined for juce::KeyPress.
    constexpr int kKeyPressEvent = 2;
    k.type = kKeyPressEvent;
    x->xSendEvent(display, target, True, KeyPressMask, &event);
    k.type = KeyRelease;
    x->xSendEvent(display, target, True, KeyReleaseMask, &event);
}
#endif
} // namespace

bool isWindowWithin(unsigned long window, unsigned long ancestor)
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    return display != nullptr && isWithin(display, static_cast<::Window>(window), static_cast<::Window>(ancestor));
#else
    juce::ignoreUnused(window, ancestor);
    return false;
#endif
}

std::optional<HostKey> hostKeyFrom(const juce::var& payload)
{
    const auto& key = payload["key"];
    if (!key.isObject() || !key["key"].isString() || key["key"].toString().isEmpty())
        return std::nullopt;
    const auto flag = [&](const char* name) { return key[name].isBool() && static_cast<bool>(key[name]); };
    return HostKey { key["key"].toString(), flag("shift"), flag("ctrl"), flag("alt"), flag("meta") };
}

unsigned long keysymFor(const juce::String& key)
{
    struct Named
    {
        const char* name;
        unsigned long keysym;
    };
    // The names of the page's key events, and X11's keysyms (keysymdef.h).
    static constexpr Named kNamed[] = {
        { "Enter", 0xff0d },      { "Tab", 0xff09 },       { "Backspace", 0xff08 }, { "Escape", 0xff1b },
        { "Delete", 0xffff },     { "Insert", 0xff63 },    { "Home", 0xff50 },      { "End", 0xff57 },
        { "PageUp", 0xff55 },     { "PageDown", 0xff56 },  { "ArrowLeft", 0xff51 }, { "ArrowUp", 0xff52 },
        { "ArrowRight", 0xff53 }, { "ArrowDown", 0xff54 },
    };
    for (const auto& named : kNamed)
        if (key == named.name)
            return named.keysym;
    if (key.length() >= 2 && key.length() <= 3 && key[0] == 'F' && key.substring(1).containsOnly("0123456789"))
    {
        const int n = key.substring(1).getIntValue();
        return n >= 1 && n <= 24 ? 0xffbeUL + static_cast<unsigned long>(n - 1) : 0;
    }
    if (key.length() != 1)
        return 0;
    // One character: Latin-1 keysyms are the character itself, the rest
    // Unicode keysyms.
    const auto c = static_cast<unsigned long>(key[0]);
    if (c < 0x20 || c == 0x7f)
        return 0;
    return c < 0x100 ? c : 0x01000000UL | c;
}

std::optional<juce::KeyPress> keyPressFor(const HostKey& key)
{
    struct Named
    {
        const char* name;
        int keyCode;
    };
    static const Named kNamed[] = {
        { "Enter", juce::KeyPress::returnKey },
        { "Tab", juce::KeyPress::tabKey },
        { "Backspace", juce::KeyPress::backspaceKey },
        { "Escape", juce::KeyPress::escapeKey },
        { "Delete", juce::KeyPress::deleteKey },
        { "Insert", juce::KeyPress::insertKey },
        { "Home", juce::KeyPress::homeKey },
        { "End", juce::KeyPress::endKey },
        { "PageUp", juce::KeyPress::pageUpKey },
        { "PageDown", juce::KeyPress::pageDownKey },
        { "ArrowLeft", juce::KeyPress::leftKey },
        { "ArrowUp", juce::KeyPress::upKey },
        { "ArrowRight", juce::KeyPress::rightKey },
        { "ArrowDown", juce::KeyPress::downKey },
        { " ", juce::KeyPress::spaceKey },
    };
    const auto modifiers = juce::ModifierKeys((key.shift ? juce::ModifierKeys::shiftModifier : 0) |
                                              (key.ctrl ? juce::ModifierKeys::ctrlModifier : 0) |
                                              (key.alt ? juce::ModifierKeys::altModifier : 0));
    for (const auto& named : kNamed)
        if (key.key == named.name)
            return juce::KeyPress(named.keyCode, modifiers, named.keyCode == juce::KeyPress::spaceKey ? ' ' : 0);
    if (key.key.length() >= 2 && key.key.length() <= 3 && key.key[0] == 'F' &&
        key.key.substring(1).containsOnly("0123456789"))
    {
        const int n = key.key.substring(1).getIntValue();
        if (n >= 1 && n <= 24)
            return juce::KeyPress(juce::KeyPress::F1Key + n - 1, modifiers, 0);
        return std::nullopt;
    }
    if (key.key.length() != 1 || keysymFor(key.key) == 0)
        return std::nullopt;
    const auto c = key.key[0];
    return juce::KeyPress(static_cast<int>(c), modifiers, c);
}

void releaseKeyboardFocusToHost(juce::Component& component, const HostKey* key)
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

    // Focusing a window that is not mapped is an X error.
    ::XWindowAttributes attributes {};
    if (x->xGetWindowAttributes(display, target, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    // The web view's embedding component may hold the framework's focus (a
    // click into the page gives it that); it would pull the keyboard straight
    // back into the page when the window around it regains focus.
    if (auto* holder = juce::Component::getCurrentlyFocusedComponent();
        holder != nullptr && component.isParentOf(holder))
        holder->giveAwayKeyboardFocus();

    if (target != focused)
        x->xSetInputFocus(display, target, RevertToParent, CurrentTime);
    if (key != nullptr)
    {
        // The editor's own window (the Standalone's): straight to the
        // framework, which would not see a key sent to its own connection
        // until something else woke its event loop. A host's window gets it
        // as a key event, which its toolkit reads as any other.
        if (target == window)
        {
            if (const auto press = keyPressFor(*key))
                peer->handleKeyPress(*press);
        }
        else
            sendKey(display, target, attributes.root, *key);
    }
    x->xFlush(display);
#else
    juce::ignoreUnused(key);
#endif
}

} // namespace korvane
