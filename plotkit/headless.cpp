// The headless device: an in-memory image, scripted input and records of pages.
#include "plotkit/headless.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>

#include "plotkit/kit_state.h"
#include "plotkit/render.h"

namespace plotkit::headless {

using namespace detail;

namespace {

// The rendered image, brought up to date lazily (only new primitives are drawn).
struct Image {
    // The fields below record what the surface was drawn for; drawn counts the primitives already
    // on it. The surface is owned here and released by drop().
    cairo_surface_t* surface = nullptr;
    int w = 0, h = 0;
    std::size_t generation = static_cast<std::size_t>(-1);
    std::size_t drawn = 0;
    bool light = false;
    int page_w = 0, page_h = 0;

    ~Image() { drop(); }
    void drop() {
        if (surface) cairo_surface_destroy(surface);
        surface = nullptr;
    }
};

Image& image() {
    static Image img;
    return img;
}

// Used both for rendering and by page_to_pixel, so the positions reported match the picture.
View image_view() {
    const KitState& k = kit();
    View v = fit_page(k.page_w, k.page_h, k.image_w, k.image_h);
    v.min_line = 1.0;
    return v;
}

cairo_surface_t* rendered() {
    KitState& k = kit();
    Image& img = image();
    // The generation catches a list that was cleared and refilled: five old primitives replaced by
    // five new ones would look unchanged by count. Code that clears the list must therefore raise
    // it too.
    bool fresh = img.surface == nullptr || img.w != k.image_w || img.h != k.image_h ||
                 img.generation != k.generation || img.light != k.light || img.page_w != k.page_w ||
                 img.page_h != k.page_h || img.drawn > k.list.size();
    if (fresh) {
        img.drop();
        img.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, k.image_w, k.image_h);
        img.w = k.image_w;
        img.h = k.image_h;
        img.generation = k.generation;
        img.light = k.light;
        img.page_w = k.page_w;
        img.page_h = k.page_h;
        img.drawn = 0;
        cairo_t* cr = cairo_create(img.surface);
        paint_background(cr, img.w, img.h, img.light);
        cairo_destroy(cr);
    }
    // Later primitives paint over earlier ones, so appending the new ones to the existing picture
    // gives the same order as a full redraw.
    if (img.drawn < k.list.size()) {
        cairo_t* cr = cairo_create(img.surface);
        render(cr, k.list, img.drawn, k.list.size(), image_view(), img.light);
        cairo_destroy(cr);
        img.drawn = k.list.size();
    }
    // Cairo requires a flush before the pixel memory is read directly, as pixel() does.
    cairo_surface_flush(img.surface);
    return img.surface;
}

}  // namespace

// Only stores the choice. The next disini then skips the window, and rendered() notices a changed
// size by itself.
void use(int width_px, int height_px) {
    KitState& k = kit();
    if (width_px < 200 || height_px < 200) {
        width_px = 1280;
        height_px = 905;
    }
    k.headless = true;
    k.image_w = width_px;
    k.image_h = height_px;
}

void reset() {
    KitState& k = kit();
    // The count continues across the reset instead of starting over, so a number used for an
    // earlier page doesn't come back.
    std::size_t gen = k.generation + 1;
    k = KitState{};
    k.generation = gen;
    image().drop();
}

void push_event(int nx, int ny, int code) { kit().events.push_back({nx, ny, code}); }
std::size_t pending_events() { return kit().events.size(); }
int csrpos_calls() { return kit().csrpos_calls; }

const std::vector<Primitive>& display_list() { return kit().list; }

void clear_display_list() {
    kit().list.clear();
    ++kit().generation;
}

// Brings the image up to date first, so a test can draw and read in turn without a separate
// refresh. Positions outside the image throw std::out_of_range.
Rgb pixel(int x_px, int y_px) {
    cairo_surface_t* s = rendered();
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    if (x_px < 0 || y_px < 0 || x_px >= w || y_px >= h) throw std::out_of_range("pixel outside the image");
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows may be padded, so the row offset uses cairo's stride and not four times the width.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* p = data + static_cast<std::ptrdiff_t>(y_px) * stride + static_cast<std::ptrdiff_t>(x_px) * 4;
    // RGB24 is stored as native-endian 32-bit words 0x00RRGGBB.
    unsigned int word = static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8) |
                        (static_cast<unsigned int>(p[2]) << 16) | (static_cast<unsigned int>(p[3]) << 24);
    // Bytes 10 20 30 00 (hex) form the word 0x00302010, which gives red 0x30, green 0x20 and blue
    // 0x10.
    return {static_cast<int>((word >> 16) & 0xff), static_cast<int>((word >> 8) & 0xff), static_cast<int>(word & 0xff)};
}

void save_png(const std::string& path) {
    if (cairo_surface_write_to_png(rendered(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

int image_width() { return kit().image_w; }
int image_height() { return kit().image_h; }

// The result is fractional and isn't limited to the image, so a caller has to round it before
// passing it to pixel().
Point page_to_pixel(double page_x, double page_y) {
    View v = image_view();
    return {v.off_x + v.scale * page_x, v.off_y + v.scale * page_y};
}

const std::vector<PageRecord>& pages() { return kit().page_records; }
const std::vector<std::string>& eps_files() { return kit().eps_names; }
void write_eps(bool on) { kit().write_eps = on; }

std::string font_family(bool mono) { return detail::font_family(mono); }

// Returns copies, so later calls to the kit don't alter a snapshot already taken. The device is
// the one set by the last disini; a metafl call since then doesn't show yet.
Settings settings() {
    const KitState& k = kit();
    Settings s;
    s.open = k.open;
    s.device = k.device == Device::Eps ? "eps" : k.device == Device::Screen ? "screen" : "";
    s.light = k.light;
    s.page_w = k.page_w;
    s.page_h = k.page_h;
    s.colour = k.colour;
    s.width = k.width;
    s.type = k.type;
    s.height = k.height;
    s.hname = k.hname;
    s.pattern = k.pattern;
    s.mono = k.mono;
    // The pointers let one loop fill both axes: ax[0] goes to x and ax[1] to y.
    AxisSettings* out[2] = {&s.x, &s.y};
    for (int i = 0; i < 2; ++i) {
        out[i]->log = k.ax[i].log;
        out[i]->labels = k.ax[i].labels;
        out[i]->digits = k.ax[i].digits;
        out[i]->ticks = k.ax[i].ticks;
        out[i]->ticks_inside = k.ax[i].ticks_inside;
        out[i]->title = k.ax[i].title;
    }
    s.axis_open = k.axis_open;
    s.file = k.file;
    return s;
}

}  // namespace plotkit::headless
