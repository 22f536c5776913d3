// Figure 1 of the first study, menu entry 4 ("( 4) Fig1 Torn All v Living"): the
// RCS result of the whole Tornetrask ring-width collection beside that of its
// living trees alone. Age curves and chronologies, each simple and signal-free,
// over their sample counts.
#pragma once

namespace figures {

// Loads "../../raw/rcs/torn-all.raw" and then "../../raw/rcs/torn-liv.raw", runs
// one-curve RCS on each without and with signal-free passes (slots 1 to 4, their
// age curves in slots 11 to 14), trims the chronologies to the years with more
// than four trees, smooths them, rescales the living ones by G / F, writes two
// trace rows to "zzz.prn" and writes "R1fig1.col".
void r1fig01();

// Draws the four stacked panels: the age curves of the living trees and of all
// trees, then the chronologies of the living trees and of all trees.
void r1fig01d();

// ---- Steps of r1fig01 ------------------------------------------------------------------

// The mean index of the loaded series that `take(series)` accepts: the sum of `dx`
// over all their rings, present or missing, divided by the number of those rings.
// `rings` receives that number. With no ring taken the mean is the neutral 1.0.
double mean_index(bool (*take)(int), int& rings);

// Whether series i counts towards G: it ends after 1950 and has at most 599 rings.
bool counts_towards_g(int i);

// The first row of a slot whose count passes 4 (rows + 1 when there is none).
int first_row_past_four(int slot);

// out[r - 1] = the count of `slot` in the year from_year + r - 1, r = 1..n; 0 for
// years the slot does not cover.
void counts_by_year(int slot, int from_year, int n, int* out);

}  // namespace figures
