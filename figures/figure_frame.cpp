/*
 * Moves study data between the shared store `dd` and raw files, copies in memory, text files and
 * chronology slots. KeptReading either reads a file and copies the resulting tables out, or writes
 * an earlier copy straight back; a path check in `load` decides which. OutputFile opens in its
 * constructor, and its ok flag then gates each write. The drawing helpers rely on the panel
 * rectangle in `dd`, so `set_panel` has to come before `legend`.
 */
#include "figures/figure_frame.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "plotkit/plotkit.h"
#include "support/file_status.h"

namespace figures {

using detdata::dd;

std::string data_path(std::string_view file) {
    std::string p(data_folder);
    p += file;
    return p;
}

void load_data_set(int name_slot, std::string_view path) {
    dd.cnam(name_slot) = path;
    dd.nc = 0;
    stand::read_rft(dd.cnam(name_slot).trim());
}

// ---- A data set loaded for several runs ------------------------------------------------

void KeptReading::load(std::string_view path) {
    restored_ = false;
    if (kept_ && path == path_) {
        restore();
        restored_ = true;
        return;
    }
    // Cleared before the reading, because `path_` already names the new file: if this reading is
    // not kept, the old copy must not be taken for this path at the next load.
    kept_ = false;
    path_ = path;
    dd.nc = 0;
    const long before = stand::messages_raised();
    stand::read_rft(path);
    if (stand::messages_raised() == before) keep();
}

namespace {

// Entries 1..n of a table, copied out and back.
template <class T, class Table>
void copy_out(const Table& t, int n, std::vector<T>& to) {
    to.assign(t.data(), t.data() + n);
}
template <class T, class Table>
void copy_back(const std::vector<T>& from, Table& t) {
    std::copy(from.begin(), from.end(), t.data());
}

}  // namespace

void KeptReading::keep() {
    const int n = detdata::series_count();
    const int rings = detdata::rings_in_store();
    nc_ = dd.nc;
    ios_ = dd.ios;
    fileok_ = dd.fileok;
    cc_ = dd.cc;
    copy_out(dd.nam, n, nam_);
    copy_out(dd.fy, n, fy_);
    copy_out(dd.ly, n, ly_);
    copy_out(dd.yr, n, yr_);
    copy_out(dd.ad, n + 1, ad_);  // ad(nc + 1): the first free ring position
    copy_out(dd.pth, n, pth_);
    copy_out(dd.pthr, n, pthr_);
    x_.take(dd.x.data(), rings);
    xok_.take(dd.xok.data(), rings);
    // Set last, so a copy cut short by an exception is never restored.
    kept_ = true;
}

// Writes back just the saved entries; table entries beyond them keep whatever a later data set
// left there, so readers must stay within `nc`.
void KeptReading::restore() const {
    dd.nc = nc_;
    dd.ios = ios_;
    dd.fileok = fileok_;
    dd.cc = cc_;
    copy_back(nam_, dd.nam);
    copy_back(fy_, dd.fy);
    copy_back(ly_, dd.ly);
    copy_back(yr_, dd.yr);
    copy_back(ad_, dd.ad);
    copy_back(pth_, dd.pth);
    copy_back(pthr_, dd.pthr);
    x_.put(dd.x.data());
    xok_.put(dd.xok.data());
}

// ---- Output files -----------------------------------------------------------------------

OutputFile::OutputFile(std::string_view name) : name_(name) {
    dd.ios = rcs::open_create(out_, name_);
    ok_ = dd.ios == rcs::ios_ok;
    if (!ok_)
        std::fprintf(stderr, "Cannot write %s: %s\n", name_.c_str(),
                     dd.ios > 0 ? std::strerror(dd.ios) : "open failed");
}

OutputFile::~OutputFile() {
    if (!ok_) return;
    // Closing flushes the buffered text, so a full disk may show up only here; the check that
    // follows reports it.
    out_.close();
    check();
}

void OutputFile::check() {
    // The flag drops with the first failure, which limits the report to one message per file.
    if (ok_ && out_.fail()) {
        ok_ = false;
        std::fprintf(stderr, "Cannot write %s: write failed\n", name_.c_str());
    }
}

void OutputFile::header(int column, std::string_view meaning, int width) { line(column_header(column, meaning, width)); }

void OutputFile::line(std::string_view text) {
    if (!ok_) return;
    rcs::write_line(out_, text);
    check();
}

std::string column_header(int column, std::string_view meaning, int width) {
    // One digit follows the I, hence the limit to 1..9: width 2 builds ('Column',I2,' = ',A), and
    // column 1 then reads "Column 1 = " before the meaning.
    std::string fmt = "('Column',I" + std::to_string(std::clamp(width, 1, 9)) + ",' = ',A)";
    return rcs::format_record(fmt, column, meaning);
}

// ---- Draw routines ---------------------------------------------------------------------

void set_panel(int left, int right, int top, int bottom) {
    dd.grl = left;
    dd.grr = right;
    dd.grt = top;
    dd.grb = bottom;
}

void panel_grid() {
    plotkit::setclr(8);
    plotkit::grid(1, 1);
    plotkit::linwid(1);
    plotkit::height(22);
}

void legend(std::string_view text, int colour, int dx) {
    plotkit::setclr(colour);
    plotkit::messag(text, dd.grl + dx, dd.grt - 40);
}

// ---- Slots --------------------------------------------------------------------------------

void clear_slot_rows(int first_slot, int last_slot, int first_row, int last_row) {
    first_row = std::max(first_row, 1);
    last_row = std::min(last_row, detdata::max_rows);
    for (int k = std::max(first_slot, 1); k <= std::min(last_slot, detdata::max_slots); ++k)
        for (int r = first_row; r <= last_row; ++r) dd.crn(r, k) = 0.0;
}

void keep_smoothed_chronology(int from, int to) {
    const int rows = std::clamp(dd.cyr(from), 0, detdata::max_rows);
    std::copy(dd.xcsm.col(12), dd.xcsm.col(12) + rows, dd.crn.col(to));
    dd.cfy(to) = dd.cfy(from);
    dd.cly(to) = dd.cly(from);
    dd.cyr(to) = rows;
}

void keep_regional_curve(int to) {
    const int last = std::clamp(dd.sly(12), 0, detdata::max_ages);
    std::copy(dd.msmo.col(12), dd.msmo.col(12) + last, dd.crn.col(to));
    std::copy(dd.mcnt.col(12), dd.mcnt.col(12) + last, dd.num.col(to));
    // Ages before the first one with data are copied too, so that row equals age: `sfy` 3 and
    // `sly` 400 fill rows 1 to 400 with `cfy` 3. When `last` is 0, the clamp makes `cfy` 0 as
    // well.
    dd.cfy(to) = std::clamp(dd.sfy(12), 0, last);
    dd.cly(to) = last;
    dd.cyr(to) = last;
}

}  // namespace figures
