/*
 * Loads the run's settings and data-file names into the shared store `detdata::dd` and turns them
 * into button texts. `read_default` reads fixed-format records strictly in order, derives labels
 * and visibility from the codes, then sets the output names and calls `disp_init`, which copies
 * those names into buttons. `read_list` separately fills the slot names from the file named by
 * `lnam`, and `det_default` resets codes in memory without touching any button. Reads leave their
 * status in `ios`, which is tested before the next step.
 */
#include "shell/settings.h"

#include <fstream>
#include <iostream>
#include <string>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace shell {

namespace {

const char* const settings_file = "RCSdefault.fil";

// Reads the next record into `line`; `ios` holds the status.
void next_record(std::ifstream& in, std::string& line) { detdata::dd.ios = rcs::read_line(in, line); }

// Tests the status of the last settings-file read; a failure ends the program.
void check(const char* operation) {
    if (stand::io_err(operation, settings_file)) rcs::stop_program();
}

// One "(I4)" record into a settings code.
void read_code(std::ifstream& in, int& code, const char* operation) {
    std::string line;
    next_record(in, line);
    // Parses only after a good read, so a read failure stays in `ios` and one `check` covers both
    // steps.
    if (detdata::dd.ios == rcs::ios_ok) detdata::dd.ios = rcs::read_record(line, "(I4)", code);
    check(operation);
}

void set_text(int button, std::string_view text) { detdata::dd.b(button).text = text; }

template <class Table>
void set_label(int button, const Table& table, int code) {
    set_text(button, rcs::format_record("(A14)", table(code)));
}

void set_number(int button, const char* layout, int value) {
    set_text(button, rcs::format_record(layout, value));
}

const char* on_off(const detdata::PlotLine& line) { return line.on != 0 ? "On" : "Off"; }

}  // namespace

void read_default() {
    auto& dd = detdata::dd;
    dd.sccc = 1;
    std::ifstream in;
    stand::read_open(in, settings_file);
    std::string line;
    for (int record = 1; record <= 3; ++record) {
        next_record(in, line);
        check("Read Head");
    }
    // The file has no keys: a value's meaning is its position, so these calls must keep the file's
    // order. The 23 codes fill records 4 to 26, record 27 is skipped, and the plot lines start at
    // record 28.
    read_code(in, dd.idt, "Read idt");
    read_code(in, dd.itn, "Read itn");
    read_code(in, dd.rdt, "Read rdt");
    read_code(in, dd.ind, "Read ind");
    read_code(in, dd.krb, "Read krb");
    read_code(in, dd.isb, "Read isb");
    read_code(in, dd.sfo, "Read sfo");
    read_code(in, dd.poo, "Read poo");
    read_code(in, dd.src, "Read src");
    read_code(in, dd.trc, "Read trc");
    read_code(in, dd.gtr, "Read gtr");
    read_code(in, dd.tst, "Read tst");
    read_code(in, dd.bfc, "Read bfc");
    read_code(in, dd.idb, "Read idb");
    read_code(in, dd.jrb, "Read jrb");
    read_code(in, dd.srcno, "Read srcno");
    read_code(in, dd.sfono, "Read sfono");
    read_code(in, dd.rdtno, "Read rdtsl");
    read_code(in, dd.ignor, "Read ignor");
    read_code(in, dd.rft, "Read rft");
    read_code(in, dd.cft, "Read cft");
    read_code(in, dd.cdsp, "Read CDsp");
    read_code(in, dd.rbsp, "Read RBsp");
    next_record(in, line);
    check("Read Head");

    for (int k = 1; k <= detdata::read_plotlines; ++k) {
        auto& pl = dd.lins(k);
        next_record(in, line);
        if (dd.ios == rcs::ios_ok)
            dd.ios = rcs::read_record(line, "(L2,3I3,2X,A30)", pl.on, pl.width, pl.type, pl.colour, pl.label);
        if (stand::io_err("Read Line", settings_file)) {
            // Echoes the record number and the fields as they now stand, to help find the bad line
            // before the stop.
            std::cout << rcs::format_record("(A,I4,2X,L2,3I3,2X,A30)", "Error", k, pl.on, pl.width, pl.type,
                                            pl.colour, pl.label)
                      << std::endl;
            rcs::stop_program();
        }
    }
    // The first plot-line record doubles as the journal switch; `disp_init` starts its buttons at
    // record 2.
    dd.journal = dd.lins(1).on != 0 ? 1 : 0;
    in.close();

    set_label(1, dd.itnlab, dd.itn);
    set_label(2, dd.poolab, dd.poo);
    set_label(3, dd.indlab, dd.ind);
    set_label(4, dd.krblab, dd.krb);
    set_label(5, dd.sfolab, dd.sfo);
    set_label(6, dd.jrblab, dd.jrb);
    set_label(7, dd.idblab, dd.idb);
    set_label(8, dd.isblab, dd.isb);
    set_label(9, dd.rdtlab, dd.rdt);
    set_label(10, dd.srclab, dd.src);
    set_label(11, dd.trclab, dd.trc);
    set_label(12, dd.gtrlab, dd.gtr);
    set_number(13, "(I4)", dd.rdtno);
    set_number(16, "(I4)", dd.srcno);
    set_number(20, "(I4)", dd.sfono);
    set_number(21, "(I4)", dd.ignor);
    set_label(18, dd.bfclab, dd.bfc);
    set_label(19, dd.tstlab, dd.tst);
    set_label(209, dd.tstlab, dd.tst);
    set_label(200, dd.cftlab, dd.cft);
    set_label(205, dd.rftlab, dd.rft);
    for (int k : {1, 2, 3, 5, 9, 11}) dd.b(k).visible = 1;
    // Visibility follows the codes just read: with `src` 2 and `gtr` 1, buttons 12, 37 and 16 show
    // and 17 stays hidden; with `src` 1 all four are hidden.
    dd.b(12).visible = dd.src != 1 ? 1 : 0;
    dd.b(37).visible = dd.src != 1 ? 1 : 0;
    dd.b(13).visible = (dd.rdt == 6 || dd.rdt == 7) ? 1 : 0;
    dd.b(16).visible = dd.src > 1 ? 1 : 0;
    dd.b(17).visible = (dd.src != 1 && dd.gtr > 1) ? 1 : 0;
    dd.b(20).visible = dd.sfo == 2 ? 1 : 0;
    dd.mtext(12) = dd.cftext(dd.cft).view();

    // Set before `disp_init`, which copies these names and the two numbers into button texts.
    dd.dirc = "work";
    dd.dirr = "work";
    dd.namc = "crns";
    dd.namr = "rawdata";
    dd.idtsl = 100;
    dd.idtsn = -66;
    disp_init();
}

