// Writers of ring-width data sets and pith files: any per-ring array of the store
// (raw widths, transformed values, curve-building values, curves, indices,
// prewhitened indices) as a Tucson decadal, keyword ("HEADER:") or compact file
// that the engine's readers load again, and the pith file of the loaded series.
// Series are written in sorted order (`tre`). Every file is created or replaced.
//
// A data set the format cannot hold is not written at all: a present value that
// would read back as a missing ring (negative, or not a number), a value or year
// too wide for its field, a series too long for the keyword format's length field,
// a blank name, or (Tucson) a series that would read back joined to the one
// before. One message names the file, the reason and the series; any old file of
// that name is left as it was.
#pragma once

#include <string_view>

#include "engine/detdata.h"

namespace library {

// A per-ring array of the store (`x`, `tx`, `fx`, `cx`, `dx` or `ax`).
using RingArray = rcs::Vec<double, detdata::max_rings>;

// "(A10,I6,F8.1)" per series: name, pith year, distance to the pith / 10.
void write_pith(std::string_view file);

// Tucson decadal file in thousandths of a millimetre: missing rings -9990, the end
// marker -9999, a width of 0.999 mm written 998 so the marker stays unique.
void write_raw(std::string_view file, const RingArray& values);

// Keyword file: a "HEADER:" block per series, then the values "(10I6)" in
// thousandths (missing rings -9990), the last line filled up with zeros.
void write_heidel(std::string_view file, const RingArray& values);

// Compact file: per series a header line and the values "(19I4)", in thousandths,
// or in hundredths for the whole file when any value exceeds 9.8; missing -999.
void write_compact(std::string_view file, const RingArray& values);

// Writes each array whose button (219 to 224 for `x`, `tx`, `fx`, `cx`, `dx`,
// `ax`) is highlighted as `dirr`/`namr` + its extension in the format `rft`
// (1 Tucson, 2 keyword, 3 compact), then, when button 219 is highlighted, the pith
// file `dirr`/`namr`.pth.
void save_data();

}  // namespace library
