/*
 * Fills the shared climate tables of detdata::dd from station files or a save file, and writes
 * selected series out again as a year table. For station files, read_met goes through the list,
 * read_metf appends twelve columns for each file it accepts, trim_missing shortens them, and
 * climate_span then finds the overall years. Row j of series s stands for year mfy(s) + j - 1, so
 * values, first year, last year and length have to change together. Each read or write leaves its
 * status in dd.ios, which has to be tested before the next one replaces it.
 */
#include "library/climate_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

namespace {

using detdata::max_climate;
using rcs::Text;

constexpr int months = 12;
constexpr double missing = -999.0;
// Used by both write_metsav and read_metsav, for the series records and the summary alike;
// changing it makes existing save files unreadable.
constexpr const char* save_head = "(I4,2I6,2X,A20)";

bool is_missing(double v) { return rcs::round_half_away(v) == -999; }

// Reads the next line of `in` through `fmt`; the status goes to `ios`.
template <class... A>
void read_next(std::istream& in, std::string_view fmt, A&&... targets) {
    auto& dd = detdata::dd;
    std::string line;
    dd.ios = rcs::read_line(in, line);
    // The layout is applied only to a line that was really read, so an end-of-file status survives
    // for the caller to see.
    if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, fmt, std::forward<A>(targets)...);
}

// A record that does not fit its layout: shown with the operation, then the stop.
[[noreturn]] void bad_record(std::string_view operation, std::string_view file) {
    detdata::dd.ios = rcs::ios_bad_record;
    stand::io_err(operation, file);
    rcs::stop_program();
}

// The row layout of a save file of n series: "(I6," n as I3 "F7.1)".
std::string row_layout(int n) { return "(I6," + rcs::format_record("(I3)", n) + "F7.1)"; }

// The earliest first and latest last year of series 1..mcf (none: the int limits).
void climate_span() {
    auto& dd = detdata::dd;
    // With no series the span stays inverted (fm above lm), so a loop from fm to lm runs zero
    // times.
    dd.fm = std::numeric_limits<int>::max();
    dd.lm = std::numeric_limits<int>::min();
    for (int s = 1; s <= std::clamp(dd.mcf, 0, max_climate); ++s) {
        dd.fm = std::min(dd.fm, dd.mfy(s));
        dd.lm = std::max(dd.lm, dd.mly(s));
    }
}

// Drops the missing values at the start and the end of series s (rows 1..n read),
// keeping at least one, and flags the values present.
void trim_missing(int s, int n) {
    auto& dd = detdata::dd;
    for (int j = 1; j <= n; ++j) dd.okm(j, s) = 0;
    // Starting at the last row means a series that is missing throughout still keeps one row. With
    // n = 5, row 5 moves to row 1, the first year rises by 4 and the length becomes 1, flagged as
    // absent.
    int j0 = n;
    for (int j = 1; j <= n - 1; ++j) {
        if (!is_missing(dd.met(j, s))) {
            j0 = j;
            break;
        }
    }
    if (j0 > 1) {
        // Rows move down in rising order, so no row is overwritten before it has been copied. If
        // the first two of five years from 1900 are missing, rows 3 to 5 become 1 to 3, mfy
        // becomes 1902 and myr 3.
        for (int j = j0; j <= n; ++j) dd.met(j - j0 + 1, s) = dd.met(j, s);
        dd.mfy(s) += j0 - 1;
        dd.myr(s) -= j0 - 1;
    }
    int j1 = 1;
    for (int j = dd.myr(s); j >= 2; --j) {
        if (!is_missing(dd.met(j, s))) {
            j1 = j;
            break;
        }
    }
    if (j1 < dd.myr(s)) {
        // The last year is corrected with the old length, so this must come before myr is
        // replaced.
        dd.mly(s) -= dd.myr(s) - j1;
        dd.myr(s) = j1;
    }
    // Gaps inside the series stay in place with flag 0; removing them would shift the later years.
    for (int j = 1; j <= dd.myr(s); ++j) dd.okm(j, s) = is_missing(dd.met(j, s)) ? 0 : 1;
}

}  // namespace

