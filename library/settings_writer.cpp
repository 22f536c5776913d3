/*
 * Builds the settings file in memory and writes it line by line, and runs the start-up that reads
 * it back and brings in a data set. State passes through the store `dd`: the settings decide which
 * file is loaded, how many first rings are dropped and which ranges go into the button texts.
 * start_init runs the whole chain: write when missing, read the settings, read the list, then
 * new_chron, which calls ignore_rings before standardising. Missing input files and failed writes
 * end the program, while a value too wide only cancels the writing.
 */
#include "library/settings_writer.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

namespace {

using detdata::dd;

const char* const settings_file = "RCSdefault.fil";

// One record of the settings file and the operation word of its write test.
struct Record {
    std::string op;
    std::string text;
};

// The settings file as records, or false after the message when a value does not
// fit the columns the reader takes it from.
class SettingsText {
public:
    // A code is written in three columns and two blanks and read from the first four;
    // codes of -999 to -100 and 1000 to 9999 take the four columns and one blank.
    void code(const char* name, int value, const std::string& rest) {
        // Both layouts fill five columns, so `rest` starts at column six either way: 12 gives " 12
        // " and -100 gives "-100 ". A value such as 12345 fits neither, and no record is added for
        // it.
        if (value >= -99 && value <= 999)
            add(name, rcs::format_record("(I3,2X)", value) + rest);
        else if (fits(name, value, -999, 9999))
            add(name, rcs::format_record("(I4,1X)", value) + rest);
    }
    template <class Table>
    void labelled(const char* name, const char* upper, int value, const Table& table) {
        // The label is looked up before code() tests the width, so `table` is called with the
        // value whatever its size.
        code(name, value, rcs::format_record("(A14,A)", table(value), std::string(" (") + upper + ")"));
    }
    void screen(const char* name, int value, const char* rest) {
        // `rest` follows the four columns directly and so has to bring its own leading blank.
        if (fits(name, value, -999, 9999)) add(name, rcs::format_record("(I4,A)", value, rest));
    }
    void plot_line(int k, const detdata::PlotLine& l) {
        const std::string which = "line" + rcs::format_record("(I4)", k);
        // Each number has three columns, hence -99 to 999. The tests stop at the first misfit, so
        // one line gives at most one message. `k` appears in the message name only, not in the
        // record.
        if (fits(which.c_str(), l.width, -99, 999) && fits(which.c_str(), l.type, -99, 999) &&
            fits(which.c_str(), l.colour, -99, 999))
            records_.push_back({"Write  lines", rcs::format_record("(L2,3I3,2X,A30)", l.on, l.width, l.type,
                                                                     l.colour, l.label)});
    }
    void text(const char* op, const char* line) { records_.push_back({op, line}); }

    bool ok() const { return ok_; }
    const std::vector<Record>& records() const { return records_; }

private:
    void add(const char* name, std::string line) { records_.push_back({std::string("Write  ") + name, std::move(line)}); }
    bool fits(const char* name, int value, int lo, int hi) {
        if (value >= lo && value <= hi) return true;
        // Only the first misfit is reported. `ok_` then stays false for the life of the object,
        // and later misfits are refused silently.
        if (ok_)
            stand::out_err(std::string(settings_file) + " not written, value too wide " + name +
                           rcs::format_record("(I12)", value));
        ok_ = false;
        return false;
    }

