// Curve-group lists (".src"): the writer and the reader.
//
// The age-curve list reads back as written. The radius-class list does not: its
// Start and End lines are written with eight-column fields for both curve kinds but
// read with ten-column fields, and with 11 groups a radius-class row is written on
// two lines (its layout has room for 11 pairs) while the reader takes one line per
// row. Files of both kinds exist in that layout, so both sides keep it.
#include "library/curve_groups.h"

#include <algorithm>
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
using detdata::group_cols;
using detdata::max_ages;

namespace {

// The settings lines of the list: layout of the writer, range and message of the reader.
struct CodeLine {
    int detdata::Store::*code;
    const char* text;
    int lo, hi;
    const char* invalid;
};

const CodeLine code_lines[] = {
    {&detdata::Store::srcno, "(I2,\"  Number of RCS curves\")", 2, 11, "(\"Invalid RCS count \",I3)"},
    {&detdata::Store::itn, "(I2,\"  Transform - BAI\")", 1, 3, "(\"ITN invalid\",I3)"},
    {&detdata::Store::rdt, "(I2,\"  RCS smoothing Option\")", 1, 7, "(\"RDT invalid\",I3)"},
    {&detdata::Store::ind, "(I2,\"  Ratios/Differences\")", 1, 2, "(\"IND invalid\",I3)"},
    {&detdata::Store::sfo, "(I2,\"  Signal Free on/off\")", 1, 2, "(\"SFO invalid\",I3)"},
    {&detdata::Store::poo, "(I2,\"  Use/not Pith Offset\")", 1, 2, "(\"POO invalid\",I3)"},
    {&detdata::Store::trc, "(I2,\"  RCS Curve Type\")", 1, 3, "(\"TRC invalid\",I3)"},
};

// The curve set the list holds: by ring age, or by radius class when `trc` = 2.
struct Curves {
    rcs::Mat<double, max_ages, group_cols>& smo;
    rcs::Mat<double, max_ages, group_cols>& val;
    rcs::Mat<int, max_ages, group_cols>& cnt;
    rcs::Mat<int, max_ages, group_cols>& ok;
    rcs::Vec<int, group_cols>& first;
    rcs::Vec<int, group_cols>& last;
};

Curves curves_of_kind() {
    if (dd.trc == 2) return {dd.dsmo, dd.dval, dd.dcnt, dd.dok, dd.dfy, dd.dly};
    return {dd.msmo, dd.mval, dd.mcnt, dd.mok, dd.sfy, dd.sly};
}

// Groups 1..g of the list, then column 12.
std::vector<int> list_columns(int g) {
    std::vector<int> cols;
    for (int k = 1; k <= g; ++k) cols.push_back(k);
    cols.push_back(group_cols);
    return cols;
}

// A curve line that does not read as numbers ends the program.
void read_curve_line(std::istream& in, std::string_view fmt, std::span<int> values, const std::string& file) {
    dd.ios = rcs::read_record(in, fmt, values);
    if (stand::io_err("Read4", file)) rcs::stop_program();
}

void skip_lines(std::istream& in, int n) {
    std::string raw;
    for (int i = 0; i < n; ++i) rcs::read_line(in, raw);
}

}  // namespace

std::string srcs_file_name(std::string_view file) { return stand::pith_file_name(file, "src"); }

void write_srcs() {
    const std::string file = srcs_file_name(dd.cnam(dd.cf).view());
    std::ofstream out;
    dd.ios = rcs::open_create(out, file);
    if (stand::io_err("Open", file)) return;

    for (const CodeLine& c : code_lines) rcs::write_record(out, c.text, dd.*c.code);
    rcs::write_line(out, "Tree        Build  Detrend");
    rcs::write_line(out, "              RCS  Tree");
    for (int i = 1; i <= detdata::series_count(); ++i) {
        dd.ios = 0;
        rcs::write_record(out, "(A12,2I4)", dd.nam(i), dd.trr(i), dd.trm(i));
        dd.ios = write_status(out);
        if (stand::io_err("Write3 ", file + " " + dd.nam(i).str())) return;
    }
    rcs::write_line(out, "Smoothed SRCS Curve Values and Counts");

    // The groups the curve tables hold, whatever `srcno` says.
    const int g = std::clamp(dd.srcno, 0, detdata::max_groups);
    std::string head = "Curve";
    for (int k = 1; k <= g; ++k) head += "  RCS " + rcs::format_record("(I2)", k);
    head += " One RCS";
    dd.mess = head;
    rcs::write_record(out, "(A122)", dd.mess);

    Curves c = curves_of_kind();
    const std::vector<int> cols = list_columns(g);
    std::vector<int> v;
    for (int k : cols) v.push_back(c.first(k));
    rcs::write_record(out, "(\"Start\",12I8)", std::span<const int>(v));
    v.clear();
    for (int k : cols) v.push_back(c.last(k));
    rcs::write_record(out, "(\"End  \",12I8)", std::span<const int>(v));

    const char* row_fmt = dd.trc == 2 ? "(I5,11(I6,I4))" : "(I5,12(I6,I4))";
    const int rows = std::clamp(c.last(group_cols), 0, max_ages);
    std::vector<int> row(2 * cols.size() + 1);
    for (int r = 1; r <= rows; ++r) {
        row[0] = r;
        for (std::size_t j = 0; j < cols.size(); ++j) {
            row[2 * j + 1] = static_cast<int>(rcs::round_half_away(c.smo(r, cols[j]) * 1000.0));
            row[2 * j + 2] = c.cnt(r, cols[j]);
        }
        rcs::write_record(out, row_fmt, std::span<const int>(row));
    }
}

