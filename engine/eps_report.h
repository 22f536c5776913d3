// Running RBar and EPS report: the common signal of RCS indices against that of
// spline-detrended indices of the same data set, year by year, with EPS values
// adjusted by the ratio of the two chronologies' spreads.
#pragma once

#include <iosfwd>

namespace stand {

// Runs `detrend` twice (RCS into slot 1 with the caller's settings and `cf` = 1; a
// spline of w years into slot 4), fills slots 2, 3, 5, 6 and 8 to 19 with the
// spreads, running RBar and EPS series, and writes the report records to `out`
// (the caller opens "EPS_TornTRW.prn" and closes it). Leaves `cf` = 1, `idt` = w.
void eps_prep1(int w, std::ostream& out);

}  // namespace stand
