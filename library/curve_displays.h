// One-page display of an RCS standardisation: the regional curves by ring age or by
// radius class with their spread, sample counts and the curves of each RCS group
// above the chronology with its spread and smoothed line; the dispatcher that shows
// the display fitting the method last used, and its EPS copy. No menu entry
// reaches them; they change nothing but the panel rectangle, `psok` and the kit.
#pragma once

namespace library {

// Regional-curve panel by ring age over the window `rdfy`..`rdly` (upper half).
void plot_deta();

// Regional-curve panel by radius class over the window `rdfy`..`rdly` (upper half);
// nothing when fewer than two radius classes hold data.
void plot_detb();

// Chronology panel over the calendar years `cdfy`..`cdly` (lower half).
void plot_detc();

// The detrending display: the one-series display of an individual-curve run, else
// the regional curves (by radius when `trc` = 2, else by age) above the chronology.
void plot_det();

// Writes plot_det's display to "detrend.eps" (k = 1) or plot_core's to "Trees.eps"
// (k = 2), titled with the target slot's name. Any other k writes nothing.
void plot_ps(int k);

}  // namespace library