void disp_init() {
    auto& dd = detdata::dd;
    for (int k = 68; k <= 80; ++k) set_text(k, on_off(dd.lins(k - 66)));
    for (int k = 88; k <= 188; ++k) set_text(k, on_off(dd.lins(k - 86)));
    set_number(51, "(I4)", dd.idtsl);
    set_number(52, "(I4)", dd.idtsn);
    set_number(81, "(I4)", dd.rdfy);
    set_number(82, "(I4)", dd.rdly);
    set_number(84, "(I4)", dd.cdly);
    set_number(85, "(I4)", dd.cdsp);
    set_number(83, "(I5)", dd.cdfy);
    set_number(86, "(I5)", dd.tdfy);
    set_number(87, "(I5)", dd.tdly);
    set_text(190, "Turn Buttons on/off");
    set_text(201, "Append");
    set_text(202, dd.dirc.view());
    set_text(203, dd.namc.view());
    set_text(207, dd.dirr.view());
    set_text(208, dd.namr.view());
    dd.append = 1;
    dd.lth = 1;
    dd.lst = 0;
    dd.lco = 0;
}

// The messages carry the list name as the store holds it, all 100 characters.
void read_list() {
    auto& dd = detdata::dd;
    const std::string list(dd.lnam.trim());
    std::ifstream in;
    stand::read_open(in, list);
    int count = 0;
    std::string line;
    for (int i = 1; i <= detdata::max_slots; ++i) {
        next_record(in, line);
        if (dd.ios == rcs::ios_eof) break;
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, "(A100)", dd.cnam(i));
        if (stand::io_err("Read", list)) rcs::stop_program();
        const std::string_view name = dd.cnam(i).trim();
        // A blank line counts as too short, also at the end of the list, and stops the program.
        if (name.size() <= 2) {
            stand::out_err("No" + rcs::format_record("(I4)", i) + " filename too short " + std::string(dd.lnam.view()));
            rcs::stop_program();
        }
        // Keeps the part after the last slash of either kind: "../raw/a.raw" becomes "a.raw", and
        // a name without a slash is kept whole.
        const std::size_t slash = name.find_last_of("/\\");
        dd.wnam(i) = slash == std::string_view::npos ? name : name.substr(slash + 1);
        count = i;
    }
    in.close();
    // An empty list is reported but does not stop the program; `nfil` and `cf` keep their former
    // values.
    if (count == 0) {
        stand::out_err("No data files in " + std::string(dd.lnam.view()));
        return;
    }
    dd.nfil = count;
    // A current slot still inside the new list is kept; slot 7 with a list of five falls back to
    // 1.
    if (dd.cf < 1 || dd.cf > dd.nfil) dd.cf = 1;
    dd.b(24).text = dd.cnam(dd.cf).view();
}

void det_default() {
    auto& dd = detdata::dd;
    switch (dd.idt) {
        // Only the listed codes change to -2; others, such as -3 or 5, pass through unchanged.
        case -9: case -8: case -7: case -6: case -5: case -4: case -1: case 8: case 9: dd.idt = -2; break;
        default: break;
    }
    dd.itn = dd.rdt = dd.ind = dd.krb = dd.isb = dd.poo = dd.src = dd.trc = dd.gtr = 1;
    dd.bfc = dd.idb = dd.jrb = dd.srcno = dd.cft = dd.rft = 1;
    dd.sfo = 2;
    dd.tst = 4;
    dd.sfono = 10;
    dd.rdtno = 60;
    dd.ignor = 0;
}

}  // namespace shell
