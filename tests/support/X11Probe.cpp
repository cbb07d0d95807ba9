// Reads and drives the X11 screen for tests through the JUCE window system's display connection.
// Screenshots and single colours come from the root window, so pixels drawn by other clients are
// included. grab turns a component's area into physical screen pixels before grabScreen reads it,
// and writePng stores the result. Fake keys and clicks use XTest functions looked up once through
// dlopen; without that library or a display, those calls return false. ForeignWindow opens its own
// connection, so its window belongs to another client, and takeKeyPresses drains the KeyPress
// events queued on that connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/X11Probe.h"

#include <dlfcn.h>

namespace
{
// Grabs an area of the root window, which holds what is on screen whichever
// process drew it.
std::optional<juce::Image> grabScreen(juce::Rectangle<int> onScreen)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || onScreen.isEmpty())
        return std::nullopt;

    auto* x = juce::X11Symbols::getInstance();
    const auto root = x->xDefaultRootWindow(display);

    // AllPlanes with ZPixmap copies the area as packed pixels; if this returns null, the grab
    // returns nothing.
    auto* ximage =
        x->xGetImage(display, root, onScreen.getX(), onScreen.getY(), static_cast<unsigned int>(onScreen.getWidth()),
                     static_cast<unsigned int>(onScreen.getHeight()), AllPlanes, ZPixmap);
    if (ximage == nullptr)
        return std::nullopt;

    juce::Image image(juce::Image::RGB, onScreen.getWidth(), onScreen.getHeight(), false);
    for (int py = 0; py < onScreen.getHeight(); ++py)
    {
        for (int px = 0; px < onScreen.getWidth(); ++px)
        {
            const auto pixel = XGetPixel(ximage, px, py);
            // Each channel is masked out of the pixel and shifted into one byte; the shifts fit
            // masks at bits 16 to 23, 8 to 15 and 0 to 7.
            image.setPixelAt(px, py,
                             juce::Colour(static_cast<juce::uint8>((pixel & ximage->red_mask) >> 16),
                                          static_cast<juce::uint8>((pixel & ximage->green_mask) >> 8),
                                          static_cast<juce::uint8>(pixel & ximage->blue_mask)));
        }
    }
    // The XImage is freed only after every pixel has been copied into the JUCE image, which is
    // returned by value.
    XDestroyImage(ximage);
    return image;
}

std::optional<juce::Image> grab(juce::Component& component, juce::Rectangle<int> local)
{
    // A hidden component has no screen area, so nothing is returned instead of the pixels of
    // whatever lies there.
    if (!component.isShowing())
        return std::nullopt;
    const auto scale = component.getDesktopScaleFactor();
    // Logical global coordinates times the desktop scale give physical pixels, rounded outwards:
    // local (10,10,1,1) at global offset (100,50) with scale 1.5 becomes (165,90,1.5,1.5) and then
    // the 2 by 2 area at (165,90).
    return grabScreen((component.localAreaToGlobal(local).toFloat() * scale).getSmallestIntegerContainer());
}

bool writePng(const juce::Image& image, const juce::File& png)
{
    (void)png.getParentDirectory().createDirectory();
    (void)png.deleteFile();
    juce::FileOutputStream out(png);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace

bool saveWindowScreenshot(juce::Component& component, const juce::File& png)
{
    auto* top = component.getTopLevelComponent();
    // The whole top-level window is grabbed, whichever child component was passed in.
    const auto image = grab(*top, top->getLocalBounds());
    return image && writePng(*image, png);
}

bool saveScreenScreenshot(juce::Rectangle<int> area, const juce::File& png)
{
    const auto image = grabScreen(area);
    return image && writePng(*image, png);
}

std::optional<juce::Colour> screenColourAt(juce::Component& component, juce::Point<int> local)
{
    // Under scaling the one-pixel area can grow to several physical pixels; only the top-left one
    // is read.
    const auto image = grab(component, { local.x, local.y, 1, 1 });
    if (!image)
        return std::nullopt;
    return image->getPixelAt(0, 0);
}

unsigned long inputFocusWindow()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return 0;
    ::Window focus = None;
    int revert = 0;
    // The call requires revert, but its value is not used.
    juce::X11Symbols::getInstance()->xGetInputFocus(display, &focus, &revert);
    return focus;
}

