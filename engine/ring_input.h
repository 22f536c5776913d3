// Ring-width input: the readers that load a data set (Tucson decadal, Heidelberg
// keyword and compact formats) into the shared store, the pith file that goes with
// it, and the estimation of missing rings. Every reader appends its series after
// the `nc` series already held; a caller that wants a fresh data set sets `nc` to 0
// first. Failures are shown through `io_err` / `out_err`; where the data file cannot
// be used the program stops (rcs::stop_program).
#pragma once

#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_status.h"

namespace stand {

// Opens an existing input file for reading. A missing file stops the program after
// "'<file>' - Does not exist", except a missing pith file (a name ending in "pth"),
// for which nothing is opened and false is returned. An open failure stops the
// program after io_err("Open", file). Returns true when the file is open.
bool read_open(std::ifstream& in, std::string_view file);

// Loads one data set of any supported format, recognised from its first lines;
// then flags the rings just read present or missing and estimates missing rings.
void read_rft(std::string_view file);

// Reads a Tucson decadal file after skipping `nhead` header lines; appends its series.
void read_raw(std::string_view file, int nhead);

class FileLines;

// Reads a keyword ("HEADER:") file; appends its series. The second form reads the
// lines of `file` already loaded into `f`.
void read_heidel(std::string_view file);
void read_heidel(std::string_view file, const FileLines& f);

// Reads a compact file; appends its series (from `f` as read_heidel does).
void read_compact(std::string_view file);
void read_compact(std::string_view file, const FileLines& f);

// Gives series first..last their pith year `pth` and distance `pthr` from the pith
// file beside `file` ("pth", then "PTH" extension), or the defaults.
void read_pith(std::string_view file, int first, int last);

// Estimates the widths of the missing rings of series first..last; they stay
// flagged missing.
void mdet_miss(int first, int last);

// ---- Shared by the readers --------------------------------------------------------

// A text file read at once, split into lines as rcs::read_line splits them (a
// carriage return before the line feed belongs to the line ending, and a last line
// without a line feed is still a line) as far as they are asked for.
class FileLines {
public:
    std::string text;               // the file's bytes (the buffer may be longer)
    std::size_t size = 0;           // how many of them
    int end_status = rcs::ios_eof;  // what a read past the last line gives

    // Starts the splitting again at the first line.
    void restart();
    // Splits lines until there are `count` (or the file ends); the number split.
    std::size_t split_to(std::size_t count);
    // The lines split so far; line k (0-based) is lines()[k].
    const std::string_view* lines() const { return lines_.data(); }
    // The status of reading line k: ios_ok while there is one.
    int status(std::size_t k) { return split_to(k + 1) > k ? rcs::ios_ok : end_status; }

private:
    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;  // where the next line starts
};

// The bytes of a file read at once, as a stream for the line readers: what they
// read from it is what reading the file again would give (an existing file that
// was read as a whole; see `whole`).
class LinesStream : private std::streambuf, public std::istream {
public:
    explicit LinesStream(const FileLines& f) : std::istream(static_cast<std::streambuf*>(this)) {
        char* b = const_cast<char*>(f.text.data());  // only ever read
        setg(b, b, b + f.size);
    }
    // Whether `f` holds its file as a whole, read without an error.
    static bool whole(const FileLines& f) { return f.end_status == rcs::ios_eof; }
};

// Has `read` read `file` from `f` when `f` holds it whole, else from the file
// opened again (as read_open opens it).
template <class Read>
void read_loaded(std::string_view file, const FileLines* f, Read&& read) {
    if (f != nullptr && LinesStream::whole(*f)) {
        LinesStream in(*f);
        read(static_cast<std::istream&>(in));
        return;
    }
    std::ifstream in;
    read_open(in, file);
    read(static_cast<std::istream&>(in));
}

// Opens the file `file` as read_open does, with the same messages and stops, and
// reads it to its end into `f` (the buffers are reused): an existing file at once,
// without a stream. A read error ends the lines, and reading past them gives EIO
// as the line reader does.
void load_lines(std::string_view file, FileLines& f);

// The pith-file name of a data file: the name up to and including its last "."
// (searched from the end down to the third character; without one, the first two
// characters) followed by `ext`.
std::string pith_file_name(std::string_view file, std::string_view ext);

// The most rings one series may hold, so that its ring ages, counted from the
// default pith year before its first ring, stay within the 4700 ages of a
// regional curve.
constexpr int max_series_rings = 4699;

// What the store can take of a new series. Limits passed, in the order checked:
// more rings than one series may hold (cut), a span of years beyond the rows of a
// chronology (dropped), the ring arrays full (cut; dropped when no ring fits).
struct SeriesRoom {
    int rings = 0;             // rings to keep
    bool too_long = false;     // cut to max_series_rings
    bool too_many_years = false;  // the data set would span more than 10000 years: dropped
    bool too_many_rings = false;  // the ring arrays are full: cut (or dropped)
    bool keep() const { return !too_many_years && (rings > 0 || !too_many_rings); }
    bool limit_passed() const { return too_long || too_many_years || too_many_rings; }
};

// Keeps the span of years of the series in the store while a reader appends.
class StoreSpan {
public:
    StoreSpan();  // the span of series 1..nc
    // Room for series `s` (first ring at ad(s)) with first year `fy` and `n` rings;
    // a series that is kept widens the span.
    SeriesRoom admit(int s, int fy, int n);

private:
    long lo_ = 0, hi_ = 0;
    bool any_ = false;
};

// Whether any of the n ring flags from `ok` on is 0 (a missing ring).
bool any_missing(const int* ok, int n);

// The first ring position after series `nc` (1 for an empty store).
int first_free_ring();

// "Too many trees - Last tree read " + the name of series 6000.
void too_many_trees();

// The messages of the limits a keyword or compact series passed: the limit's text,
// the file and the series name without trailing blanks, the limit as I7. The
// "Too many rings " message only when `with_rings`.
void show_limits(const SeriesRoom& room, std::string_view file, std::string_view name, bool with_rings);

}  // namespace stand
