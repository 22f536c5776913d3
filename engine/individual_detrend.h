// Individual-curve detrending (`idt` other than -2): a growth curve fitted to each
// series by itself, with fallbacks to simpler curves, indices and the all-series
// chronology, repeated in signal-free passes until the chronology's high
// frequencies stop changing. Progress lines go to "Journal.prn" when `journal` is on.
#pragma once

namespace stand {

// One pass: every series fitted by its method `jdt` (falling back where the fit
// fails), `cx` floored at 0.02, then `dx` and the all-series chronology.
void det_sf_cur();

// The individual-curve driver with signal-free passes and the journal lines.
void cur_detrend();

}  // namespace stand
