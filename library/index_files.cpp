// Chronology index and save files: the block reader of index files, the
// chronology save file and the index save file with its reader.
#include "library/index_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "library/chronology_files.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

using detdata::dd;
using detdata::max_rows;
using detdata::max_slots;

namespace {

// Lines of an index file are read as their first 85 characters.
void keep_line(const std::string& raw) { dd.mess = std::string_view(raw).substr(0, std::min<std::size_t>(85, raw.size())); }

// A line that reads as a decade line: identifier, year and ten value/count pairs.
bool decade_line(const rcs::Text<160>& line) {
    int year = 0;
    std::array<int, 20> pairs{};
    return rcs::read_record(line.view(), "(6X,I4,10(I4,I3))", year, std::span<int>(pairs)) == rcs::ios_ok;
}

// Whether `line` carries the decade year `e` in its year field, compared as the
// writer lays it out: columns 7 to 10, or 6 to 10 for a five-column year with sign.
bool carries_year(const rcs::Text<160>& line, long e) {
    const std::string y = rcs::format_record("(I5)", e);
    if (y[0] == '-') return line.sub(6, 10) == std::string_view(y);
    return line.sub(7, 10) == std::string_view(y).substr(1);
}

// Stores value/count pair `p` (0-based) of `pairs` in row r of slot t, within the
// rows of a slot.
void store_pair(int t, long r, const std::array<int, 20>& pairs, std::size_t p) {
    if (r < 1 || r > max_rows) return;
    dd.crn(r, t) = pairs[2 * p] / 1000.0;
    dd.num(r, t) = pairs[2 * p + 1];
}

std::string i_field(const char* fmt, long v) { return rcs::format_record(fmt, v); }

}  // namespace

bool read_ind(std::istream& in) {
    const int t = dd.icf;
    const std::string sname(dd.wnam(t).view());
    rcs::Text<1> sign;
    int y = 0;
    std::array<int, 20> first{};
    dd.ios = rcs::read_record(dd.mess.view(), "(5X,A1,I4,10(I4,I3))", sign, y, std::span<int>(first));
    if (stand::io_err("Read1", "MESS")) rcs::stop_program();
    if (sign.at(1) == '-') y = -y;

    std::size_t k = 0;
    while (k < 10 && first[2 * k] == crn_filler) ++k;
    // Pair j of a decade line stands for the year of its decade plus j - 1, so the
    // first value read is that of the decade year plus the leading fillers, whether
    // the year field holds the decade year or the series' first year.
    const long decade = static_cast<long>(y) - ((y % 10) + 10) % 10;
    dd.cfy(t) = static_cast<int>(decade + static_cast<long>(k));

    std::string raw;
    const int st2 = rcs::read_line(in, raw);
    bool at_end = st2 == rcs::ios_eof;
    if (!at_end) {
        dd.ios = st2;
        if (stand::io_err("Read2", sname)) rcs::stop_program();
        keep_line(raw);
    }
    // A series within one decade has a single decade line: its block ends at the
    // end of the file or at a line that does not continue the decades (the next
    // title line), and that line is the block's last.
    std::array<int, 20> last = first;
    long r = 1 - static_cast<long>(k);  // row of the last line's first pair
    long e = decade + 10;               // decade year of the line after it
    const bool single = at_end || !carries_year(dd.mess, e);
    if (!single) {
        for (std::size_t p = k; p < 10; ++p) store_pair(t, static_cast<long>(p - k + 1), first, p);
        r = 11 - static_cast<long>(k);
    }
    while (!single) {
        keep_line(raw);
        dd.ios = rcs::read_record(dd.mess.view(), "(10X,10(I4,I3))", std::span<int>(last));
        if (stand::io_err("Read3", sname)) rcs::stop_program();
        const int st = rcs::read_line(in, raw);
        if (st == rcs::ios_eof) {
            at_end = true;
            break;
        }
        dd.ios = st;
        if (stand::io_err("Read4", sname)) rcs::stop_program();
        keep_line(raw);
        if (!carries_year(dd.mess, e + 10)) break;
        for (std::size_t p = 0; p < 10; ++p) store_pair(t, r + static_cast<long>(p), last, p);
        r += 10;
        e += 10;
    }

    // The block's last line: its values run up to the last pair that is no filler
    // (a full last line keeps its tenth value).
    std::size_t n_last = 0;
    for (std::size_t p = 0; p < 10; ++p)
        if (last[2 * p] != crn_filler) n_last = p + 1;
    for (std::size_t p = 0; p < n_last; ++p) store_pair(t, r + static_cast<long>(p), last, p);
    long rows = r + static_cast<long>(n_last) - 1;
    if (rows > max_rows) {
        stand::out_err("Too many years " + std::string(rcs::trim(sname)) + i_field("(I7)", max_rows));
        rows = max_rows;
    }
    dd.cyr(t) = static_cast<int>(std::max(rows, 0L));
    dd.cly(t) = dd.cfy(t) + dd.cyr(t) - 1;
    for (int row = 1; row <= dd.cyr(t); ++row) dd.okc(row, t) = dd.num(row, t) > 0 ? 1 : 0;
    return at_end;
}

