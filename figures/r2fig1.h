// Figure 2RC1, menu entry 61 ("(61) 2RC1 Pith Offset"): how counting ring ages from
// the pith instead of the first measured ring changes the regional curves and the
// RCS chronologies of three data sets (Tornetrask density, Tornetrask ring widths
// and a Chinese ring-width set), each standardised without and with pith offset.
#pragma once

#include <string>

namespace figures {

// Loads the three data sets with their pith files, runs one-curve signal-free RCS
// on each without and with pith offset, keeps the smoothed chronologies (slots d and
// d + 6, d = 1..3) and regional curves (slots d + 3 and d + 9), writes "R2fig1.col".
void r2fig1();

// Draws the three regional-curve panels and the three chronology panels from slots
// 1 to 12 and the titles in `cnam`(10) to `cnam`(15).
void r2fig1d();

// ---- Steps of r2fig1 --------------------------------------------------------------

// One row of a table whose columns come in groups of a count and two values: the
// first field (age or year, I4), then each group as "I8,2F8.3" where it has data and
// 24 blanks where it has none. Groups without data at the end of the row are left
// out, so "(I4,3(I8,2F8.3))", "(I4,24X,2(I8,2F8.3))" and "(I4,I8,2F8.3)" are its
// forms.
struct GroupValue {
    bool present = false;
    int count = 0;
    double a = 0.0, b = 0.0;
};
std::string pith_row(int first, const GroupValue (&groups)[3]);

}  // namespace figures
