// Chronology files: the decade-line layout of the field's chronology archives (a
// value and a sample count per year, ten years a line, a three-letter series code
// at the end of every line), blocks of three header lines and decade lines, and
// the column-format table of the working chronology and the regional curves.
//
// The writers that take a stream write to a file the caller has opened;
// `write_index` and `save_crn` open and close their own. A failed write is shown
// through `io_err` and stops the program.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace library {

// The filler value of a year without data on a decade line (count 0).
constexpr int crn_filler = 9990;

// Decade lines of one series whose first value stands for year (or ring age)
// `first`: one line per decade from the decade of `first` up to the decade of the
// year after the last one, each "(A6,I4,10(I4,I3),"  ",A3)" with the first six
// characters of the output name `namc` (five characters and a five-column year for
// decades of -1000 and earlier) and `code` at its end. Years with a positive count
// carry their value in thousandths (hundredths when the smallest counted value is
// negative) and the count (at most 999); every other year the filler. A value
// that would read as the filler is written one unit lower, and values beyond the
// field (10 and more, or -10 and less in hundredths) are capped at 9999 and -999
// with a notice naming `name`; `name` also names the file in a failure message.
void write_ind(std::ostream& out, std::span<const double> values, std::span<const int> counts, int first,
               std::string_view code, std::string_view name);

// The three header lines of a block: the title with the short name `wnam`(`cf`),
// then the processing and the grouping labels of the settings codes.
void crn_head(std::ostream& out);

// One block per selected output (buttons 211 to 217, with the per-group blocks of
// button 218 before the all-series one), each with its code as the extension of
// the short name `wnam`(`cf`). `name` names the file in failure messages.
void save_tucson(std::ostream& out, std::string_view name);

// The year table (buttons 215 to 217) and, after an empty line, the age table
// (buttons 211 to 214) of the column format.
void save_column(std::ostream& out);

// Writes slot `cf` as one block into the file `name` (appended when `append` is
// set and the file exists, else replaced); the decade lines carry the first six
// characters of the slot's short name. The output name `namc` stays as it was.
void write_index(std::string_view name);

// Writes the selected output of the loaded data set into `dirc` + "/" + `namc` +
// ".crn" (Tucson blocks, `cft` = 1) or ".col" (column format, `cft` = 2), appended
// or replaced as `write_index` does; `wnam`(`cf`) becomes the short name of
// `cnam`(`cf`).
void save_crn();

// The short name of a path: the part after its last "/" or "\" (the whole text
// without trailing blanks when it has neither), cut to 20 characters.
std::string path_short_name(std::string_view path);

// Writes one line and tests it: the status goes to `ios`, and a failure is shown
// as `operation` followed by `file` and stops the program.
void write_tested(std::ostream& out, std::string_view text, std::string_view operation, std::string_view file);

// The status of the last write on `out` (flushed, so a full disk shows at once).
int write_status(std::ostream& out);

}  // namespace library
