// Chronology files: decade lines, block headers, Tucson blocks of the working
// chronology and the regional curves, the column-format tables, and the two entry
// points that open the file.
#include "library/chronology_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "support/array.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

using detdata::dd;

namespace {

// The largest and smallest values an I4 field holds.
constexpr int field_max = 9999;
constexpr int field_min = -999;
constexpr int count_max = 999;

// Highlight flag of a chronology output button.
bool selected(int button) { return dd.b(button).high != 0; }

// Groups written on their own (button 218), within the group tables.
int own_groups() { return selected(218) ? std::clamp(dd.srcno, 0, detdata::max_groups) : 0; }

// The two-character tag of group g: "1 " to "9 ", then "10", "11", "12".
std::string group_tag(int g) {
    std::string t = std::to_string(g);
    if (t.size() < 2) t += ' ';
    return t;
}

// A number as a five-column integer field, left-adjusted: its digits without blanks.
std::string number_item(int v) {
    std::string s = rcs::format_record("(I5)", v);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// A header line of labels: the first item from column 1, every further one after
// the last non-blank character so far, preceded by ", ".
class LabelLine {
public:
    void add(std::string_view item) {
        if (!started_) {
            text_ = item;
            started_ = true;
        } else {
            text_.resize(rcs::trim(text_).size());
            text_ += ", ";
            text_ += item;
        }
    }
    // Appends directly to the last item, without comma or blank.
    void append(std::string_view more) {
        text_.resize(rcs::trim(text_).size());
        text_ += more;
    }
    std::string_view text() const { return rcs::trim(std::string_view(text_).substr(0, 160)); }

private:
    std::string text_;
    bool started_ = false;
};

// The first three letters of the chronology type's label ("STD", "RES", "ARS").
std::string chronology_code() { return std::string(dd.jrblab(dd.jrb).sub(1, 3)); }

// Opens a chronology file: appended when `append` is set and the file exists,
// replaced otherwise. The status is tested with the operation text given for each
// case; a failure stops the program.
void open_output(std::ofstream& out, const std::string& file, std::string_view op_append,
                 std::string_view op_replace, std::string_view shown) {
    dd.fileok = rcs::file_exists(file) ? 1 : 0;
    if (dd.append != 0 && dd.fileok != 0) {
        dd.ios = rcs::open_append(out, file);
        if (stand::io_err(op_append, shown)) rcs::stop_program();
    } else {
        dd.ios = rcs::open_create(out, file);
        if (stand::io_err(op_replace, shown)) rcs::stop_program();
    }
}

// Decade lines with `ident` as the identifier column.
void write_decades(std::ostream& out, std::string_view ident, std::span<const double> values,
                   std::span<const int> counts, int first, std::string_view code, std::string_view name) {
    const std::size_t n = std::min(values.size(), counts.size());

    // Hundredths when the smallest counted value is negative, else thousandths.
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i)
        if (counts[i] > 0 && !std::isnan(values[i])) smallest = std::min(smallest, values[i]);
    const double scale = smallest < 0.0 ? 100.0 : 1000.0;

    const int o = ((first % 10) + 10) % 10;
    const long decade = static_cast<long>(first) - o;
    const std::size_t slots = n + 20;
    std::vector<int> v(slots, crn_filler), c(slots, 0);
    int capped = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A value that is no number has no field of its own: the year stays empty.
        if (counts[i] <= 0 || std::isnan(values[i])) continue;
        long long s = rcs::round_half_away(values[i] * scale);
        if (s > field_max) {
            s = field_max;
            ++capped;
        } else if (s < field_min) {
            s = field_min;
            ++capped;
        }
        // The filler marks a year without data; a value that rounds to it is kept
        // one unit lower so it is not lost on reading.
        if (s == crn_filler) s = crn_filler - 1;
        v[static_cast<std::size_t>(o) + i] = static_cast<int>(s);
        c[static_cast<std::size_t>(o) + i] = std::min(counts[i], count_max);
    }