void focusWindow(juce::Component& component)
{
    focusNativeWindow(nativeWindowOf(component));
}

void focusNativeWindow(unsigned long handle)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = static_cast<::Window>(handle);
    // A zero handle, which nativeWindowOf gives for a component without a peer, is ignored.
    if (display == nullptr || window == 0)
        return;
    auto* x = juce::X11Symbols::getInstance();
    x->xSetInputFocus(display, window, RevertToParent, CurrentTime);
    // The flush sends the request now instead of leaving it in the connection's output buffer.
    x->xFlush(display);
}

unsigned long nativeWindowOf(juce::Component& component)
{
    // Only the top-level component has the peer; its native handle carries the X window id in a
    // pointer.
    auto* peer = component.getTopLevelComponent()->getPeer();
    return peer != nullptr
               ? static_cast<unsigned long>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
               : 0;
}

unsigned long focusWindowInside(juce::Component& component)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto top = static_cast<::Window>(nativeWindowOf(component));
    if (display == nullptr || top == 0)
        return 0;

    // The deepest mapped window along the first children: the embedded view.
    auto* x = juce::X11Symbols::getInstance();
    ::Window inside = 0;
    // Each pass goes one level down the tree from the top window, so inside ends as the deepest
    // window reached.
    for (auto current = top;;)
    {
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // A failed query ends the walk with what has been found so far.
        if (x->xQueryTree(display, current, &root, &parent, &children, &count) == 0)
            break;
        ::Window next = 0;
        // Only the first viewable child of each level is followed; children that are unmapped, or
        // whose attributes cannot be read, are skipped.
        for (unsigned int i = 0; i < count && next == 0; ++i)
        {
            ::XWindowAttributes attributes {};
            if (x->xGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                next = children[i];
        }
        // Xlib allocates the child list, and it is freed at every level, including the one where
        // the walk stops.
        if (children != nullptr)
            x->xFree(children);
        if (next == 0)
            break;
        inside = current = next;
    }
    // When the top window has no viewable child, nothing gets focus and 0 is returned.
    if (inside == 0)
        return 0;
    x->xSetInputFocus(display, inside, RevertToParent, CurrentTime);
    x->xFlush(display);
    return inside;
}

namespace
{
// Entry points of the XTest extension, resolved at run time so the program needs no link-time
// dependency on libXtst.
struct XTest
{
    using FakeKey = int (*)(::Display*, unsigned int, int, unsigned long);
    using FakeButton = int (*)(::Display*, unsigned int, int, unsigned long);
    using FakeMotion = int (*)(::Display*, int, int, int, unsigned long);
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;

