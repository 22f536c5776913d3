// Curve-group lists: which regional curve each series of the loaded data set helps
// build and which it is divided by, with the RCS settings and the smoothed curves
// of every group, saved beside the data set (yml-all.raw gives yml-all.src) so a
// later run can restore the same grouping ("Select RCS").
#pragma once

#include <string>
#include <string_view>

namespace library {

// The list's file name for the data set `file`: the name up to and including its
// last "." (from the third character on; without one, its first two characters)
// followed by "src".
std::string srcs_file_name(std::string_view file);

// Writes the list of slot `cf`'s data set, replacing any old one: the settings
// codes, every series' groups and the smoothed curves (age curves, or radius-class
// curves when `trc` = 2). An open or series-line failure is shown and the writing ends.
void write_srcs();

// Reads the list back into the settings codes, the series' groups and the smoothed
// curves. A settings value out of range, a missing file or a row out of sequence
// stops the program after its message; a series line that does not belong to the
// loaded series, or a curve span beyond the curve tables, ends the reading with a
// message, the curves unchanged.
void read_srcs();

}  // namespace library