    std::vector<Record> records_;
    bool ok_ = true;
};

// The order of these calls is the order of the lines in the file, so a line may be moved or added
// only together with the reader. Building goes on after a misfit; the caller has to ask ok()
// before using the records.
SettingsText settings_text() {
    SettingsText s;
    s.text("Write  Head", "DEFAULT PARAMETER VALUES FOR RCS PROGRAM");
    s.screen("screenw", dd.screenw, " = Screen width");
    s.screen("screenh", dd.screenh, " = Screen height");
    s.labelled("idt", "IDT", dd.idt, dd.idtlab);
    s.labelled("itn", "ITN", dd.itn, dd.itnlab);
    s.labelled("rdt", "RDT", dd.rdt, dd.rdtlab);
    s.labelled("ind", "IND", dd.ind, dd.indlab);
    s.labelled("krb", "KRB", dd.krb, dd.krblab);
    s.labelled("isb", "ISB", dd.isb, dd.isblab);
    s.labelled("sfo", "SFO", dd.sfo, dd.sfolab);
    s.labelled("poo", "POO", dd.poo, dd.poolab);
    s.labelled("src", "SRC", dd.src, dd.srclab);
    s.labelled("trc", "TRC", dd.trc, dd.trclab);
    s.labelled("gtr", "GTR", dd.gtr, dd.gtrlab);
    s.labelled("tst", "TST", dd.tst, dd.tstlab);
    s.labelled("bfc", "BFC", dd.bfc, dd.bfclab);
    s.labelled("idb", "IDB", dd.idb, dd.idblab);
    s.labelled("jrb", "JRB", dd.jrb, dd.jrblab);
    s.code("srcno", dd.srcno, "Number of RCS curves (SRCNO)");
    s.code("sfono", dd.sfono, "Max SF iterations    (SFONO)");
    s.code("rdtno", dd.rdtno, "Spline Stiffness     (RDTNO)");
    s.code("ignor", dd.ignor, "Ignore 1st n rings   (IGNOR)");
    s.labelled("rft", "RFT", dd.rft, dd.rftlab);
    s.labelled("cft", "CFT", dd.cft, dd.cftlab);
    s.code("CDsp", dd.cdsp, "Display Spline Length");
    s.code("RBsp", dd.rbsp, "RBar for EPS segment length");
    s.text("Write  plot", "PLOTTING OPTIONS");
    for (int k = 1; k <= detdata::read_plotlines; ++k) s.plot_line(k, dd.lins(k));
    return s;
}

// Tests the status of the last write; a failure ends the program.
void check(const std::ofstream& out, const std::string& op) {
    // A stream can fail without setting errno; EIO then stands in, so that the failure is not
    // stored as a zero status. The caller must clear errno before the write, or an older error
    // would be reported.
    dd.ios = out.fail() ? (errno != 0 ? errno : EIO) : rcs::ios_ok;
    if (stand::io_err(op, settings_file)) rcs::stop_program();
}

// The data file of the current slot (none for a slot outside the store).
std::string current_data_file() {
    // The slot is tested before it is used as an index into `cnam`; the empty name then goes to
    // the caller's own file test.
    if (dd.cf < 1 || dd.cf > detdata::max_slots) return {};
    return std::string(dd.cnam(dd.cf).trim());
}

void set_number(int button, const char* layout, int value) { dd.b(button).text = rcs::format_record(layout, value); }

}  // namespace

void write_default() {
    const SettingsText s = settings_text();
    // Leaving before the file is opened keeps a file that is already there as it was.
    if (!s.ok()) return;
    std::ofstream out;
    dd.ios = rcs::open_create(out, settings_file);
    if (stand::io_err("Open", settings_file)) rcs::stop_program();
    for (const Record& r : s.records()) {
        // Successful calls do not reset errno, so it is cleared before each write that check()
        // looks at.
        errno = 0;
        rcs::write_line(out, r.text);
        check(out, r.op);
    }
    // Closing flushes what the stream still buffers, so an error such as a full disk may show up
    // only here.
    errno = 0;
    out.close();
    check(out, "Write  lines");
}

void start_init() {
    // The flag is taken before the file is created, so at this point it tells whether the settings
    // were already there.
    dd.fileok = rcs::file_exists(settings_file) ? 1 : 0;
    if (dd.fileok == 0) write_default();
    shell::read_default();
    // The list name is tested after the settings are read and before read_list needs the file.
    if (!rcs::file_exists(std::string(dd.lnam.trim()))) {
        stand::out_err("Does not exist " + dd.lnam.str());
        rcs::stop_program();
    }
    shell::read_list();
    new_chron(1);
    dd.portrait = 0;
}

