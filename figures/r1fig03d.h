// The calendar-year view of the step and slope experiments (entries 6, 8, 11, 34,
// 36 to 41): the plain, RCS and signal-free chronologies of the three runs and the
// ratios of runs 1 and 3 to the middle run, with the expected trends of the slope
// experiments; writes the view's column file.
#pragma once

namespace figures {

// Draws the five panels from the slots the experiment left and, for variants 1 to
// 5, writes "R1fig5.col", "R1fig8.col", "R1fig3.col", "R1sm4.col" or "R1sm6.col".
// Variant 6 (the age-class sets) writes nothing: their computation wrote the file.
void r1fig03d(int variant);

}  // namespace figures
