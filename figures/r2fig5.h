// Figure 2RC5, menu entry 65 ("(65) 2RC5 1, 2 and 3 RCS"): the Yamal series split
// by growth rate into three RCS groups with a regional curve each: the three curves
// beside the all-series curve, the three sub-sample chronologies without and with
// the mean-single group adjustment, the two overall chronologies and the
// sub-sample counts.
#pragma once

namespace figures {

// Loads "../../raw/rcs/yml-all.raw" and runs three-curve RCS of normal-deviate
// indices twice: into slot 1 without and into slot 11 with the group adjustment.
// Per pass c: slot c the chronology smoothed over `cdsp` = 50 years, slots c + 1 to
// c + 3 the group curves by ring age and c + 4 the all-series curve (with counts and
// flags), slots c + 5 to c + 7 the smoothed group chronologies. Writes "R2fig5.col".
void r2fig5();

// Draws the five stacked panels from slots 1 to 8 and 11 to 18.
void r2fig5d();

}  // namespace figures
