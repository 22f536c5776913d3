// The program window: a plain X11 window showing the page rendered with cairo into
// an image that is copied to the window. Created at the first screen disini and
// kept for the run; input is read only while csrpos waits.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>

#include "plotkit/devices.h"
#include "plotkit/plotkit.h"
#include "plotkit/render.h"

namespace plotkit::detail {

namespace {

struct Win {
    Display* dpy = nullptr;
    ::Window win = 0;
    GC gc = nullptr;
    Atom wm_protocols = 0, wm_delete = 0;
    Visual* visual = nullptr;
    int depth = 0;
    int w = 0, h = 0;
    // The rendered page and how much of the display list it holds.
    cairo_surface_t* image = nullptr;
    XImage* ximage = nullptr;
    std::size_t generation = static_cast<std::size_t>(-1);
    std::size_t drawn = 0;
    bool light = false;
    int page_w = 0, page_h = 0;
    bool dirty = true;  // the window needs the image copied
};

Win& win() {
    static Win w;
    return w;
}

std::atomic<bool> waiting{false};

void drop_image(Win& s) {
    if (s.ximage) {
        s.ximage->data = nullptr;  // owned by the cairo surface
        XDestroyImage(s.ximage);
        s.ximage = nullptr;
    }
    if (s.image) cairo_surface_destroy(s.image);
    s.image = nullptr;
}

void make_image(Win& s) {
    drop_image(s);
    s.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(s.w, 1), std::max(s.h, 1));
    s.ximage = XCreateImage(s.dpy, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0,
                            reinterpret_cast<char*>(cairo_image_surface_get_data(s.image)),
                            static_cast<unsigned>(std::max(s.w, 1)), static_cast<unsigned>(std::max(s.h, 1)), 32,
                            cairo_image_surface_get_stride(s.image));
    s.generation = static_cast<std::size_t>(-1);
    s.dirty = true;
}

View window_view(const KitState& k, const Win& s) {
    View v = fit_page(k.page_w, k.page_h, s.w, s.h);
    v.min_line = 1.0;
    return v;
}

// Renders what is new in the display list (everything after a clear or a resize).
// While an EPS page is being drawn the list is that page's: the window keeps its
// last screen picture, except while csrpos waits (a message shown during a save):
// then it shows the EPS page, in paper colours, so that the message can be read.
void bring_up_to_date(KitState& k, Win& s, bool for_wait = false) {
    if (!s.image) make_image(s);
    if (k.device != Device::Screen && !(for_wait && k.device == Device::Eps)) return;
    const bool light = k.device == Device::Eps || k.light;
    bool fresh = s.generation != k.generation || s.light != light || s.page_w != k.page_w ||
                 s.page_h != k.page_h || s.drawn > k.list.size();
    cairo_t* cr = cairo_create(s.image);
    if (fresh) {
        paint_background(cr, s.w, s.h, light);
        s.generation = k.generation;
        s.light = light;
        s.page_w = k.page_w;
        s.page_h = k.page_h;
        s.drawn = 0;
        s.dirty = true;
    }
    if (s.drawn < k.list.size()) {
        render(cr, k.list, s.drawn, k.list.size(), window_view(k, s), light);
        s.drawn = k.list.size();
        s.dirty = true;
    }
    cairo_destroy(cr);
    cairo_surface_flush(s.image);
}

void copy_to_window(Win& s) {
    if (!s.ximage || s.win == 0) return;
    XPutImage(s.dpy, s.win, s.gc, s.ximage, 0, 0, 0, 0, static_cast<unsigned>(s.w), static_cast<unsigned>(s.h));
    s.dirty = false;
}

// Handles one event that is not input; returns true when it was such an event.
bool handle_window_event(KitState& k, Win& s, const XEvent& e) {
    switch (e.type) {
    case Expose:
        if (e.xexpose.count == 0) s.dirty = true;
        return true;
    case ConfigureNotify:
        if (e.xconfigure.width != s.w || e.xconfigure.height != s.h) {
            s.w = e.xconfigure.width;
            s.h = e.xconfigure.height;
            make_image(s);
            (void)k;
        }
        return true;
    case ClientMessage:
        if (static_cast<Atom>(e.xclient.message_type) == s.wm_protocols &&
            static_cast<Atom>(e.xclient.data.l[0]) == s.wm_delete)
            throw WindowClosed();
        return true;
    case DestroyNotify:
        if (e.xdestroywindow.window == s.win) {
            s.win = 0;
            throw WindowClosed();
        }
        return true;
    default:
        return false;
    }
}

void page_position(const KitState& k, const Win& s, int px, int py, int& nx, int& ny) {
    View v = window_view(k, s);
    nx = static_cast<int>(std::lround((px - v.off_x) / v.scale));
    ny = static_cast<int>(std::lround((py - v.off_y) / v.scale));
}

// Code of a key press, or 0 when the key is ignored.
int key_code(XKeyEvent& e) {
    char buf[8] = {};
    KeySym sym = 0;
    int n = XLookupString(&e, buf, sizeof buf, &sym, nullptr);
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
        return 13;
    case XK_Escape:
        return 27;
    case XK_Up:
    case XK_KP_Up:
        return 1;
    case XK_Down:
    case XK_KP_Down:
        return 2;
    case XK_Left:
    case XK_KP_Left:
        return 3;
    case XK_Right:
    case XK_KP_Right:
        return 4;
    default:
        break;
    }
    if (IsModifierKey(sym)) return 0;
    if (n == 1) {
        auto c = static_cast<unsigned char>(buf[0]);
        if (c >= 32 && c != 127) return c;
    }
    return 0;
}

