// Screen displays of what the standardisation left in the store for one series
// (its measurements with the fitted curve by ring age, its indices with the
// chronology by calendar year), the line-style primitive every detrending display
// draws its curves with, and the sample-count area in user coordinates. No menu
// entry reaches them; they read the store only and draw into the open output.
//
// Arrays are passed as a pointer to their first element: point i (1-based) is
// x[i - 1], as the store's columns are passed.
#pragma once

namespace library {

// Draws y against x in the style (width, type, colour) of plot-line record k, with
// gaps where ok is 0, and the record's label above the panel at pos percent of the
// panel width (negative: no label); then line width 1 and type 0. A record that is
// off, or a k outside the table, draws nothing and changes no style.
void plot_line(int n, const double* x, const double* y, const int* ok, int k, int pos);

// Two panels of the series at position `cc` of the sorted order after an RCS
// standardisation: widths and regional-curve values by ring age, indices and the
// chronology by calendar year, in the styles of records 11 to 14.
void plot_core();

// Two panels of the series at position `cc` after an individual-curve
// standardisation, titled with the method used, in fixed colours.
void det_plot();

// Filled sample-count area of counts 1..n over x 1..n in user coordinates, rising
// from `base` to `height` at the top of the scale, in the given colour, with the
// scale and "Sample Count" at the panel's right edge.
void plot_trees3(int n, const int* counts, const double* x, double height, double base, int colour);

// Bottom of an index axis: cut toward zero to a multiple of 0.1; a bottom at or
// above -1e-9 (or not a number) is raised to at least `floor`.
double index_axis_bottom(double lowest, double floor);

}  // namespace library