void new_chron(int load) {
    if (load != 0) {
        const std::string file = current_data_file();
        if (!rcs::file_exists(file)) {
            stand::out_err(file + " Raw data file does not exist");
            rcs::stop_program();
        }
        dd.nc = 0;
        stand::read_rft(file);
        // ignore_rings reads the file again and clears `ignok`, so the test further down does not
        // trim the same load twice.
        if (dd.ignor > 0) ignore_rings();
        // One curve per 40 series in whole numbers, at least one: 39 series give 1, 100 give 2.
        dd.srcno = std::clamp(dd.nc / 40, 1, detdata::max_groups);
        set_number(16, "(I4)", dd.srcno);
    }
    if (dd.ignok != 0) ignore_rings();
    stand::detrend();
    if (dd.trc == 2) {
        dd.rdfy = dd.dfy(12);
        dd.rdly = dd.dly(12);
    } else {
        dd.rdfy = dd.sfy(12);
        dd.rdly = dd.sly(12);
    }
    set_number(81, "(I4)", dd.rdfy);
    set_number(82, "(I4)", dd.rdly);
    dd.cdfy = dd.xfy;
    set_number(83, "(I5)", dd.cdfy);
    dd.cdly = dd.xly;
    set_number(84, "(I4)", dd.cdly);
    dd.cdsp = 40;
    set_number(85, "(I4)", dd.cdsp);
    // The series shown: position `cc` of the sort order, when both are in use.
    const int n = detdata::series_count();
    // `cc` is tested before `tre` is read, and the entry found is tested before it indexes the
    // years. Without a valid series both years are shown as 0.
    const int t = dd.cc >= 1 && dd.cc <= n ? dd.tre(dd.cc) : 0;
    dd.tdfy = t >= 1 && t <= n ? dd.fy(t) : 0;
    dd.tdly = t >= 1 && t <= n ? dd.ly(t) : 0;
    set_number(86, "(I5)", dd.tdfy);
    set_number(87, "(I5)", dd.tdly);
    dd.bred = 0;
}

void ignore_rings() {
    // Trimming starts from the file each time, so repeated calls do not add up. With `ignor` at 0
    // or below, the reload alone is the result.
    dd.nc = 0;
    stand::read_rft(current_data_file());
    if (dd.ignor <= 0) {
        dd.ignok = 0;
        return;
    }
    const int n = detdata::series_count();
    std::vector<double> x;
    std::vector<int> ok;
    for (int i = 1; i <= n; ++i) {
        // Ring ages of the first and last ring, the pith year being age 1. With years 1850 to 1949
        // and pith 1841 they are 10 and 109. For `ignor` = 30 the count is min(30, 109 - 50) - 10
        // = 20 rings dropped; for 80 it is 59 - 10 = 49, which leaves 51 of 100.
        const long a1 = static_cast<long>(dd.fy(i)) - dd.pth(i) + 1;
        const long al = static_cast<long>(dd.ly(i)) - dd.pth(i) + 1;
        const int len = std::max(dd.yr(i), 0);
        // Never more rings than the series has, nor a negative count (a series
        // without rings, or a pith given after its first ring).
        long k = a1 <= dd.ignor ? std::min<long>(dd.ignor, al - len / 2) - a1 : 0;
        k = std::clamp(k, 0L, static_cast<long>(len));
        // The series before this one already has its new start and length, so the kept rings are
        // packed without gaps. `ad(i)` still holds the old start and must stay so until the rings
        // are copied out.
        const int start = i == 1 ? 1 : dd.ad(i - 1) + dd.yr(i - 1);
        const detdata::RingSpan s = detdata::ring_span(i);
        const int first_kept = dd.ad(i) + static_cast<int>(k);
        double dropped = 0.0;
        for (int p = std::max(s.p1, dd.ad(i)); p < first_kept && p <= s.p2; ++p) dropped += dd.x(p);
        // The kept rings go through buffers because source and target lie in the same array and
        // may overlap.
        x.clear();
        ok.clear();
        for (int p = std::max(s.p1, first_kept); p <= s.p2; ++p) {
            x.push_back(dd.x(p));
            ok.push_back(dd.xok(p));
        }
        dd.fy(i) += static_cast<int>(k);
        // The length is the number of rings really collected, which is smaller than the old length
        // less `k` if the span ends early.
        dd.yr(i) = static_cast<int>(x.size());
        dd.pthr(i) += dropped;
        std::copy(x.begin(), x.end(), dd.x.data() + (start - 1));
        std::copy(ok.begin(), ok.end(), dd.xok.data() + (start - 1));
        dd.ad(i) = start;
    }
    // The entry after the last series marks the first free ring position.
    if (n >= 1) dd.ad(n + 1) = dd.ad(n) + dd.yr(n);
    dd.ignok = 0;
}

}  // namespace library