    static const XTest& get()
    {
        // A static local, so the library is opened and the symbols looked up on the first call
        // only; later calls get the same table, even when loading failed.
        static const XTest loaded = []
        {
            XTest t;
            // If libXtst cannot be opened, every pointer stays null, and pressKey and clickAt
            // report that as false.
            if (auto* lib = dlopen("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL))
            {
                t.key = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
                t.button = reinterpret_cast<FakeButton>(dlsym(lib, "XTestFakeButtonEvent"));
                t.motion = reinterpret_cast<FakeMotion>(dlsym(lib, "XTestFakeMotionEvent"));
            }
            return t;
        }();
        return loaded;
    }
};
} // namespace

bool pressKey(unsigned long keysym, bool shift)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto& xtest = XTest::get();
    if (display == nullptr || xtest.key == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    // A keysym with no key in the current keyboard map gives keycode 0, and then nothing is sent.
    const auto code = x->xKeysymToKeycode(display, static_cast<::KeySym>(keysym));
    const auto shiftCode = x->xKeysymToKeycode(display, 0xffe1); // Shift_L
    if (code == 0)
        return false;
    // Shift is held around the press and release of the key, so the server sees the key typed with
    // Shift down.
    if (shift)
        xtest.key(display, shiftCode, True, CurrentTime);
    xtest.key(display, code, True, CurrentTime);
    xtest.key(display, code, False, CurrentTime);
    if (shift)
        xtest.key(display, shiftCode, False, CurrentTime);
    x->xFlush(display);
    return true;
}

bool clickAt(juce::Point<int> onScreen, unsigned int button)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto& xtest = XTest::get();
    if (display == nullptr || xtest.motion == nullptr || xtest.button == nullptr)
        return false;
    // Screen number -1 moves the pointer on the current screen; the button events then go to
    // whatever window is under that point.
    xtest.motion(display, -1, onScreen.x, onScreen.y, CurrentTime);
    xtest.button(display, button, True, CurrentTime);
    xtest.button(display, button, False, CurrentTime);
    juce::X11Symbols::getInstance()->xFlush(display);
    return true;
}

ForeignWindow::ForeignWindow(juce::Rectangle<int> bounds)
{
    auto* x = juce::X11Symbols::getInstance();
    // A second connection, separate from JUCE's, so this window's events queue here and JUCE's
    // event loop does not read them.
    auto* d = x->xOpenDisplay(nullptr);
    // Without a display the object stays empty (null display, handle 0), which the destructor and
    // takeKeyPresses check.
    if (d == nullptr)
        return;
    display = d;
    ::XSetWindowAttributes attributes {};
    // KeyPressMask is what lets takeKeyPresses see keys; focus and structure changes are selected
    // as well.
    attributes.event_mask = KeyPressMask | FocusChangeMask | StructureNotifyMask;
    attributes.background_pixel = 0;
    handle =
        x->xCreateWindow(d, x->xDefaultRootWindow(d), bounds.getX(), bounds.getY(),
                         static_cast<unsigned int>(bounds.getWidth()), static_cast<unsigned int>(bounds.getHeight()), 0,
                         CopyFromParent, InputOutput, nullptr, CWEventMask | CWBackPixel, &attributes);
    x->xMapWindow(d, handle);
    x->xFlush(d);
}

ForeignWindow::~ForeignWindow()
{
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    auto* d = static_cast<::Display*>(display);
    // The window is destroyed before its connection is closed.
    x->xDestroyWindow(d, handle);
    x->xCloseDisplay(d);
}

void* ForeignWindow::nativeHandle() const
{
    return reinterpret_cast<void*>(static_cast<juce::pointer_sized_uint>(handle));
}

juce::Array<unsigned long> ForeignWindow::takeKeyPresses()
{
    juce::Array<unsigned long> keys;
    if (display == nullptr)
        return keys;
    auto* x = juce::X11Symbols::getInstance();
    auto* d = static_cast<::Display*>(display);
    ::XEvent event {};
    // The check does not block and removes each event it matches, so each key is returned once;
    // events of other types stay queued.
    while (x->xCheckTypedWindowEvent(d, handle, 2 /* KeyPress */, &event))
        keys.add(
            static_cast<unsigned long>(x->xkbKeycodeToKeysym(d, static_cast<::KeyCode>(event.xkey.keycode), 0, 0)));
    return keys;
}

std::optional<juce::Point<int>> screenPositionOf(unsigned long window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || window == 0)
        return std::nullopt;
    auto* x = juce::X11Symbols::getInstance();
    int screenX = 0, screenY = 0;
    ::Window child = None;
    // The window's origin (0,0) is translated into root-window coordinates; if the call fails,
    // nothing is returned.
    if (!x->xTranslateCoordinates(display, static_cast<::Window>(window), x->xDefaultRootWindow(display), 0, 0,
                                  &screenX, &screenY, &child))
        return std::nullopt;
    return juce::Point<int>(screenX, screenY);
}