    const std::size_t lines = (n + static_cast<std::size_t>(o)) / 10 + 1;
    std::array<int, 20> pairs{};
    for (std::size_t m = 0; m < lines; ++m) {
        const long y = decade + 10 * static_cast<long>(m);
        for (std::size_t k = 0; k < 10; ++k) {
            pairs[2 * k] = v[10 * m + k];
            pairs[2 * k + 1] = c[10 * m + k];
        }
        const long shown = m == 0 ? first : y;
        const std::string line =
            y >= -999 ? rcs::format_record("(A6,I4,10(I4,I3),\"  \",A3)", ident, shown, std::span<const int>(pairs), code)
                      : rcs::format_record("(A5,I5,10(I4,I3),\"  \",A3)", ident, shown, std::span<const int>(pairs), code);
        write_tested(out, line, "Write data", name);
    }
    if (capped > 0) stand::out_err("CRN values capped " + std::string(rcs::trim(name)) + rcs::format_record("(I6)", capped));
}

// The per-group and all-series series of one chronology output.
struct Output {
    int button;
    char letter;          // group blocks: the letter before the group tag
    const char* code;     // all-series code; null for the chronology type's own
    bool curve;           // regional curve by ring age (else working chronology)
    const rcs::Mat<double, detdata::max_ages, detdata::group_cols>* curve_values;
    const rcs::Mat<double, detdata::max_rows, detdata::group_cols>* crn_values;
};

// One Tucson block of column g of an output, or nothing when the column holds no
// row (an empty group has no ages).
void write_block(std::ostream& out, const Output& o, int g, std::string_view code, std::size_t code_pos,
                 std::string_view name) {
    long lo = 1, hi = 0;
    if (o.curve) {
        lo = std::max(dd.sfy(g), 1);
        hi = std::min(dd.sly(g), detdata::max_ages);
    } else {
        hi = detdata::rows_in_use();
    }
    if (hi < lo) return;
    const auto n = static_cast<std::size_t>(hi - lo + 1);
    for (std::size_t k = 0; k < 3 && k < code.size(); ++k) dd.wnam(dd.cf).set(code_pos + 1 + k, code[k]);
    crn_head(out);
    if (o.curve) {
        write_ind(out, std::span<const double>(&(*o.curve_values)(lo, g), n), std::span<const int>(&dd.mcnt(lo, g), n),
                  static_cast<int>(lo), code, name);
    } else {
        write_ind(out, std::span<const double>(&(*o.crn_values)(1, g), n), std::span<const int>(&dd.xnum(1, g), n),
                  dd.xfy, code, name);
    }
}

// Position after which a block's code goes into the short name: the last "." among
// its last four characters, or its end.
std::size_t code_position(const rcs::Text<20>& s) {
    const std::size_t l = s.trim().size();
    for (std::size_t k = 0; k < 4 && k < l; ++k)
        if (s.at(l - k) == '.') return l - k;
    return l;
}

// One column of a column-format table: its header and where its values come from.
template <long R>
struct Column {
    std::string head;
    const rcs::Mat<double, R, detdata::group_cols>* m;
    int col;
};

// A column-format table: the row label column, the count columns, the value columns.
template <long R>
void write_table(std::ostream& out, std::string_view label, int rows, int first_label,
                 const rcs::Mat<int, R, detdata::group_cols>& counts, const std::vector<Column<R>>& values) {
    const int groups = own_groups();
    std::string head(label);
    for (int g = 1; g <= groups; ++g) head += "  N" + group_tag(g);
    head += "  num";
    for (const auto& c : values) head += c.head;
    rcs::write_line(out, head);

    const std::string fmt =
        "(I6," + std::to_string(groups + 1) + "I5," + std::to_string(values.size()) + "F7.3)";
    std::vector<int> cnt(static_cast<std::size_t>(groups + 1));
    std::vector<double> val(values.size());
    for (int i = 1; i <= rows; ++i) {
        for (int g = 1; g <= groups; ++g) cnt[static_cast<std::size_t>(g - 1)] = counts(i, g);
        cnt.back() = counts(i, detdata::group_cols);
        for (std::size_t k = 0; k < values.size(); ++k) val[k] = (*values[k].m)(i, values[k].col);
        rcs::write_line(out, rcs::format_record(fmt, first_label + i - 1, std::span<const int>(cnt),
                                                std::span<const double>(val)));
    }
}

