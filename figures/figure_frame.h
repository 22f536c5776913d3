// What every figure's compute and draw routine does the same way: the study data
// sets under "../../raw/rcs/", loading one into a fresh series table, the column
// files and the trace file "zzz.prn", the panel rectangle, grid and legends, and the
// copies of the engine's working tables that figures keep in chronology slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/parallel.h"
#include "support/fixed_text.h"
#include "support/records.h"

namespace figures {

// The folder of the study data sets, relative to the working folder.
inline constexpr std::string_view data_folder = "../../raw/rcs/";

// The path of a study data set: data_folder followed by the file name.
std::string data_path(std::string_view file);

// Loads a data set into a fresh series table: `cnam`(name_slot) = path, `nc` = 0,
// then `read_rft`. A missing or unusable file is the reader's to report (it stops
// the program).
void load_data_set(int name_slot, std::string_view path);

// A copy of values of a per-ring array (widths, flags), taken and put back in blocks
// of values on the worker threads; its room is kept for the next copy.
template <class T>
class RingCopy {
public:
    void take(const T* from, int n) {
        if (n > room_) {
            values_ = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(n));
            room_ = n;
        }
        n_ = n;
        copy(from, values_.get(), n);
    }
    void put(T* to) const { copy(values_.get(), to, n_); }
    int size() const { return n_; }

private:
    static void copy(const T* from, T* to, int n) {
        constexpr int grain = 1 << 16;
        stand::for_blocks(0, n - 1, grain, [&](int lo, int hi) { std::copy(from + lo, from + hi + 1, to + lo); });
    }
    std::unique_ptr<T[]> values_;
    int room_ = 0, n_ = 0;
};

// A data set loaded for several runs of one figure. The first load reads it
// into a fresh series table (`nc` = 0, then `read_rft`) and keeps what the
// reading set: the series table with its pith years and distances, the ring
// widths with their present/missing flags, and the file status (`ios`,
// `fileok`, `cc`). A later load of the same file puts that back instead of
// reading the file again, so each run starts from exactly what a fresh reading
// gives. A reading that raised a message is not kept: every load then reads the
// file again, and its messages come as often as the file is read.
class KeptReading {
public:
    void load(std::string_view path);

    // Whether the last load was served from the kept copy.
    bool restored() const { return restored_; }

private:
    void keep();
    void restore() const;

    std::string path_;
    bool kept_ = false;
    bool restored_ = false;
    int nc_ = 0, ios_ = 0, fileok_ = 0, cc_ = 0;
    std::vector<rcs::Text<12>> nam_;
    std::vector<int> fy_, ly_, yr_, ad_, pth_;
    std::vector<double> pthr_;
    RingCopy<double> x_;
    RingCopy<int> xok_;
};

// A column file or the trace file: created or replaced in the working folder,
// written line by line, closed when the object goes. The status of the open goes to
// `ios`; a figure goes on whether or not the file could be written. When it cannot
// be, one line on standard error names the file and the reason, and the lines are
// dropped.
class OutputFile {
public:
    explicit OutputFile(std::string_view name);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool ok() const { return ok_; }

    // "Column", the column number in `width` columns, " = " and the meaning:
    // "Column  1 = Year" with the default width 3.
    void header(int column, std::string_view meaning, int width = 3);

    // One text line as it stands.
    void line(std::string_view text);

    // One record in the given layout, e.g. row("(F8.3,4F8.2)", z, a, b, c, d).
    template <class... A>
    void row(std::string_view fmt, const A&... values) {
        if (ok_) line(rcs::format_record(fmt, values...));
    }

private:
    void check();

    std::string name_;
    std::ofstream out_;
    bool ok_ = false;
};

// The name of the trace file of the first study's compute routines.
inline constexpr std::string_view trace_file_name = "zzz.prn";

// The header line text of a column: "Column", number in `width` columns, " = ", meaning.
std::string column_header(int column, std::string_view meaning, int width = 3);

// ---- Draw routines ------------------------------------------------------------------

// Sets the panel rectangle `grl`, `grr`, `grt`, `grb` (page units, y downwards).
void set_panel(int left, int right, int top, int bottom);

// The grid across the open axis system and the drawing defaults after it: colour 8,
// grid(1, 1), line width 1, character height 22.
void panel_grid();

// A series' legend in its colour, just above the panel at x = `grl` + dx.
void legend(std::string_view text, int colour, int dx);

// ---- Slots ----------------------------------------------------------------------------

// Values (`crn`) of rows first..last of slots first_slot..last_slot set to 0.
void clear_slot_rows(int first_slot, int last_slot, int first_row, int last_row);

// The smoothed all-series chronology (`xcsm` column 12, rows 1..`cyr`(from)) copied
// into slot `to`, with the year range of slot `from`.
void keep_smoothed_chronology(int from, int to);

// The smoothed all-series regional curve (`msmo` column 12, ages 1..`sly`(12)) and
// its counts (`mcnt` column 12) copied into slot `to` (row = age), with `cfy` the
// first age with data, `cly` and `cyr` the last age.
void keep_regional_curve(int to);

}  // namespace figures
