// The keyword ("HEADER:") reader: per series a block of keyword lines, then the
// values after the "DATA" line, ten per line.
#include <algorithm>
#include <span>
#include <string>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

using rcs::Text;

constexpr int block_lines = 200;  // most lines of a keyword block before its "DATA" line

// Reads the next line as "(A32)"; the whole line stays in `raw` for the values.
int next_line(std::istream& in, std::string& raw, Text<32>& line) {
    int st = rcs::read_line(in, raw);
    if (st == rcs::ios_ok) rcs::read_record(raw, "(A32)", line);
    return st;
}

// Reads an integer field of a keyword line; stops the program when it does not read.
int keyword_number(const Text<32>& line, std::size_t from, std::size_t to, const char* fmt, const char* op) {
    auto& dd = detdata::dd;
    int v = 0;
    dd.ios = rcs::read_record(line.sub(from, to), fmt, v);
    if (io_err(op, line.view())) rcs::stop_program();
    return v;
}

[[noreturn]] void bad_block(const char* op, std::string_view what) {
    detdata::dd.ios = rcs::ios_bad_record;
    io_err(op, what);
    rcs::stop_program();
}

}  // namespace

namespace {

void read_heidel_from(std::istream& in, std::string_view file) {
    auto& dd = detdata::dd;
    std::string raw;
    Text<32> line;
    dd.ios = next_line(in, raw, line);
    if (io_err("Readh1 ", file)) rcs::stop_program();
    const int first = dd.nc + 1;
    int kept = dd.nc;

    if (dd.nc >= detdata::max_series) {
        out_err("Too many trees - Last tree read " + dd.nam(detdata::max_series).str());
    } else {
        StoreSpan span;
        dd.ad(first) = first_free_ring();
        for (int s = first;; ++s) {
            // The keyword block: the current line is its first.
            double divisor = 1000.0;
            bool have_begin = false, have_end = false, have_length = false;
            int fy = 0, ly = 0, length = 0;
            dd.nam(s) = "";
            // Blank lines after the last series (files often end with an empty
            // line) are no series: the file ending among them ends the reading as
            // the end of the file does after a series' values. A block with any
            // other line that the file cuts short still fails.
            bool only_blank = true;
            bool file_ended = false;
            for (int count = 1;; ++count) {
                if (raw.find_first_not_of(' ') != std::string::npos) only_blank = false;
                const std::string_view key = line.sub(1, 4);
                if (key == "KeyC") {
                    dd.nam(s) = line.sub(9, 20);
                } else if (key == "Date") {
                    if (line.sub(1, 10) == std::string_view("DateBegin=")) {
                        fy = keyword_number(line, 11, 16, "(I6)", "Readh2 ");
                        have_begin = true;
                        if (have_length) ly = fy + length - 1;
                    } else if (line.sub(1, 8) == std::string_view("DateEnd=")) {
                        ly = keyword_number(line, 9, 14, "(I6)", "Readh3 ");
                        have_end = true;
                        if (have_length) fy = ly - length + 1;
                    }
                } else if (key == "Leng") {
                    length = keyword_number(line, 8, 11, "(I4)", "Readh4 ");
                    if (length < 0) bad_block("Readh4 ", line.view());
                    have_length = true;
                    if (have_begin)
                        ly = fy + length - 1;
                    else if (have_end)
                        fy = ly - length + 1;
                } else if (key == "Unit") {
                    divisor = line.sub(8, 11) == std::string_view("100 ") ? 100.0 : 1000.0;
                } else if (key == "DATA") {
                    break;
                }
                if (count == block_lines) bad_block("Readh7 ", file);
                const int st = next_line(in, raw, line);
                if (st == rcs::ios_eof && only_blank) {
                    file_ended = true;
                    break;
                }
                dd.ios = st;
                if (io_err("Readh7 ", file)) rcs::stop_program();
            }
            if (file_ended) break;
            // The block must give the length and a year.
            if (!have_length) bad_block("Readh4 ", line.view());
            if (!have_begin && !have_end) bad_block("Readh2 ", line.view());

            dd.fy(s) = fy;
            SeriesRoom room = span.admit(s, fy, length);
            // A series cut at the ring capacity is reported once its values are read.
            show_limits(room, file, dd.nam(s).view(), !room.keep());
            if (!room.keep()) break;

            // The values, ten to a line, into the ring arrays from ad(s).
            double* x = dd.x.data() + (dd.ad(s) - 1);
            for (int done = 0; done < room.rings;) {
                const int k = std::min(10, room.rings - done);
                dd.ios = rcs::read_line(in, raw);
                if (dd.ios == rcs::ios_ok)
                    dd.ios = rcs::read_record(raw, "(10F6.0)", std::span<double>(x + done, static_cast<std::size_t>(k)));
                if (io_err("Readh6 ", file)) rcs::stop_program();
                done += k;
            }
            if (room.too_many_rings) show_limits(SeriesRoom{0, false, false, true}, file, dd.nam(s).view(), true);
            dd.yr(s) = room.rings;
            dd.ly(s) = fy + room.rings - 1;
            dd.ad(s + 1) = dd.ad(s) + room.rings;
            for (int k = 0; k < room.rings; ++k) x[k] /= divisor;
            kept = s;
            if (room.limit_passed()) break;

            // The next line starts the next series.
            const int st = next_line(in, raw, line);
            if (st == rcs::ios_eof) break;
            dd.ios = st;
            if (io_err("Readh8", file)) rcs::stop_program();
            if (s == detdata::max_series) {
                too_many_trees();
                break;
            }
        }
    }
    read_pith(file, first, kept);
    dd.nc = kept;
}

}  // namespace

void read_heidel(std::string_view file) {
    read_loaded(file, nullptr, [file](std::istream& in) { read_heidel_from(in, file); });
}

void read_heidel(std::string_view file, const FileLines& f) {
    read_loaded(file, &f, [file](std::istream& in) { read_heidel_from(in, file); });
}

}  // namespace stand