// The value columns of one output: per group (button 218) "    " + letter + tag,
// then the all-series column.
template <long R>
void add_columns(std::vector<Column<R>>& cols, const rcs::Mat<double, R, detdata::group_cols>& m, char letter,
                 const std::string& all_head) {
    for (int g = 1; g <= own_groups(); ++g) cols.push_back({std::string("    ") + letter + group_tag(g), &m, g});
    cols.push_back({all_head, &m, detdata::group_cols});
}

}  // namespace

int write_status(std::ostream& out) {
    out.flush();
    if (out) return rcs::ios_ok;
    return errno != 0 ? errno : EIO;
}

void write_tested(std::ostream& out, std::string_view text, std::string_view operation, std::string_view file) {
    errno = 0;
    rcs::write_line(out, text);
    dd.ios = write_status(out);
    if (stand::io_err(operation, file)) rcs::stop_program();
}

std::string path_short_name(std::string_view path) {
    std::string_view s = rcs::trim(path);
    const std::size_t slash = s.find_last_of("/\\");
    if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
    return std::string(s.substr(0, 20));
}

void write_ind(std::ostream& out, std::span<const double> values, std::span<const int> counts, int first,
               std::string_view code, std::string_view name) {
    write_decades(out, dd.namc.view(), values, counts, first, code, name);
}

void crn_head(std::ostream& out) {
    write_tested(out, rcs::format_record("(20X,A20)", dd.wnam(dd.cf)), "Write head ", "CRN file");

    LabelLine proc;
    if (dd.idt >= 10) {
        proc.add((number_item(dd.idt) + "yr Spline").substr(0, 14));
    } else if (dd.idt <= -10) {
        proc.add((number_item(dd.idt) + "% Spline ").substr(0, 14));
    } else {
        proc.add(dd.idtlab(dd.idt).view());
    }
    proc.add(dd.itnlab(dd.itn).view());
    proc.add(dd.indlab(dd.ind).view());
    proc.add(dd.krblab(dd.krb).view());
    proc.add(dd.isblab(dd.isb).view());
    proc.add(dd.poolab(dd.poo).view());
    const bool rcs_run = dd.idt == -2;
    if (rcs_run) {
        if (dd.rdt == 6)
            proc.add(number_item(dd.rdtno) + "yr Smo");
        else if (dd.rdt == 7)
            proc.add(number_item(-dd.rdtno) + "% Smo");
        else
            proc.add(dd.rdtlab(dd.rdt).view());
    }
    proc.add(dd.idblab(dd.idb).view());
    dd.mess = proc.text();
    write_tested(out, proc.text(), "Write head2 ", "CRN file");

    LabelLine grp;
    if (rcs_run) grp.add(dd.trclab(dd.trc).view());
    grp.add(dd.tstlab(dd.tst).view());
    grp.add(dd.sfolab(dd.sfo).view());
    if (dd.sfo == 2) grp.append("(" + number_item(dd.sfono) + ")");
    if (rcs_run) {
        grp.add(dd.srclab(dd.src).view());
        if (dd.src == 2) grp.append("(" + number_item(dd.srcno) + ")");
    }
    grp.add(dd.gtrlab(dd.gtr).view());
    grp.add(dd.bfclab(dd.bfc).view());
    grp.add(dd.jrblab(dd.jrb).view());
    dd.mess = grp.text();
    write_tested(out, grp.text(), "Write head2", " CRN file");
}

