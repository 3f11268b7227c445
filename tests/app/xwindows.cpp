/*
 * Finds top-level X windows by their _NET_WM_NAME title and sends Escape presses to them, as a
 * user at the display would. Each call opens its own connection to the display named by $DISPLAY,
 * and DisplayPtr closes it on every return path. findXWindow only walks the root window's direct
 * children and reports the first match's id, size and map state. sendEscape takes an id found that
 * way.
 */
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

namespace {
// Deleter for DisplayPtr, so that every early return in the functions below still closes the
// connection.
struct CloseDisplay {
    void operator()(Display *d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

// The length is in 32-bit units, so up to 4096 bytes are read. A window without a UTF8_STRING
// _NET_WM_NAME, or one with another type or format, yields an empty title and so never matches a
// non-empty search.
QString titleOf(Display *display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &items, &after, &data)
            == Success
        && data && type == utf8 && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(items));
    // XGetWindowProperty can hand back data even when the type check fails, so it is freed
    // whenever it is set.
    if (data)
        XFree(data);
    return title;
}
} // namespace

XWindowInfo findXWindow(const QString &title)
{
    XWindowInfo found;
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return found;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count))
        return found;
    // The `!found.id` condition ends the walk at the first match, so a second window with the same
    // title is never reported.
    for (unsigned int i = 0; i < count && !found.id; ++i) {
        if (titleOf(display.get(), children[i]) != title)
            continue;
        XWindowAttributes attributes;
        // A window whose attributes can't be read is passed over rather than reported with a zero
        // size.
        if (!XGetWindowAttributes(display.get(), children[i], &attributes))
            continue;
        found.id = children[i];
        found.width = attributes.width;
        found.height = attributes.height;
        // IsViewable requires the window and all its ancestors to be mapped; a mapped window under
        // an unmapped parent reports false.
        found.viewable = attributes.map_state == IsViewable;
    }
    if (children)
        XFree(children);
    return found;
}

bool sendEscape(unsigned long window)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    XKeyEvent key = {};
    key.display = display.get();
    key.window = window;
    key.root = DefaultRootWindow(display.get());
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    // XKeysymToKeycode returns 0 when no key of the current keyboard mapping produces Escape, and
    // then nothing is sent.
    key.keycode = XKeysymToKeycode(display.get(), XK_Escape);
    if (!key.keycode)
        return false;
    // An empty event mask sends the event to the program that made the window.
    for (int type : {KeyPress, KeyRelease}) {
        // Press first, then release, as a real key stroke arrives.
        key.type = type;
        XEvent event;
        event.xkey = key;
        if (!XSendEvent(display.get(), window, False, NoEventMask, &event))
            return false;
    }
    // Waits until the server has handled both events before the connection is closed.
    XSync(display.get(), False);
    return true;
}
