#include "engine/platform/host/HostWindowActivation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tov {
namespace host {

namespace {

IHostWindowActivation* g_replacement = nullptr;

// The window may be gone (its program crashed): Xlib's own handler would end this program.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// Runs the requests of one call under the quiet error handler; their errors are waited for
// before the previous handler comes back.
class CQuietErrors {
public:
    explicit CQuietErrors(Display* display) : m_display(display), m_previous(XSetErrorHandler(ignoreError)) {}
    ~CQuietErrors() {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    CQuietErrors(const CQuietErrors&) = delete;
    CQuietErrors& operator=(const CQuietErrors&) = delete;

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*);
};

// The root window of the screen the window is on; 0 when it is no window.
Window findRoot(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return 0;
    }
    return attributes.root;
}

// Reads the window's 32-bit property of the type into values (the caller frees them with XFree);
// false when the window has no such property.
bool readLongs(Display* display, Window window, Atom property, Atom type, unsigned long*& values,
               unsigned long& count) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    values = nullptr;
    count = 0;
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &actualFormat, &count,
                           &remaining, &data) != Success) {
        return false;
    }
    if (!data || actualFormat != 32 || actualType != type) {
        if (data) {
            XFree(data);
        }
        count = 0;
        return false;
    }
    values = reinterpret_cast<unsigned long*>(data);
    return true;
}

// Runs request(display, window, its root) under the quiet error handler; false without a
// display or when the id names no window.
template <class Request> bool onWindow(void* handle, uint32_t systemId, Request request) {
    Display* display = static_cast<Display*>(handle);
    if (!display || systemId == 0) {
        return false;
    }
    CQuietErrors quiet(display);
    const Window window = systemId;
    const Window root = findRoot(display, window);
    return root != 0 && request(display, window, root);
}

} // namespace

CX11WindowActivation::~CX11WindowActivation() {
    if (m_display) {
        XCloseDisplay(static_cast<Display*>(m_display));
    }
}

void* CX11WindowActivation::getDisplay() {
    if (!m_opened) {
        m_opened = true;
        m_display = XOpenDisplay(nullptr);
    }
    return m_display;
}

bool CX11WindowActivation::isMinimized(uint32_t systemId) {
    return onWindow(getDisplay(), systemId, [](Display* display, Window window, Window) {
        bool minimized = false;
        unsigned long* values = nullptr;
        unsigned long count = 0;
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        if (readLongs(display, window, wmState, wmState, values, count)) {
            minimized = count > 0 && values[0] == IconicState;
            XFree(values);
        }
        const Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
        const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        if (!minimized && readLongs(display, window, netState, XA_ATOM, values, count)) {
            for (unsigned long i = 0; i < count; ++i) {
                minimized = minimized || values[i] == hidden;
            }
            XFree(values);
        }
        return minimized;
    });
}

bool CX11WindowActivation::restore(uint32_t systemId) {
    return onWindow(getDisplay(), systemId, [](Display* display, Window window, Window) {
        // An iconic window becomes normal when it is mapped again; the window manager sees the
        // request and shows it.
        XMapRaised(display, window);
        return true;
    });
}

bool CX11WindowActivation::activate(uint32_t systemId) {
    return onWindow(getDisplay(), systemId, [](Display* display, Window window, Window root) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.send_event = True;
        event.xclient.display = display;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source 1: a request of an application; no timestamp; no window of ours is active.
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = 0;
        return XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event) !=
               0;
    });
}

IHostWindowActivation& getWindowActivation() {
    if (g_replacement) {
        return *g_replacement;
    }
    static CX11WindowActivation activation;
    return activation;
}

IHostWindowActivation* setWindowActivation(IHostWindowActivation* activation) {
    IHostWindowActivation* previous = g_replacement;
    g_replacement = activation;
    return previous;
}

} // namespace host
} // namespace tov