// Errors of single requests (a window destroyed behind our back) are not fatal.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool window_waiting() { return waiting.load(); }

void window_open(KitState& k) {
    Win& s = win();
    if (s.dpy && s.win == 0) window_close();  // destroyed: make a new one
    if (!s.dpy) {
        XSetErrorHandler(ignore_x_error);
        s.dpy = XOpenDisplay(nullptr);
        if (!s.dpy)
            throw std::runtime_error("cannot open the graphics window: no X display available (is DISPLAY set?)");
        int screen = DefaultScreen(s.dpy);
        s.visual = DefaultVisual(s.dpy, screen);
        s.depth = DefaultDepth(s.dpy, screen);
        if (s.depth != 24 && s.depth != 32) {
            XCloseDisplay(s.dpy);
            s.dpy = nullptr;
            throw std::runtime_error("cannot open the graphics window: the display needs 24-bit colour");
        }
        s.w = k.win_w;
        s.h = k.win_h;
        XSetWindowAttributes a{};
        // The server paints this before the first picture arrives: the screen's own background.
        a.background_pixel = k.light ? WhitePixel(s.dpy, screen) : BlackPixel(s.dpy, screen);
        a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
        s.win = XCreateWindow(s.dpy, RootWindow(s.dpy, screen), k.win_x, k.win_y, static_cast<unsigned>(s.w),
                              static_cast<unsigned>(s.h), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWEventMask, &a);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = USPosition | USSize;
        hints->x = k.win_x;
        hints->y = k.win_y;
        hints->width = s.w;
        hints->height = s.h;
        XSetWMNormalHints(s.dpy, s.win, hints);
        XFree(hints);
        XStoreName(s.dpy, s.win, "quendary");
        s.wm_protocols = XInternAtom(s.dpy, "WM_PROTOCOLS", False);
        s.wm_delete = XInternAtom(s.dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(s.dpy, s.win, &s.wm_delete, 1);
        s.gc = XCreateGC(s.dpy, s.win, 0, nullptr);
        XMapWindow(s.dpy, s.win);
        XSync(s.dpy, False);
        make_image(s);
    }
    // A new page on the kept window: blank until drawn.
    bring_up_to_date(k, s);
}

bool window_exists() { return win().dpy != nullptr; }

void window_show(KitState& k) {
    Win& s = win();
    if (!s.dpy) return;
    // Presses now would not count for a later csrpos anyway.
    while (XPending(s.dpy) > 0) {
        XEvent e;
        XNextEvent(s.dpy, &e);
        handle_window_event(k, s, e);
    }
    bring_up_to_date(k, s);
    if (s.dirty) copy_to_window(s);
    XFlush(s.dpy);
}

int window_wait(KitState& k, int& nx, int& ny) {
    Win& s = win();
    if (s.dpy && s.win == 0) throw WindowClosed();
    if (!s.dpy) throw std::runtime_error("no window to wait for a key or click");
    // Presses made before the call do not count.
    XSync(s.dpy, False);
    while (XPending(s.dpy) > 0) {
        XEvent e;
        XNextEvent(s.dpy, &e);
        handle_window_event(k, s, e);
    }
    bring_up_to_date(k, s, true);
    copy_to_window(s);
    XSync(s.dpy, False);
    struct Reset {
        ~Reset() { waiting = false; }
    } reset;
    waiting = true;
    for (;;) {
        if (s.dirty && XPending(s.dpy) == 0) {
            bring_up_to_date(k, s, true);
            copy_to_window(s);
            XFlush(s.dpy);
        }
        XEvent e;
        XNextEvent(s.dpy, &e);
        if (handle_window_event(k, s, e)) continue;
        if (e.type == ButtonPress) {
            int code = e.xbutton.button == Button1 ? 5 : e.xbutton.button == Button3 ? 6 : 0;
            if (code == 0) continue;  // middle button, wheel
            page_position(k, s, e.xbutton.x, e.xbutton.y, nx, ny);
            return code;
        }
        if (e.type == KeyPress) {
            int code = key_code(e.xkey);
            if (code == 0) continue;
            page_position(k, s, e.xkey.x, e.xkey.y, nx, ny);
            return code;
        }
    }
}

void window_close() {
    Win& s = win();
    if (!s.dpy) return;
    drop_image(s);
    if (s.gc) XFreeGC(s.dpy, s.gc);
    if (s.win) XDestroyWindow(s.dpy, s.win);
    XCloseDisplay(s.dpy);
    s = Win{};
}

}  // namespace plotkit::detail
