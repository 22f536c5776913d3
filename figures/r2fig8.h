// Figure 2RC8, menu entry 68 ("(68) 2RC8 MRCS Random"): multi-curve RCS of random
// pseudo data. Series drawn at random from the signal-free Yamal set are spread
// evenly over 2000 pseudo years and multiplied by a known sine signal; the set is
// standardised with one, two and three RCS curves, without and with the mean-single
// group adjustment, and the 500-year smoothed chronologies are set against the
// signal.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw", builds the pseudo data set, runs the six
// standardisations into slots 9 to 14 and 19 to 24 and writes "R2fig8.col".
void r2fig8();

// Draws the five stacked panels from the slots r2fig8 leaves.
void r2fig8d();

// Replaces the loaded tree set by a pseudo data set over the pseudo years 1..span:
// about n (span - 60) / span series, each the curve-building values (`fx`) of a
// loaded series drawn at random (with replacement, from the generator's current
// stream), multiplied year by year by rows 1..span of `slot`. No series ends after
// the span; a drawn series longer than the span keeps its first span rings. With a
// span of 60 years or less, or no series loaded to draw from, the set is left
// empty. The set stops, with a message, where it would pass the store's 6000
// series or 1,500,000 rings.
void rcs_randsf(int n, int span, int slot);

// ---- Steps --------------------------------------------------------------------------

// The pseudo years of entry 68.
constexpr int pseudo_span = 2000;

// The sine signal of pseudo year r: 1 + 0.5 sin(pi (r + 750) / 500).
double sine_signal(int r);

// A signal value as a ratio: a fall below 1 becomes the reciprocal of the same rise
// above 1 (v < 1 gives 1 / (2 - v)); values of 1 or more stay.
double as_ratio(double v);

}  // namespace figures
