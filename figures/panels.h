// Panel routines every figure draws through: the axis system of a panel with its
// tick origins and steps, curves with missing points, curves drawn thick where the
// sample count is high, and the grey sample-count area behind a panel with its own
// scale at the panel's right edge. All of them place the panel by the store's panel
// rectangle `grl`, `grr`, `grt`, `grb` (page units, y downwards).
//
// Arrays are passed as a pointer to their first element: point i (1-based) is
// x[i - 1], as the store's slot columns are passed.
#pragma once

namespace figures {

// Axis system filling the panel rectangle: x from x1 to x2, y from y1 to y2, labels
// at character height 18 in colour 15, origins and steps from xticks and yticks.
// Leaves the kit inside the axis system; the caller ends it with endgrf.
void pavbox(int x1, int x2, double y1, double y2);

// First labelled x value and the step between labels for an axis from x1 to x2.
void xticks(int x1, int x2, int& origin, int& step);

// First labelled y value and the step between labels for an axis from y1 to y2.
void yticks(double y1, double y2, double& origin, double& step);

// Draws the curve through points 1..n, leaving out every segment that touches a
// point whose flag is 0.
void line_miss(int n, const double* x, const double* y, const int* flags);

// Draws the curve thin where counts are positive and thick (line width 4) where
// they pass `threshold`; the line width is 1 afterwards.
void thickthin(int n, const double* x, const double* y, const int* counts, int threshold);

// Grey sample-count area of counts 1..n over the width of the panel, with its scale
// labels and "Sample Count" at the right edge. Drawn in page units, before pavbox.
void plot_trees(int n, const int* counts);

// As plot_trees, with the scale chosen from the larger of the largest count and
// `lowest_top`.
void plot_treesq(int n, const int* counts, int lowest_top);

// Top of the count scale for the largest count c (plot_trees' scale table).
long long count_scale(long long c);

// The four labels m/4, 2m/4, 3m/4 and m of a count scale at the panel's right edge,
// right-aligned to the width of m, in the current colour and height.
void count_scale_labels(long long m);

}  // namespace figures
