// Monthly climate series beside the tree-ring data: station files named in the
// list "clim.fil", twelve series (one per calendar month) from each, and the
// climate save file, a year-by-column table of selected series that can be read
// back. Everything is kept in the store's climate tables (`met`, `okm`, `mnam`,
// `mfy`, `mly`, `myr`, `mcf`), at most 360 series of at most 360 years; a missing
// monthly value is -999.
//
// Station file: record 1 holds the first and last year in columns 57-60 and 61-64;
// then one record per year, columns 1-4 not read and the twelve monthly values in
// fields of five columns.
//
// Save file: one record (I4,2I6,2X,A20) per series (number, first year, last year,
// name), a summary record (count, earliest first and latest last year, blank name),
// then one row (I6,nF7.1) per year, -999.0 where a series has no value.
#pragma once

#include <string_view>

namespace library {

// Replaces the climate store by the series of the station files named in
// "clim.fil" (at most 30 names are read); selects series 1.
void read_met();

// Appends the twelve monthly series of one station file, named after the file
// (folder and extension cut, the "." kept) and the month. Missing values at the
// start and the end of each series are dropped. A name whose base ends in "T"
// holds tenths of a degree: its values are scaled by 0.1. A file beyond the
// store's 360 series is not read; one of more than 360 years keeps its first 360.
void read_metf(std::string_view file);

// Writes the series selected in `chc`(1..`chs`) as a save file, replacing an old one.
void write_metsav(std::string_view file);

// Replaces series 1..n of the climate store by the n series of a save file and
// selects series 1; later series stay as they were. A file whose series would not
// fit the store (more than 360, or a span of more than 360 years) changes nothing.
void read_metsav(std::string_view file);

}  // namespace library