void read_srcs() {
    const std::string file = srcs_file_name(dd.cnam(dd.cf).view());
    std::ifstream in;
    dd.ios = rcs::open_read(in, file);
    if (stand::io_err("Open", file)) rcs::stop_program();

    std::string raw;
    for (const CodeLine& c : code_lines) {
        int v = 0;
        dd.ios = rcs::read_line(in, raw);
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(raw, "(I2)", v);
        if (stand::io_err("Read1", file)) return;
        if (v < c.lo || v > c.hi) {
            stand::out_err(rcs::format_record(c.invalid, v));
            rcs::stop_program();
        }
        dd.*c.code = v;
    }

    skip_lines(in, 2);
    for (int i = 1; i <= detdata::series_count(); ++i) {
        rcs::Text<12> name;
        int build = 0, use = 0;
        dd.ios = rcs::read_line(in, raw);
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(raw, "(A12,2I4)", name, build, use);
        if (stand::io_err("Read3", file)) return;
        // Group numbers are kept only where the group tables have them.
        const bool in_range = build >= 0 && build <= dd.srcno && use >= 1 && use <= dd.srcno;
        if (in_range) {
            dd.trr(i) = build;
            dd.trm(i) = use;
        }
        bool rejected = true;
        if (!(name == dd.nam(i)))
            stand::out_err("SRCS " + std::string(name.trim()) + " loaded tree " + dd.nam(i).str());
        else if (!in_range)
            stand::out_err("SRCS Invalid RCS no " + name.str());
        else
            rejected = false;
        if (rejected) {
            if (dd.src == 3) dd.src = 2;
            return;
        }
    }
    skip_lines(in, 2);

    const bool radius = dd.trc == 2;
    const int g = dd.srcno;
    const std::vector<int> cols = list_columns(g);
    const std::size_t nc = cols.size();
    std::vector<int> first(nc), last(nc);
    const char* span_fmt = radius ? "(5X,12(I6,4X))" : "(5X,12I8)";
    read_curve_line(in, span_fmt, first, file);
    read_curve_line(in, span_fmt, last, file);
    // The spans must lie in the curve tables (an empty group runs from 4701 to 0; a
    // group whose curve was never built keeps the start-up span 0 to 0).
    for (std::size_t j = 0; j < nc; ++j) {
        const bool unset = first[j] == 0 && last[j] == 0;
        const bool ok = unset || (first[j] >= 1 && first[j] <= max_ages + 1 && last[j] >= 0 && last[j] <= max_ages);
        if (!ok) {
            stand::out_err("SRCS Invalid age span " + rcs::format_record("(2I8)", first[j], last[j]));
            return;
        }
    }

    Curves c = curves_of_kind();
    c.first.fill(0);
    c.last.fill(0);
    c.cnt.fill(0);
    c.smo.fill(0.0);
    if (!radius) {
        dd.mssd.fill(0.0);
        dd.mserr.fill(0.0);
    }
    for (std::size_t j = 0; j < nc; ++j) {
        c.first(cols[j]) = first[j];
        c.last(cols[j]) = last[j];
    }

    std::vector<int> row(2 * nc + 1);
    for (int r = 1; r <= c.last(group_cols); ++r) {
        read_curve_line(in, "(I5,12(I6,I4))", row, file);
        if (row[0] != r) {
            dd.mess = "Years wrong " + rcs::format_record("(2I5)", row[0], r);
            stand::out_err(dd.mess.trim());
            rcs::stop_program();
        }
        for (std::size_t j = 0; j < nc; ++j) {
            c.cnt(r, cols[j]) = row[2 * j + 2];
            c.smo(r, cols[j]) = row[2 * j + 1] / 1000.0;
        }
    }
    const int* cnt = c.cnt.data();
    int* ok = c.ok.data();
    for (long i = 0; i < static_cast<long>(max_ages) * group_cols; ++i) ok[i] = cnt[i] > 0 ? 1 : 0;
    std::copy(c.smo.data(), c.smo.data() + static_cast<long>(max_ages) * group_cols, c.val.data());
}

}  // namespace library
