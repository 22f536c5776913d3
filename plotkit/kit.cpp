// The kit's state machine: device and page selection, settings, and the drawing
// routines that add primitives to the display list.
#include "plotkit/plotkit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "plotkit/devices.h"
#include "plotkit/kit_draw.h"
#include "support/fixed_text.h"

// The font and drawing libraries keep caches for the whole run by design; the leak
// checker of sanitized builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name; each "leak:" line silences reports whose stack
    // passes through that library.
    return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libpixman-1.so\nleak:libX11.so\nleak:libfreetype.so\n";
}

namespace plotkit::detail {

// The one state shared by all routines, built at the first call and kept until the program exits.
KitState& kit() {
    static KitState state;
    return state;
}

// Takes the defaults from a fresh KitState, so they are written down in one place only. Device
// request, page size, window geometry, light or dark mode and file name are left alone, which lets
// them be set before disini.
void reset_settings(KitState& k) {
    KitState d;
    k.colour = d.colour;
    k.width = d.width;
    k.type = d.type;
    k.pattern = d.pattern;
    k.height = d.height;
    k.hname = d.hname;
    k.mono = d.mono;
    k.ax[0] = d.ax[0];
    k.ax[1] = d.ax[1];
    k.neglog_on = d.neglog_on;
    k.neglog_eps = d.neglog_eps;
    k.axs_x = d.axs_x;
    k.axs_y = d.axs_y;
    k.axs_l = d.axs_l;
    k.axs_h = d.axs_h;
    k.axis_open = false;
}

// Compares at most four characters, ignoring case, so "reverse" matches "REVERS". A shorter word
// must match in full: "EPS" is accepted, but "EPSX" differs at the fourth character. The loop
// stops at the first difference or common end, so it doesn't read past the end of a short string.
bool keyword(const char* given, const char* word) {
    if (given == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        char a = static_cast<char>(std::toupper(static_cast<unsigned char>(given[i])));
        char b = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
        if (a != b) return false;
        if (a == '\0') return true;
    }
    return true;
}

// Only the letters in axes are converted, so axis itself must be given in upper case.
bool names_axis(const char* axes, char axis) {
    if (axes == nullptr) return false;
    for (const char* c = axes; *c; ++c)
        if (std::toupper(static_cast<unsigned char>(*c)) == axis) return true;
    return false;
}

// The second step is needed because % keeps the sign in C++: 17 gives 1, and -1 gives -1 + 16 =
// 15.
int colour_index(long i) { return static_cast<int>(((i % 16) + 16) % 16); }

namespace {

// Runs at exit. A screen page that was never ended by disfin or erase still counts if something
// was drawn on it.
void print_summary() {
    KitState& k = kit();
    if (k.open && k.device == Device::Screen && !k.list.empty()) ++k.pages_drawn;
    k.open = false;
    window_close();
    if (k.used_real_device) {
        std::printf("Plot pages drawn: %d, EPS files written: %d\n", k.pages_drawn, k.eps_written);
        std::fflush(stdout);
    }
}

void note_real_device(KitState& k) {
    // The flag lives outside KitState, so replacing the state in headless::reset() can't register
    // the handler twice. As the state exists before this registration, the handler runs before the
    // state is destroyed.
    static bool registered = false;
    k.used_real_device = true;
    if (!registered) {
        registered = true;
        std::atexit(print_summary);
    }
}

// Ends the current page: counts it and keeps its record.
void finish_page(KitState& k, bool always, bool written) {
    // An empty screen page leaves no trace, while disfin passes always for EPS output, where even
    // an empty page is recorded.
    if (k.list.empty() && !always) return;
    ++k.pages_drawn;
    headless::PageRecord r;
    r.device = k.device == Device::Eps ? "eps" : "screen";
    if (k.device == Device::Eps) r.file = k.file;
    r.written = written;
    // Copied only for the headless device; a real run would otherwise hold the primitives of all
    // its finished pages in memory.
    if (k.headless) r.primitives = k.list;
    k.page_records.push_back(std::move(r));
}

// Copies the current settings into the primitive, so a later setclr or linwid affects only what is
// drawn after it.
Primitive styled(Kind kind) {
    const KitState& k = kit();
    Primitive p;
    p.kind = kind;
    p.colour = k.colour;
    p.width = k.width;
    p.type = k.type;
    p.height = k.height;
    p.mono = k.mono;
    return p;
}

// Page primitives are clipped to a generous area around the page so that absurd
// coordinates never reach the renderer.
Rect page_bounds() {
    const KitState& k = kit();
    double w = k.page_w, h = k.page_h;
    // For a 2970 x 2100 page this runs from -5940 to 8910 across and from -4200 to 6300 down.
    return {-2 * w, -2 * h, 3 * w, 3 * h};
}

// The origin is the lower left corner and page y grows downwards, so the height is subtracted: fx
// = 300, fy = 1800, fl = 2000 and fh = 1200 give x from 300 to 2300 and y from 600 to 1800.
Rect axis_rect() {
    const KitState& k = kit();
    return {static_cast<double>(k.fx), static_cast<double>(k.fy - k.fh), static_cast<double>(k.fx + k.fl),
            static_cast<double>(k.fy)};
}

bool drawing_open() { return kit().open; }

bool user_open() {
    const KitState& k = kit();
    return k.open && k.axis_open && k.rx.usable && k.ry.usable;
}

}  // namespace

// Adds line pieces clipped to r in the current style.
void add_polyline(const std::vector<Point>& pts, const Rect& r) {
    // One call may add several primitives, or none, since each visible piece becomes its own.
    for (auto& piece : clip_polyline(pts, r)) {
        Primitive p = styled(Kind::Polyline);
        p.points = std::move(piece);
        kit().list.push_back(std::move(p));
    }
}

// Adds a polygon in the current pattern: filled, or its outline for pattern 0.
void add_polygon(const std::vector<Point>& pts, const Rect& r) {
    // An outline needs only two drawable corners, a filled area three.
    if (kit().pattern == 0) {
        std::vector<Point> poly;
        for (const Point& q : pts)
            if (drawable(q)) poly.push_back(q);
        if (poly.size() < 2) return;
        bool inside = true;
        for (const Point& q : poly) inside = inside && r.contains(q);
        if (inside) {
            Primitive p = styled(Kind::Outline);
            p.points = std::move(poly);
            kit().list.push_back(std::move(p));
        } else {
            // Repeating the first corner closes the ring for add_polyline. Clipping it as a line
            // keeps the cut sides open; clip_polygon would add sides along the edge of r that the
            // figure doesn't have.
            poly.push_back(poly.front());
            add_polyline(poly, r);
        }
        return;
    }
    std::vector<Point> clipped = clip_polygon(pts, r);
    if (clipped.size() < 3) return;
    Primitive p = styled(Kind::Filled);
    p.points = std::move(clipped);
    kit().list.push_back(std::move(p));
}

void add_text(const std::string& text, Point at, HAlign h, VAlign v, int height, double angle) {
    // Text is not clipped to a rectangle, so this limit on the anchor is what keeps extreme
    // positions out of the list.
    if (text.empty() || !drawable(at) || std::fabs(at.x) > 1e7 || std::fabs(at.y) > 1e7) return;
    Primitive p = styled(Kind::Text);
    p.points.push_back(at);
    p.text = text;
    p.height = height;
    p.halign = h;
    p.valign = v;
    p.angle = angle;
    kit().list.push_back(std::move(p));
}

// User coordinate to page coordinate along one axis; NaN where it cannot be drawn.
double map_axis(const AxisRange& r, double v, int origin, int length, bool upwards) {
    const KitState& k = kit();
    // Must come before the test for positive values: NaN fails that test too and would be replaced
    // by neglog_eps.
    if (std::isnan(v)) return v;
    if (r.log) {
        if (!(v > 0.0)) {
            if (!k.neglog_on) return std::nan("");
            v = k.neglog_eps;
        }
        v = std::log10(v);
    }
    if (!std::isfinite(v)) return std::nan("");
    // On a log axis a and e are themselves logarithms. With a = 0, e = 3 and v = 100, t is 2/3; an
    // origin of 300 and a length of 900 give 900, or upwards from 1800 give 1200.
    double t = (v - r.a) / (r.e - r.a);
    double p = upwards ? origin - t * length : origin + t * length;
    return std::isfinite(p) ? p : std::nan("");
}

// If either coordinate comes back as NaN, drawable() rejects the point, so a curve breaks there
// and a polygon loses that corner.
Point map_user(double x, double y) {
    const KitState& k = kit();
    return {map_axis(k.rx, x, k.fx, k.fl, false), map_axis(k.ry, y, k.fy, k.fh, true)};
}

}  // namespace plotkit::detail

