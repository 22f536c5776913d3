// Chronology index and save files: loading several chronologies into successive
// chronology slots, and saving a selection of slots (`chc`(1..`chs`)) again.
//
// An index file is any file of chronology-file blocks (title line, up to two
// header lines, decade lines). A chronology save file holds the selected slots as
// blocks with a title line only. An index save file holds them side by side: one
// entry line per slot, a summary line, then one row per year.
#pragma once

#include <istream>
#include <string_view>

namespace library {

// Reads every block of the index file `name` into the slots after `icf`, up to
// slot 600 ("Max CRN limit reached " beyond); `icf` ends at the last slot filled
// and slot 1 alone is selected. A missing file or a read failure stops the program.
void read_index(std::string_view name);

// Reads the decade lines of one block into slot `icf`: the block's first decade line
// is in `mess`, `in` is positioned after it. Leaves the line after the block (the
// next title line) in `mess` and returns true when the file ended instead.
bool read_ind(std::istream& in);

// Writes the selected slots as a chronology save file `name` (replaced); the decade
// lines carry the output name `namc` and the code "CRN". An open failure is shown
// and nothing is written.
void write_crnsav(std::string_view name);

// Writes the selected slots as an index save file `name` (replaced). An open failure
// is shown and nothing is written.
void write_indsav(std::string_view name);

// Reads the index save file `name` into slots 1 to n (at most 600); `icf` = n and
// slot 1 alone is selected. An open failure is shown and nothing is read; a file
// whose slot spans do not fit the slots is refused with a message, the store as it was.
void read_indsav(std::string_view name);

}  // namespace library