void read_met() {
    auto& dd = detdata::dd;
    std::ifstream in;
    stand::read_open(in, "clim.fil");
    dd.met.fill(0.0);
    dd.mcf = 0;
    int names = 0;
    for (int i = 1; i <= detdata::max_clim_files; ++i) {
        read_next(in, "(A100)", dd.metn(i));
        // The end of the list is the normal way out and is tested before io_err, so that it is not
        // handled as a read failure.
        if (dd.ios == rcs::ios_eof) break;
        if (stand::io_err("Read", "clim.fil")) rcs::stop_program();
        // Counted before the station file is tried, so mfil also includes names whose file could
        // not be opened or did not fit.
        names = i;
        read_metf(dd.metn(i).trim());
    }
    in.close();
    dd.mfil = names;
    climate_span();
    dd.chs = 1;
    dd.chc(1) = 1;
}

void read_metf(std::string_view file) {
    auto& dd = detdata::dd;
    const std::string_view name = rcs::trim(file);
    std::ifstream in;
    if (!stand::read_open(in, name)) return;
    int f = 0, l = 0;
    read_next(in, "(56X,2I4)", f, l);
    if (stand::io_err("Read ", name)) rcs::stop_program();
    if (l < f) bad_record("Read ", name);
    // Room for all twelve months is checked before any table changes: a count of 348 still fits
    // 360 series, 349 does not.
    if (dd.mcf < 0 || dd.mcf + months > max_climate) {
        stand::out_err("Too many climate series " + std::string(name) + rcs::format_record("(I7)", max_climate));
        return;
    }
    int n = l - f + 1;
    if (n > max_climate) {
        stand::out_err("Too many years " + std::string(name) + rcs::format_record("(I7)", max_climate));
        n = max_climate;
        // The last year follows the cut length: 1600 to 2000 is 401 years, so n becomes 360 and l
        // becomes 1959.
        l = f + n - 1;
    }

    // Series names: the file name without its folder, up to and including its last
    // "." (one in the first position does not count), then the month.
    const std::size_t d = name.size();
    const std::size_t dot = name.rfind('.');
    // p and q are positions counted from 1. For "data/ABCT.dat" the dot gives p = 10 and the slash
    // q = 6, so the base is the five characters "ABCT.".
    const std::size_t p = (dot != std::string_view::npos && dot >= 1) ? dot + 1 : d;
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t q = slash == std::string_view::npos ? 1 : slash + 2;
    const std::string base = p >= q ? std::string(name.substr(q - 1, p - q + 1)) : std::string();

    const int k0 = dd.mcf;
    dd.mcf = k0 + months;
    for (int m = 1; m <= months; ++m) {
        const int s = k0 + m;
        dd.mfy(s) = f;
        dd.mly(s) = l;
        dd.myr(s) = n;
        dd.mnam(s) = base + std::string(dd.mth(m).trim());
    }
    std::array<double, months> v{};
    for (int j = 1; j <= n; ++j) {
        // Rows are placed by order alone: record j after the header is taken as year f + j - 1, so
        // the file must have one record for each year without a gap.
        read_next(in, "(4X,12F5.0)", std::span<double>(v));
        if (stand::io_err("Read ", name)) rcs::stop_program();
        for (int m = 1; m <= months; ++m) dd.met(j, k0 + m) = v[static_cast<std::size_t>(m - 1)];
    }
    in.close();
    for (int m = 1; m <= months; ++m) trim_missing(k0 + m, n);

    // Temperatures kept in tenths of a degree: the character before the "." is "T".
    if (p >= 2 && name[p - 2] == 'T') {
        // Scaling has to follow trim_missing: -999 times 0.1 is -99.9, which is_missing would no
        // longer recognise. The flags set there keep inner gaps at -999.
        for (int m = 1; m <= months; ++m) {
            const int s = k0 + m;
            for (int j = 1; j <= dd.myr(s); ++j)
                if (dd.okm(j, s) != 0) dd.met(j, s) *= 0.1;
        }
    }
}

