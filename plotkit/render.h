// Rendering of display-list primitives with cairo.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <string>
#include <vector>

#include "plotkit/display_list.h"

namespace plotkit::detail {

// Page-to-device transform: device = offset + scale * page.
struct View {
    double scale = 1.0;
    double off_x = 0.0;
    double off_y = 0.0;
    double min_line = 1.0;  // thinnest line in device units
};

struct Colour {
    double r = 0, g = 0, b = 0;
};

// The page scaled uniformly into a device of w x h and centred.
View fit_page(int page_w, int page_h, double dev_w, double dev_h);

// Colour of index i (0..15) of the "VGA" table, on the light or the dark screen.
Colour vga_colour(int i, bool light);

// Paints the device area w x h with the background.
void paint_background(cairo_t* cr, double w, double h, bool light);

// Draws primitives [from, to) of the list.
void render(cairo_t* cr, const std::vector<Primitive>& list, std::size_t from, std::size_t to,
            const View& view, bool light);

// Advance width of a text at cap height h, in page units.
double text_width(const std::string& text, int h, bool mono);

// Family name of the font file that fontconfig resolved for the face.
std::string font_family(bool mono);

}  // namespace plotkit::detail
