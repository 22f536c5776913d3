// Figure 2RC2, menu entry 62 ("(62) 2RC2 SDev Indices"): how the spread of the
// one-curve RCS indices of the Yamal data set changes from year to year, beside the
// spread when every index is replaced by a normal deviate of the same rank.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw", runs one-curve RCS into slot 1 and fills, for
// the years from the first one with more than three indices: slot 2 the year's mean
// index (its counts the number of present indices), slot 3 their standard
// deviation, slot 4 the standard deviations in ascending order of the mean, slot 5
// the standard deviation over the mean; slots 9 to 11 the same for the normal
// replacement values (mean, standard deviation, sorted). Writes "R2fig2.col".
void r2fig2();

// Draws the seven stacked panels from slots 1 to 5 and 9 to 11.
void r2fig2d();

}  // namespace figures