void save_tucson(std::ostream& out, std::string_view name) {
    const Output outputs[] = {
        {211, 'M', "RCM", true, &dd.mval, nullptr}, {212, 'S', "RCS", true, &dd.msmo, nullptr},
        {213, 'D', "RCD", true, &dd.mssd, nullptr}, {214, 'E', "RCE", true, &dd.mserr, nullptr},
        {215, 'C', nullptr, false, nullptr, &dd.xcrn}, {216, 'D', "CSD", false, nullptr, &dd.xcsd},
        {217, 'S', "CSM", false, nullptr, &dd.xcsm},
    };
    const std::size_t pos = code_position(dd.wnam(dd.cf));
    for (const Output& o : outputs) {
        if (!selected(o.button)) continue;
        for (int g = 1; g <= own_groups(); ++g) write_block(out, o, g, o.letter + group_tag(g), pos, name);
        write_block(out, o, detdata::group_cols, o.code != nullptr ? std::string(o.code) : chronology_code(), pos, name);
    }
}

void save_column(std::ostream& out) {
    const bool years = selected(215) || selected(216) || selected(217);
    const bool ages = selected(211) || selected(212) || selected(213) || selected(214);
    if (years) {
        std::vector<Column<detdata::max_rows>> cols;
        if (selected(215)) add_columns(cols, dd.xcrn, 'C', "    " + chronology_code());
        if (selected(216)) add_columns(cols, dd.xcsd, 'D', " CRNdev");
        if (selected(217)) add_columns(cols, dd.xcsm, 'S', " CRNsmo");
        write_table(out, "  Year", detdata::rows_in_use(), dd.xfy, dd.xnum, cols);
    }
    if (ages) {
        rcs::write_line(out, "");
        std::vector<Column<detdata::max_ages>> cols;
        if (selected(211)) add_columns(cols, dd.mval, 'M', " RCmean");
        if (selected(212)) add_columns(cols, dd.msmo, 'S', "    RCS");
        if (selected(213)) add_columns(cols, dd.mssd, 'D', " RCSDev");
        if (selected(214)) add_columns(cols, dd.mserr, 'E', " RCSerr");
        write_table(out, "   Age", std::clamp(dd.sly(detdata::group_cols), 0, detdata::max_ages), 1, dd.mcnt, cols);
    }
}

void write_index(std::string_view name) {
    const std::string file(rcs::trim(name));
    std::ofstream out;
    open_output(out, file, "Open App", "Open Replace", name);

    std::string code;
    if (dd.jrb > 1)
        code = chronology_code();
    else if (dd.idt >= 10)
        code = "SPL";
    else if (dd.idt <= -10)
        code = "%SP";
    else
        code = std::string(dd.crtyp(dd.idt).view());
    crn_head(out);

    // The decade lines carry the slot's own short name; the output name stays the
    // user's, so a later chronology output still goes where it was meant to.
    const int s = dd.cf;
    const auto n = static_cast<std::size_t>(std::clamp(dd.cyr(s), 0, detdata::max_rows));
    write_decades(out, dd.wnam(s).view(), std::span<const double>(dd.crn.col(s), n),
                  std::span<const int>(dd.num.col(s), n), dd.cfy(s), code, dd.wnam(s).view());
}

void save_crn() {
    std::string file = std::string(rcs::trim(dd.dirc.view())) + "/" + std::string(rcs::trim(dd.namc.view())) +
                       std::string(dd.cftext(dd.cft).trim());
    file.resize(std::min<std::size_t>(file.size(), 100));
    dd.wnam(dd.cf) = path_short_name(dd.cnam(dd.cf).view());

    std::ofstream out;
    open_output(out, file, "Open", "Open", file);
    if (dd.cft == 1) {
        save_tucson(out, file);
    } else {
        crn_head(out);
        save_column(out);
    }
}

}  // namespace library
