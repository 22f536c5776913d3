// RCS chronologies and signal-free passes: one pass builds the regional curves from
// `fx`, the indices and the group and all-series chronologies; the driver repeats it
// on the measurements divided by the chronology until the chronology stops changing
// or the pass limit is reached, then computes the curve statistics and smooths the
// chronologies. Progress lines go to "Journal.prn" when `journal` is on.
#pragma once

#include <iosfwd>
#include <string_view>

namespace stand {

// Group chronologies 1..`cur` from `dx` and the all-series column 12 by `src` and `bfc`.
void rcs_crn();

// One RCS pass: curves, curve values, indices, chronologies.
void det_sf_rcs();

// The RCS driver (`idt` = -2): groups, signal-free passes, curve statistics and the
// smoothed chronologies `xcsm`.
void rcs_detrend();

// ---- Shared with the pipeline and the individual-curve passes ----------------------

// `xcsm`: splines of `cdsp` years through the present rows of column 12 (rows
// 1..`xyr`) and of each group with series (its rows `xfa`..`xla`).
void smooth_chronologies();

// Opens "Journal.prn" (it must exist) for appending when `journal` is on; a failed
// open is shown by io_err("Open App", "Journal.prn") and stops the program.
void open_journal(std::ofstream& out);

// Name of the progress file.
constexpr std::string_view journal_file = "Journal.prn";

}  // namespace stand
