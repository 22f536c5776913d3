/*
 * Draws display-list primitives with cairo and measures text in the same fonts. A caller gets a
 * View, for instance from fit_page, and passes it to render, which walks a range of the list in
 * order, sending texts to draw_text and shapes through path. Page and device y both grow
 * downwards, so the View only scales and shifts. Text heights are cap heights, and the two kept
 * Measure contexts supply the ratio that turns them into font sizes, both for drawing and for
 * text_width.
 */
#include "plotkit/render.h"

#include <cairo-ft.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace plotkit::detail {

namespace {

constexpr double pi = 3.14159265358979323846;

const char* face_name(bool mono) { return mono ? "DejaVu Sans Mono" : "DejaVu Sans"; }

// Hinting is off so that advances grow in proportion to the font size; text_width measures at size
// 100 and scales the result, which would otherwise drift from the drawn text.
void select_face(cairo_t* cr, bool mono) {
    cairo_select_font_face(cr, face_name(mono), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

// A scratch context for measuring text; one per face, kept for the run.
struct Measure {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double cap_ratio = 0.73;  // cap height / font size
    explicit Measure(bool mono) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
        cr = cairo_create(surface);
        select_face(cr, mono);
        cairo_set_font_size(cr, 100.0);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, "H", &ext);
        // An H that is 72 units high at size 100 gives 0.72. A face that yields no measurable H
        // keeps the default, so the ratio is never zero when draw_text and text_width divide by
        // it.
        if (ext.height > 1.0) cap_ratio = ext.height / 100.0;
    }
    ~Measure() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would destroy the same context and surface twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
};

Measure& measure(bool mono) {
    static Measure sans(false);
    static Measure fixed(true);
    return mono ? fixed : sans;
}

// Dash patterns in page units for line types 1..7.
void set_dash(cairo_t* cr, int type, double scale) {
    static const std::array<std::array<double, 4>, 8> patterns{{
        {0, 0, 0, 0},
        {3, 12, 0, 0},
        {30, 20, 0, 0},
        {30, 15, 3, 15},
        {50, 20, 0, 0},
        {80, 25, 0, 0},
        {60, 20, 10, 20},
        {100, 30, 0, 0},
    }};
    // Type 0 and unknown types are solid; row 0 of the table only makes the row number equal the
    // type.
    if (type < 1 || type > 7) {
        cairo_set_dash(cr, nullptr, 0, 0.0);
        return;
    }
    const auto& p = patterns[static_cast<std::size_t>(type)];
    double d[4];
    // A zero third entry marks a plain dash and gap. Type 3 at scale 0.5 becomes 15, 7.5, 1.5, 7.5
    // device units.
    int n = p[2] > 0 ? 4 : 2;
    for (int i = 0; i < n; ++i) d[i] = p[static_cast<std::size_t>(i)] * scale;
    cairo_set_dash(cr, d, n, 0.0);
}

void set_colour(cairo_t* cr, int index, bool light) {
    Colour c = vga_colour(index, light);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void path(cairo_t* cr, const std::vector<Point>& pts, const View& v) {
    bool first = true;
    for (const Point& p : pts) {
        double x = v.off_x + v.scale * p.x, y = v.off_y + v.scale * p.y;
        if (first) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
        first = false;
    }
}

// Texts come from data files and may be Latin-1; cairo needs UTF-8 (an invalid
// string would stop all further drawing on the context).
std::string as_utf8(const std::string& t) {
    bool valid = true;
    for (std::size_t i = 0; i < t.size() && valid;) {
        auto c = static_cast<unsigned char>(t[i]);
        // The lead byte gives the sequence length, 0 for a byte that cannot start one. The size
        // test stops a sequence cut off at the end from being read past the string. One bad
        // sequence makes the whole text count as Latin-1.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > t.size()) {
            valid = false;
            break;
        }
        for (std::size_t j = 1; j < n; ++j)
            if ((static_cast<unsigned char>(t[i + j]) >> 6) != 0x2) valid = false;
        i += n;
    }
    std::string out;
    out.reserve(t.size() * 2);
    for (char ch : t) {
        auto c = static_cast<unsigned char>(ch);
        // Control characters, line breaks and tabs included, become blanks.
        if (c < 0x20 || c == 0x7f) {
            out += ' ';
        } else if (c < 0x80 || valid) {
            out += ch;
        } else {
            // A Latin-1 byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void draw_text(cairo_t* cr, const Primitive& p, const View& v, bool light) {
    if (p.points.empty() || p.text.empty() || p.height <= 0) return;
    double cap = p.height * v.scale;
    // Written as a negation so that NaN is rejected too, along with texts too small to see or
    // absurdly large.
    if (!(cap > 0.05) || cap > 1e5) return;
    Measure& m = measure(p.mono);
    cairo_save(cr);
    select_face(cr, p.mono);
    cairo_set_font_size(cr, cap / m.cap_ratio);
    const std::string text = as_utf8(p.text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    double dx = 0.0;
    if (p.halign == HAlign::Centre) dx = -ext.x_advance / 2.0;
    if (p.halign == HAlign::Right) dx = -ext.x_advance;
    // The text is drawn from its baseline, so Top moves the baseline down by a full cap height and
    // Centre by half; otherwise it lies on the anchor point.
    double dy = 0.0;
    if (p.valign == VAlign::Top) dy = cap;
    if (p.valign == VAlign::Centre) dy = cap / 2.0;
    // The anchor becomes the origin before rotating, so the text turns about it and dx, dy apply
    // along the turned text.
    cairo_translate(cr, v.off_x + v.scale * p.points[0].x, v.off_y + v.scale * p.points[0].y);
    // With y downwards cairo turns clockwise for positive angles; the minus makes positive angles
    // counterclockwise.
    if (p.angle != 0.0) cairo_rotate(cr, -p.angle * pi / 180.0);
    set_colour(cr, p.colour, light);
    cairo_move_to(cr, dx, dy);
    cairo_show_text(cr, text.c_str());
    // cairo_restore does not bring back the path, so the point left by cairo_show_text is cleared
    // here.
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace

// The smaller ratio wins and the spare room is split evenly: a 1000 x 500 page on a 200 x 200
// device gets scale 0.2, off_x 0 and off_y 50. Page sizes below 1 count as 1, which avoids a
// division by zero.
View fit_page(int page_w, int page_h, double dev_w, double dev_h) {
    View v;
    double pw = std::max(1, page_w), ph = std::max(1, page_h);
    v.scale = std::min(dev_w / pw, dev_h / ph);
    v.off_x = (dev_w - v.scale * pw) / 2.0;
    v.off_y = (dev_h - v.scale * ph) / 2.0;
    return v;
}

Colour vga_colour(int i, bool light) {
    static const std::array<std::array<int, 3>, 16> table{{
        {0, 0, 0},       {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
        {170, 0, 0},     {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
        {85, 85, 85},    {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
        {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
    }};
    // The second modulo step handles negative indices: -1 becomes 15.
    i = ((i % 16) + 16) % 16;
    // Only black and white trade places on the light screen; the other colours are the same on
    // both.
    if (light && (i == 0 || i == 15)) i = 15 - i;
    const auto& c = table[static_cast<std::size_t>(i)];
    return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
}

void paint_background(cairo_t* cr, double w, double h, bool light) {
    cairo_save(cr);
    set_colour(cr, 0, light);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

void render(cairo_t* cr, const std::vector<Primitive>& list, std::size_t from, std::size_t to,
            const View& view, bool light) {
    to = std::min(to, list.size());
    cairo_save(cr);
    // Even-odd filling leaves an area that a polygon encloses twice unfilled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (std::size_t i = from; i < to; ++i) {
        const Primitive& p = list[i];
        switch (p.kind) {
        case Kind::Text:
            draw_text(cr, p, view, light);
            break;
        case Kind::Filled:
            if (p.points.size() < 3) break;
            set_colour(cr, p.colour, light);
            path(cr, p.points, view);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::Polyline:
        case Kind::Outline: {
            if (p.points.size() < 2) break;
            set_colour(cr, p.colour, light);
            // Lines never get thinner than min_line, and widths from 2 up get at least twice that.
            // At scale 0.43 with min_line 1, width 1 gives 1 and width 2 gives 2, so they stay
            // distinct.
            double w = std::max(std::max(p.width, 0) * view.scale, view.min_line);
            if (p.width >= 2) w = std::max(w, 2.0 * view.min_line);
            cairo_set_line_width(cr, w);
            // Set for every line, since a dash pattern stays in the context until replaced.
            set_dash(cr, p.type, view.scale);
            path(cr, p.points, view);
            if (p.kind == Kind::Outline) cairo_close_path(cr);
            cairo_stroke(cr);
            break;
        }
        }
    }
    cairo_restore(cr);
}

double text_width(const std::string& text, int h, bool mono) {
    if (text.empty() || h <= 0) return 0.0;
    Measure& m = measure(mono);
    cairo_set_font_size(m.cr, 100.0);
    cairo_text_extents_t ext;
    cairo_text_extents(m.cr, as_utf8(text).c_str(), &ext);
    // An advance of 250 at size 100 with ratio 0.72 and h = 36 gives 2.5 * 50 = 125.
    return ext.x_advance / 100.0 * (h / m.cap_ratio);
}

std::string font_family(bool mono) {
    Measure& m = measure(mono);
    cairo_scaled_font_t* sf = cairo_get_scaled_font(m.cr);
    if (cairo_scaled_font_get_type(sf) != CAIRO_FONT_TYPE_FT) return {};
    FT_Face face = cairo_ft_scaled_font_lock_face(sf);
    // The name belongs to the face, so it is copied before the unlock.
    std::string family = (face && face->family_name) ? face->family_name : "";
    cairo_ft_scaled_font_unlock_face(sf);
    return family;
}

}  // namespace plotkit::detail
