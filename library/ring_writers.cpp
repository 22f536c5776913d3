#include "library/ring_writers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

namespace {

using detdata::dd;
using rcs::Text;

constexpr int missing_thousandths = -9990;
constexpr int missing_compact = -999;
constexpr int end_marker = -9999;

// The series in the order they are written: the sort order `tre` when it holds each
// series once, else the stored order (a data set just read has no sort order yet).
std::vector<int> write_order() {
    const int n = detdata::series_count();
    std::vector<int> order(static_cast<std::size_t>(n));
    std::vector<char> seen(static_cast<std::size_t>(n) + 1, 0);
    bool sorted = true;
    for (int p = 1; p <= n && sorted; ++p) {
        const int i = dd.tre(p);
        sorted = i >= 1 && i <= n && seen[static_cast<std::size_t>(i)] == 0;
        if (sorted) {
            seen[static_cast<std::size_t>(i)] = 1;
            order[static_cast<std::size_t>(p - 1)] = i;
        }
    }
    if (!sorted)
        for (int p = 1; p <= n; ++p) order[static_cast<std::size_t>(p - 1)] = p;
    return order;
}

// The rings of series i that lie in the ring arrays, and the year of the first.
struct SeriesRings {
    int p1 = 1, p2 = 0;
    long first_year = 0;
    int count() const { return p2 - p1 + 1; }
};

SeriesRings rings_of(int i) {
    const detdata::RingSpan s = detdata::ring_span(i);
    if (s.p2 < s.p1) return {1, 0, dd.fy(i)};
    return {s.p1, s.p2, static_cast<long>(dd.fy(i)) + (s.p1 - dd.ad(i))};
}

// What a format's fields can hold.
struct Limits {
    double factor = 1000.0;     // millimetres to written units
    long long widest = 999999;  // largest value its field holds
    long lo_year = -99999, hi_year = 999999;
    int missing = missing_thousandths;
};

// Shows why `file` is not written: the reason, the series name and a year.
void refuse(std::string_view file, std::string_view why, const Text<12>& name, long year) {
    stand::out_err(std::string(rcs::trim(file)) + " not written, " + std::string(why) + " " +
                   std::string(name.trim()) + rcs::format_record("(I6)", year));
}

// The values of series i in written units (missing rings as the format's marker),
// or false after the message when a present value cannot be written.
bool scaled_values(std::string_view file, int i, const RingArray& values, const Limits& lim,
                   std::vector<long long>& out) {
    const SeriesRings r = rings_of(i);
    out.clear();
    for (int p = r.p1; p <= r.p2; ++p) {
        const long year = r.first_year + (p - r.p1);
        if (dd.xok(p) == 0) {
            out.push_back(lim.missing);
            continue;
        }
        const double v = values(p);
        if (std::isnan(v)) {
            refuse(file, "value not a number", dd.nam(i), year);
            return false;
        }
        const double u = lim.factor * v;
        const long long k = rcs::round_half_away(u);
        if (k < 0) {  // would read back as a missing ring
            refuse(file, "negative value", dd.nam(i), year);
            return false;
        }
        if (!std::isfinite(u) || k > lim.widest) {
            refuse(file, "value too wide", dd.nam(i), year);
            return false;
        }
        out.push_back(k);
    }
    return true;
}

bool years_fit(std::string_view file, int i, const Limits& lim) {
    const SeriesRings r = rings_of(i);
    const long last = r.first_year + std::max(r.count(), 1) - 1;
    if (r.first_year < lim.lo_year || last > lim.hi_year) {
        refuse(file, "year out of range", dd.nam(i), r.first_year < lim.lo_year ? r.first_year : last);
        return false;
    }
    return true;
}

// Sets the status of the last write: 0, or the system's reason.
void write_status(const std::ofstream& out) { dd.ios = out.fail() ? (errno != 0 ? errno : EIO) : rcs::ios_ok; }

// Writes prepared lines one by one, each tested with `io_err(operation, file)`;
// a failure ends the writing (the program, when `stop` is set). Also the close.
void write_lines(std::string_view file, const std::vector<std::string>& lines, const char* operation, bool stop) {
    std::ofstream out;
    dd.ios = rcs::open_create(out, std::string(rcs::trim(file)));
    if (stand::io_err("Open", file)) return;
    auto failed = [&] {
        if (!stand::io_err(operation, file)) return false;
        if (stop) rcs::stop_program();
        return true;
    };
    for (const std::string& line : lines) {
        errno = 0;
        rcs::write_line(out, line);
        write_status(out);
        if (failed()) return;
    }
    errno = 0;
    out.close();
    write_status(out);
    failed();
}

// First year of the decade that holds year y (decades 10m .. 10m + 9).
long decade_start(long y) { return (y >= 0 ? y / 10 : -((-y + 9) / 10)) * 10; }

// The Tucson lines of a data set, or false after the message.
bool tucson_lines(std::string_view file, const RingArray& values, std::vector<std::string>& lines) {
    const Limits lim{1000.0, 999999, -9999, 9999, missing_thousandths};
    std::vector<long long> v;
    Text<8> prev_field;       // name field of the previous series' last line
    long prev_next = 0;       // the year a line continuing it would carry
    bool have_prev = false;
    for (int i : write_order()) {
        if (!years_fit(file, i, lim) || !scaled_values(file, i, values, lim, v)) return false;
        for (long long& k : v)
            if (k == 999) k = 998;
        v.push_back(end_marker);

        // Column 8 carries the sign of the years before -999; a "-" of the name
        // there would negate every other year on reading.
        Text<12> name = dd.nam(i);
        if (name.at(8) == '-') name.set(8, ' ');
        if (name.sub(1, 8).find_first_not_of(' ') == std::string_view::npos) {
            refuse(file, "blank name", dd.nam(i), rings_of(i).first_year);
            return false;
        }
        long y = rings_of(i).first_year;
        // A series under the same name field that starts where the previous one
        // would go on is read as its continuation.
        if (have_prev && y == prev_next &&
            (prev_field.view() == name.sub(1, 8) || (prev_field.sub(1, 7) == name.sub(1, 7) && prev_field.at(8) == '-'))) {
            refuse(file, "name joins the series before", dd.nam(i), y);
            return false;
        }
        std::size_t k = 0;
        while (k < v.size()) {
            const long end = decade_start(y) + 9;
            const std::size_t room = static_cast<std::size_t>(end - y + 1);
            std::vector<long long> line(v.begin() + static_cast<long>(k),
                                        v.begin() + static_cast<long>(std::min(v.size(), k + room)));
            // The file's format is recognised from its first line, which must reach
            // the end of its decade: fields after the marker are not read.
            if (lines.empty()) line.resize(room, 0);
            std::vector<int> ints(line.begin(), line.end());
            if (y < -999) {
                lines.push_back(rcs::format_record("(A7,I5,10I6)", name.sub(1, 7), y, std::span<const int>(ints)));
                prev_field = std::string(name.sub(1, 7)) + "-";
            } else {
                lines.push_back(rcs::format_record("(A8,I4,10I6)", name.sub(1, 8), y, std::span<const int>(ints)));
                prev_field = name.sub(1, 8);
            }
            prev_next = decade_start(y) + 10;
            k += room;
            y = end + 1;
        }
        have_prev = true;
    }
    return true;
}

std::string left(std::string_view key, long v, std::size_t width) {
    std::string s = std::to_string(v);
    s.resize(std::max(width, s.size()), ' ');
    return std::string(key) + s;
}

// The blocks of the keyword file, one text per series (its lines joined by '\n').
bool keyword_blocks(std::string_view file, const RingArray& values, std::vector<std::string>& blocks) {
    const Limits lim{1000.0, 999999, -99999, 999999, missing_thousandths};
    std::vector<long long> v;
    for (int i : write_order()) {
        if (!years_fit(file, i, lim) || !scaled_values(file, i, values, lim, v)) return false;
        // "Length=" is read from four columns.
        if (v.size() > 9999) {
            refuse(file, "too many rings", dd.nam(i), static_cast<long>(v.size()));
            return false;
        }
        const SeriesRings r = rings_of(i);
        std::string b = "HEADER:\nKeyCode=" + dd.nam(i).str() + "\nUnit=1/1000 mm\n" +
                        left("DateEnd=", r.first_year + r.count() - 1, 6) + "\n" +
                        left("Length=", static_cast<long>(v.size()), 6) + "\nDATA:Tree";
        if (!v.empty()) {
            v.resize((v.size() + 9) / 10 * 10, 0);
            std::vector<int> ints(v.begin(), v.end());
            b += "\n" + rcs::format_record("(10I6)", std::span<const int>(ints));
        }
        blocks.push_back(std::move(b));
    }
    return true;
}

bool compact_blocks(std::string_view file, const RingArray& values, std::vector<std::string>& blocks) {
    bool wide = false;
    const int n = detdata::rings_in_store();
    for (int p = 1; p <= n && !wide; ++p) wide = values(p) > 9.8;
    const Limits lim{wide ? 100.0 : 1000.0, 9999, -9999999, 99999999, missing_compact};
    const char* exponent = wide ? " -2" : " -3";
    std::vector<long long> v;
    for (int i : write_order()) {
        if (!years_fit(file, i, lim) || !scaled_values(file, i, values, lim, v)) return false;
        if (dd.nam(i).sub(1, 8).find_first_not_of(' ') == std::string_view::npos) {  // read as the end
            refuse(file, "blank name", dd.nam(i), rings_of(i).first_year);
            return false;
        }
        std::vector<int> ints(v.begin(), v.end());
        std::string b = rcs::format_record("(I8,\"=N\",I8,\"=I \",A12,35X,A3,A8)", static_cast<int>(v.size()),
                                           rings_of(i).first_year, dd.nam(i), exponent, "(19F4.0)");
        b += "\n" + rcs::format_record("(19I4)", std::span<const int>(ints));
        blocks.push_back(std::move(b));
    }
    return true;
}

}  // namespace

