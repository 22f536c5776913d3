// Supplementary figure R2SM1, menu entry 71 ("(71) R2SM1 Yanmal SD PTrans"): the
// spread of the indices per year, as in figure 2RC2, for one-curve RCS of adaptively
// power-transformed ring widths with residual indices.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw", runs the RCS into slot 1 and fills slots 2 to
// 4 (year mean with its counts, standard deviation, standard deviations sorted on
// the mean) for the years from the first one with more than three indices; slot
// 21 keeps the panel title and label. Writes "R2sm1.col".
void r2sm1();

// Draws the three stacked panels from slots 2 to 4 and the names of slot 21.
void r2sm1d();

}  // namespace figures