void read_index(std::string_view name) {
    std::ifstream in;
    stand::read_open(in, name);
    std::string raw;
    dd.ios = rcs::read_line(in, raw);
    if (stand::io_err("Read3", name)) rcs::stop_program();
    keep_line(raw);

    dd.icf = std::clamp(dd.icf, 0, max_slots) + 1;
    bool at_end = false;
    bool limit = dd.icf > max_slots;
    while (!limit && !at_end) {
        dd.wnam(dd.icf) = dd.mess.sub(21, 40);
        // The block's first decade line is the first of the next three lines that
        // reads as one (up to two header lines before it).
        for (int j = 0; j < 3; ++j) {
            const int st = rcs::read_line(in, raw);
            if (st == rcs::ios_eof) {
                at_end = true;
                break;
            }
            dd.ios = st;
            if (stand::io_err("Read3", name)) rcs::stop_program();
            keep_line(raw);
            if (decade_line(dd.mess)) break;
        }
        if (at_end) break;
        at_end = read_ind(in);
        ++dd.icf;
        limit = dd.icf > max_slots;
    }
    if (limit) stand::out_err("Max CRN limit reached " + i_field("(I5)", max_slots));
    dd.chs = 1;
    dd.chc(1) = 1;
    --dd.icf;
}

void write_crnsav(std::string_view name) {
    std::ofstream out;
    dd.ios = rcs::open_create(out, std::string(rcs::trim(name)));
    if (stand::io_err("Open", name)) return;
    for (int i = 1; i <= std::clamp(dd.chs, 0, static_cast<int>(dd.chc.size())); ++i) {
        const int s = dd.chc(i);
        if (s < 1 || s > max_slots) continue;
        // A slot without rows would leave a block that no reader can take.
        const auto n = static_cast<std::size_t>(std::clamp(dd.cyr(s), 0, max_rows));
        if (n == 0) continue;
        rcs::write_record(out, "(20X,A20)", dd.wnam(s));
        write_ind(out, std::span<const double>(dd.crn.col(s), n), std::span<const int>(dd.num.col(s), n), dd.cfy(s),
                  "CRN", dd.wnam(s).view());
    }
}

void write_indsav(std::string_view name) {
    std::ofstream out;
    dd.ios = rcs::open_create(out, std::string(rcs::trim(name)));
    if (stand::io_err("Open", name)) return;

    // The selected slots, each with the years its rows hold.
    struct Entry {
        int slot, first, last;
    };
    std::vector<Entry> sel;
    for (int i = 1; i <= std::clamp(dd.chs, 0, static_cast<int>(dd.chc.size())); ++i) {
        const int s = dd.chc(i);
        if (s < 1 || s > max_slots || dd.cly(s) < dd.cfy(s)) continue;
        sel.push_back({s, dd.cfy(s), static_cast<int>(std::min<long>(dd.cly(s), dd.cfy(s) + max_rows - 1L))});
    }

    int lo = 100000, hi = -100000;
    for (std::size_t i = 0; i < sel.size(); ++i) {
        lo = std::min(lo, sel[i].first);
        hi = std::max(hi, sel[i].last);
        write_tested(out,
                     rcs::format_record("(I4,2I6,2X,A20)", static_cast<int>(i + 1), sel[i].first, sel[i].last,
                                        dd.wnam(sel[i].slot)),
                     "write1", name);
    }
    rcs::write_record(out, "(I4,2I6,2X,A20)", static_cast<int>(sel.size()), lo, hi, "");
    if (sel.empty()) return;

    const std::string fmt = "(I6," + std::to_string(sel.size()) + "F7.3)";
    std::vector<double> row(sel.size());
    for (int y = lo; y <= hi; ++y) {
        for (std::size_t i = 0; i < sel.size(); ++i) {
            const Entry& e = sel[i];
            row[i] = (y >= e.first && y <= e.last) ? dd.crn(y - e.first + 1, e.slot) : -9.999;
        }
        write_tested(out, rcs::format_record(fmt, y, std::span<const double>(row)), "write2", name);
    }
}