void write_metsav(std::string_view file) {
    auto& dd = detdata::dd;
    const std::string name(rcs::trim(file));
    std::ofstream out;
    dd.ios = rcs::open_create(out, name);
    if (stand::io_err("Open", file)) return;
    const auto status = [&out] { return out.good() ? rcs::ios_ok : EIO; };

    // Only selections that name a series of the store are written.
    std::vector<int> sel;
    for (int i = 1; i <= std::clamp(dd.chs, 0, detdata::max_series); ++i)
        if (dd.chc(i) >= 1 && dd.chc(i) <= max_climate) sel.push_back(dd.chc(i));
    const int n = static_cast<int>(sel.size());

    // Without a selection y0 stays above y1 and no year row is written.
    int y0 = 100000, y1 = -100000;
    for (int i = 1; i <= n; ++i) {
        const int s = sel[static_cast<std::size_t>(i - 1)];
        // The number written is the position in the selection, not in the store, because
        // read_metsav expects 1, 2, 3 and so on.
        rcs::write_record(out, save_head, i, dd.mfy(s), dd.mly(s), dd.mnam(s));
        dd.ios = status();
        if (stand::io_err("write1", file)) rcs::stop_program();
        y0 = std::min(y0, dd.mfy(s));
        y1 = std::max(y1, dd.mly(s));
    }
    // Repeating the count marks the end of the series records: after three series the reader
    // expects 4 and finds 3.
    rcs::write_record(out, save_head, n, y0, y1, Text<20>());
    const std::string layout = row_layout(n);
    std::vector<double> v(sel.size());
    for (long y = y0; y <= y1; ++y) {
        for (std::size_t i = 0; i < sel.size(); ++i) {
            const int s = sel[i];
            const long row = y - dd.mfy(s) + 1;
            // The row bounds stand before the flag, so okm is not looked up for a year outside the
            // series.
            const bool held = y <= dd.mly(s) && row >= 1 && row <= max_climate && dd.okm(row, s) != 0;
            v[i] = held ? dd.met(row, s) : missing;
        }
        rcs::write_record(out, layout, static_cast<int>(y), std::span<const double>(v));
        dd.ios = status();
        if (stand::io_err("write2", file)) rcs::stop_program();
    }
    out.close();
}

void read_metsav(std::string_view file) {
    auto& dd = detdata::dd;
    const std::string name(rcs::trim(file));
    std::ifstream in;
    dd.ios = rcs::open_read(in, name);
    if (stand::io_err("Open", file)) return;

    // The series records end at the first record whose number is not the next one
    // (the summary); they are checked before the store is touched.
    struct Head {
        int fy = 0, ly = 0;
        Text<20> name;
    };
    std::vector<Head> heads;
    for (int k = 1;; ++k) {
        int seq = 0;
        Head h;
        read_next(in, save_head, seq, h.fy, h.ly, h.name);
        if (stand::io_err("Read1", file)) rcs::stop_program();
        // The summary record is used up here, which leaves the first year row as the next line.
        // Its own years are not used.
        if (seq != k) break;
        if (k > max_climate) {
            stand::out_err("Too many climate series " + name + rcs::format_record("(I7)", max_climate));
            return;
        }
        if (h.ly < h.fy) bad_record("Read1", file);
        if (static_cast<long>(h.ly) - h.fy + 1 > max_climate) {
            stand::out_err("Too many years " + name + rcs::format_record("(I7)", max_climate));
            return;
        }
        heads.push_back(h);
    }

    const int n = static_cast<int>(heads.size());
    // All headers have passed by now, so the store may be overwritten.
    dd.mcf = n;
    for (int s = 1; s <= n; ++s) {
        const Head& h = heads[static_cast<std::size_t>(s - 1)];
        dd.mfy(s) = h.fy;
        dd.mly(s) = h.ly;
        dd.myr(s) = h.ly - h.fy + 1;
        dd.mnam(s) = h.name;
    }
    // The year rows run over the span of all series together, so fm and lm must be set from the
    // new headers before the rows are read.
    climate_span();
    const std::string layout = row_layout(n);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (long y = dd.fm; y <= dd.lm; ++y) {
        int year = 0;
        // The year in the row is read but not compared; the rows must run from fm to lm in order.
        read_next(in, layout, year, std::span<double>(v));
        if (stand::io_err("Read2", file)) rcs::stop_program();
        for (int s = 1; s <= n; ++s)
            if (dd.mfy(s) <= y && y <= dd.mly(s)) dd.met(y - dd.mfy(s) + 1, s) = v[static_cast<std::size_t>(s - 1)];
    }
    in.close();
    dd.chc(1) = 1;
    dd.chs = 1;
    // An exact comparison works for the save file, since -999.0 written with one decimal reads
    // back as the same number.
    for (int s = 1; s <= max_climate; ++s)
        for (int j = 1; j <= max_climate; ++j) dd.okm(j, s) = dd.met(j, s) == missing ? 0 : 1;
}

}  // namespace library