void write_pith(std::string_view file) {
    std::vector<std::string> lines;
    for (int i : write_order()) {
        // Named as the data writers write it, so the record belongs to its series.
        Text<12> name = dd.nam(i);
        if (name.at(8) == '-') name.set(8, ' ');
        const double d = dd.pthr(i) / 10.0;
        if (!std::isfinite(d) || d >= 99999.95 || d <= -9999.95 || dd.pth(i) < -99999 || dd.pth(i) > 999999) {
            refuse(file, "value too wide", dd.nam(i), dd.pth(i));
            return;
        }
        lines.push_back(rcs::format_record("(A10,I6,F8.1)", name.sub(1, 10), dd.pth(i), d));
    }
    write_lines(file, lines, "Write", false);
}

void write_raw(std::string_view file, const RingArray& values) {
    std::vector<std::string> lines;
    if (tucson_lines(file, values, lines)) write_lines(file, lines, "Write", false);
}

void write_heidel(std::string_view file, const RingArray& values) {
    std::vector<std::string> blocks;
    if (keyword_blocks(file, values, blocks)) write_lines(file, blocks, "Write ", true);
}

void write_compact(std::string_view file, const RingArray& values) {
    std::vector<std::string> blocks;
    if (compact_blocks(file, values, blocks)) write_lines(file, blocks, "write", true);
}

void save_data() {
    const RingArray* arrays[6] = {&dd.x, &dd.tx, &dd.fx, &dd.cx, &dd.dx, &dd.ax};
    const std::string base = std::string(dd.dirr.trim()) + "/" + std::string(dd.namr.trim());
    for (int k = 1; k <= 6; ++k) {
        if (dd.b(218 + k).high == 0) continue;
        const std::string file = base + std::string(dd.datext(k).view());
        const RingArray& v = *arrays[k - 1];
        switch (dd.rft) {
            case 1: write_raw(file, v); break;
            case 2: write_heidel(file, v); break;
            case 3: write_compact(file, v); break;
            default: break;
        }
    }
    if (dd.b(219).high != 0) write_pith(base + ".pth");
}

}  // namespace library