namespace plotkit {

using namespace detail;

// ---- Output device and page --------------------------------------------------------

void metafl(const char* device) {
    // Only notes the request, which takes effect at the next disini. An unknown name keeps the
    // earlier request.
    KitState& k = kit();
    if (keyword(device, "EPS")) k.requested = Device::Eps;
    else if (keyword(device, "XWIN") || keyword(device, "CONS")) k.requested = Device::Screen;
}

void window(int x, int y, int w, int h) {
    KitState& k = kit();
    k.win_x = x;
    k.win_y = y;
    // If one side is too small, both are replaced; the position is kept as given.
    if (w < 200 || h < 200) {
        w = 1280;
        h = 905;
    }
    k.win_w = w;
    k.win_h = h;
}

void setpag(const char* page) {
    KitState& k = kit();
    if (keyword(page, "DA4L")) {
        k.page_w = 2970;
        k.page_h = 2100;
    } else if (keyword(page, "DA3P")) {
        k.page_w = 2970;
        k.page_h = 4200;
    }
}

void scrmod(const char* mode) {
    if (keyword(mode, "REVERS")) kit().light = true;
    else if (keyword(mode, "NORMAL")) kit().light = false;
}

// These three are accepted but change nothing.
void winmod(const char*) {}
void csrmod(const char*, const char*) {}
void setvlt(const char*) {}

void simplx() { kit().mono = false; }

// Any name containing "courier", in any case, selects the monospaced face; other names and null
// select the proportional one.
void psfont(const char* name) {
    std::string n = name ? name : "";
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    kit().mono = n.find("COURIER") != std::string::npos;
}

// Stores a copy, because the name is read only later, in disfin.
void setfil(std::string_view file) { kit().file = std::string(rcs::trim(file)); }

void disini() {
    KitState& k = kit();
    // Has to come first: the record needs the old device and the old list, both of which are
    // replaced below.
    if (k.open && k.device == Device::Screen) finish_page(k, false, false);
    reset_settings(k);
    k.list.clear();
    ++k.generation;
    Device d = k.requested;
    if (d == Device::Screen && !k.headless) {
        window_open(k);  // throws when no display is available
        note_real_device(k);
    }
    if (d == Device::Eps && !k.headless) note_real_device(k);
    // Set only after window_open has returned, so if it throws, a kit that was closed stays
    // closed.
    k.device = d;
    k.open = true;
}

// A second call does nothing. The list isn't cleared here, so the finished page can still be shown
// and inspected.
void disfin() {
    KitState& k = kit();
    if (!k.open) return;
    if (k.device == Device::Eps) {
        bool written = false;
        if (k.write_eps) {
            std::string reason;
            // Written before finish_page, since the page record carries the result.
            written = eps_write(k, k.file, reason);
            if (!written)
                std::fprintf(stderr, "Cannot write EPS file %s: %s\n", k.file.c_str(), reason.c_str());
        }
        if (written) {
            ++k.eps_written;
            k.eps_names.push_back(k.file);
        } else if (!k.write_eps) {
            // With writing switched off the name is still listed, but eps_written doesn't count
            // it.
            k.eps_names.push_back(k.file);
        }
        finish_page(k, true, written);
    } else {
        finish_page(k, false, false);
        if (!k.headless) window_show(k);
    }
    k.open = false;
    k.axis_open = false;
}

// Starts a blank page but keeps the settings and the axis system. The generation is raised with
// the clearing so that a picture drawn from the old list is discarded.
void erase() {
    KitState& k = kit();
    if (!k.open) return;
    finish_page(k, false, false);
    k.list.clear();
    ++k.generation;
}

void sendbf() {
    KitState& k = kit();
    // The headless image needs no refresh, as it is brought up to date when it is read.
    if (!k.headless && window_exists()) window_show(k);
}

// ---- Drawing ------------------------------------------------------------------------

void curve(const double* x, const double* y, int n) {
    if (!user_open() || n <= 0 || x == nullptr || y == nullptr) return;
    std::vector<Point> pts(static_cast<std::size_t>(n));
    // Points that can't be mapped stay in as NaN, so the curve shows a gap there and the
    // neighbours aren't joined across it.
    for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = map_user(x[i], y[i]);
    add_polyline(pts, axis_rect());
}

void rline(double x1, double y1, double x2, double y2) {
    if (!user_open()) return;
    add_polyline({map_user(x1, y1), map_user(x2, y2)}, axis_rect());
}

void rlarea(const double* x, const double* y, int n) {
    if (!user_open() || n <= 0 || x == nullptr || y == nullptr) return;
    std::vector<Point> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = map_user(x[i], y[i]);
    add_polygon(pts, axis_rect());
}

void shdcrv(const double* x1, const double* y1, int n1, const double* x2, const double* y2, int n2) {
    if (!user_open() || x1 == nullptr || y1 == nullptr || x2 == nullptr || y2 == nullptr) return;
    // The area between two curves needs both of them.
    if (n1 <= 0 || n2 <= 0) return;
    std::vector<Point> pts;
    pts.reserve(static_cast<std::size_t>(std::max(n1, 0) + std::max(n2, 0)));
    for (int i = 0; i < n1; ++i) pts.push_back(map_user(x1[i], y1[i]));
    // The second curve is added backwards so that the outline runs round the area: A B C and D E F
    // give A B C F E D. In forward order the joining sides could cross.
    for (int i = n2 - 1; i >= 0; --i) pts.push_back(map_user(x2[i], y2[i]));
    add_polygon(pts, axis_rect());
}

// Takes page coordinates, so it works between disini and disfin even without an axis system.
void line(int nx1, int ny1, int nx2, int ny2) {
    if (!drawing_open()) return;
    add_polyline({{static_cast<double>(nx1), static_cast<double>(ny1)}, {static_cast<double>(nx2), static_cast<double>(ny2)}},
                 page_bounds());
}

void areaf(const int* nx, const int* ny, int n) {
    if (!drawing_open() || n < 3 || nx == nullptr || ny == nullptr) return;
    std::vector<Point> pts(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pts[static_cast<std::size_t>(i)] = {static_cast<double>(nx[i]), static_cast<double>(ny[i])};
    add_polygon(pts, page_bounds());
}

void messag(std::string_view text, int nx, int ny) {
    if (!drawing_open()) return;
    // Trailing blanks and NULs, as left by fixed-length text buffers, are cut off. Text made up of
    // nothing else ends up empty, and add_text then adds nothing.
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    add_text(std::string(text.substr(0, n)), {static_cast<double>(nx), static_cast<double>(ny)}, HAlign::Left,
             VAlign::Top, kit().height, 0.0);
}

// disini puts this and the four settings below back to their defaults, so they have to be set
// after it.
void setclr(int colour) { kit().colour = colour_index(colour); }
void linwid(int width) { kit().width = width; }
void lintyp(int type) { kit().type = type; }
void shdpat(long pattern) { kit().pattern = pattern; }
void height(int h) { kit().height = h; }

// ---- Input --------------------------------------------------------------------------

int csrpos(int& nx, int& ny) {
    KitState& k = kit();
    // Counted before anything can fail, so a call that ends in an exception is included.
    ++k.csrpos_calls;
    if (k.headless) {
        if (k.events.empty()) throw headless::NoMoreInput();
        ScriptedEvent e = k.events.front();
        k.events.pop_front();
        nx = e.nx;
        ny = e.ny;
        return e.code;
    }
    // The window must already exist, because waiting doesn't create one; without it nx and ny stay
    // unchanged and the call throws.
    if (window_exists()) return window_wait(k, nx, ny);
    throw std::runtime_error("no window to wait for a key or click");
}

}  // namespace plotkit