void read_indsav(std::string_view name) {
    std::ifstream in;
    dd.ios = rcs::open_read(in, std::string(rcs::trim(name)));
    if (stand::io_err("Open", name)) return;

    // The entry lines, numbered 1, 2, ...; the first line with another number is
    // the summary line with the number of entries.
    struct Entry {
        int first = 0, last = 0;
        rcs::Text<20> name;
    };
    std::vector<Entry> entries;
    std::string raw;
    int n = 0;
    for (int i = 1;; ++i) {
        int number = 0;
        Entry e;
        dd.ios = rcs::read_line(in, raw);
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(raw, "(I4,2I6,2X,A20)", number, e.first, e.last, e.name);
        if (stand::io_err("Read1", name)) rcs::stop_program();
        if (number != i) {
            n = number;
            break;
        }
        entries.push_back(e);
    }
    // The summary must count the entries, and every span must be one a slot holds;
    // otherwise nothing of the file is taken.
    bool sound = n == static_cast<int>(entries.size());
    for (const Entry& e : entries) sound = sound && e.last >= e.first;
    if (!sound) {
        dd.ios = rcs::ios_bad_record;
        stand::io_err("Read1", name);
        rcs::stop_program();
    }
    for (const Entry& e : entries) {
        if (static_cast<long>(e.last) - e.first + 1 > max_rows) {
            stand::out_err("Too many years " + std::string(rcs::trim(name)) + " " + std::string(e.name.trim()) +
                           i_field("(I7)", max_rows));
            return;
        }
    }
    const int m = std::min(n, max_slots);
    if (n > max_slots) stand::out_err("Max CRN limit reached " + i_field("(I5)", max_slots));

    int lo = 0, hi = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lo = i == 0 ? entries[i].first : std::min(lo, entries[i].first);
        hi = i == 0 ? entries[i].last : std::max(hi, entries[i].last);
    }
    for (int k = 1; k <= m; ++k) {
        const Entry& e = entries[static_cast<std::size_t>(k - 1)];
        dd.cfy(k) = e.first;
        dd.cly(k) = e.last;
        dd.wnam(k) = e.name;
    }
    dd.icf = m;

    // Rows are consecutive years from the earliest first year; the year written in
    // a row is not compared.
    if (m > 0) {
        const std::string fmt = "(I6," + std::to_string(m) + "F7.3)";
        std::vector<double> row(static_cast<std::size_t>(m));
        for (int y = lo; y <= hi; ++y) {
            int year = 0;
            dd.ios = rcs::read_line(in, raw);
            if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(raw, fmt, year, std::span<double>(row));
            if (stand::io_err("Read2", name)) rcs::stop_program();
            for (int k = 1; k <= m; ++k)
                if (y >= dd.cfy(k) && y <= dd.cly(k)) dd.crn(y - dd.cfy(k) + 1, k) = row[static_cast<std::size_t>(k - 1)];
        }
    }
    dd.chc(1) = 1;
    dd.chs = 1;
    for (int k = 1; k <= m; ++k) dd.cyr(k) = dd.cly(k) - dd.cfy(k) + 1;
    const double* c = dd.crn.data();
    int* ok = dd.okc.data();
    for (long i = 0; i < static_cast<long>(max_rows) * max_slots; ++i) ok[i] = c[i] != -9.99 ? 1 : 0;
}

}  // namespace library
