// Synthetic ring-width data sets: set k (1 to 999; above 128 the options of k - 128
// repeat) chooses the number of trees and their span, their lengths, straight or
// exponential growth curves, multiplicative noise and a common signal (a step or a
// slope up or down, at the start or the end of the span). The set is loaded into the
// store, its signal kept in slot `cf`, and written as "Rand" + k (I3) + ".raw".
// The generator is seeded at every call, so each set is the same on every run.
#pragma once

namespace library {

// Builds set k in the store and writes its Tucson file. A number outside 1 to 999
// (the file name holds three digits) is refused with a message; nothing changes.
void randgen(int k);

// Imposes on slot `cf` a linear trend of s per year about the count-weighted mean
// position of the years y1 to y2, then rescales the slot to a count-weighted mean
// of 1. A slot without counts stays as it is.
void crn_slope(int y1, int y2, double s);

}  // namespace library
