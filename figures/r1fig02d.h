// The ring-age view of the step and slope experiments (entries 5, 7, 32, 33, 35):
// the RCS and signal-free age curves of the three runs, and the ratios of runs 1
// and 3 to the middle run, against ring age; writes the view's column file.
#pragma once

namespace figures {

// Draws the four panels from the slots the experiment left (age curves 12..17,
// legends and title `cnam`(30..33), counts `mcnt`(., 12)) and writes the column file
// of the variant: 1 "R1fig4.col" (short step), 2 "R1sm2.col" (slope), 3 "R1fig2.col"
// (long step), 4 "R1sm3.col" and 5 "R1sm5.col" (slope without mean or slope).
void r1fig02d(int variant);

}  // namespace figures
