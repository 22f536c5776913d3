// The display list: everything drawn on the current page, as page-coordinate
// primitives (0.1 mm units, origin upper left, y downwards). Every output device
// renders this list.
#pragma once

#include <string>
#include <vector>

namespace plotkit {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

enum class Kind {
    Polyline,  // open line through the points
    Filled,    // polygon filled (even-odd)
    Outline,   // closed polygon, outline only
    Text,      // text anchored at points[0]
};

// Text anchors, in the text's own frame (before rotation).
enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Baseline };

struct Primitive {
    Kind kind = Kind::Polyline;
    std::vector<Point> points;
    std::string text;   // Text only, without trailing blanks
    int colour = 15;    // index 0..15 of the colour table
    int width = 1;      // line width, page units
    int type = 0;       // line type 0..7 (others solid)
    int height = 36;    // Text: height of capital letters, page units
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    double angle = 0.0;  // Text: degrees counterclockwise (90 reads upwards)
    bool mono = false;   // Text: monospaced face
};

}  // namespace plotkit
