// The short-slope experiment on the Finnish trees with expected ratios that keep
// each trend's slope and take the mean of the observed signal-free ratio of its run
// to the unaltered run. No menu entry reaches it; it leaves the store in the slot
// layout of the step and slope experiments' views.
#pragma once

namespace library {

// Loads "../../raw/rcs/finnmrg.raw" three times, multiplies the rings by the
// slopes +0.001, 0 and -0.001 per year, standardises each run plain, RCS and
// signal-free (slots 1..9, age curves 12..17, ratios 36..39), keeps the trends in
// 50..52 with 50 and 52 shifted to the mean observed ratios 3/5 and 7/5, and
// writes the 21 span records to "zzz.prn".
void rc_sm03();

}  // namespace library
