/*
 * Draws the figure menu as a three-column grid, turns clicks on it into entry numbers and hands
 * those to `rcsv`. `rcs_val` has to fill `rcnam` before `tfigs_menu` runs, because the loop only
 * reads the texts. Each pass redraws the page, marks the previous choice through `chc`, waits in
 * `mouse_click` and converts the click position with `menu_entry_at`. Drawing and hit test compute
 * the cells separately, so the origin, the 30 rows and the three columns must agree in both.
 */
#include "shell/menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/screen.h"
#include "support/records.h"

namespace shell {

rcs::Vec<rcs::Text<30>, menu_entries> rcnam;

void rcs_val() {
    // Numbers every entry first, so entries without a text below keep a label such as "( 3)"; run
    // after the assignments, the loop would overwrite them.
    for (int i = 1; i <= menu_entries; ++i) rcnam(i) = "(" + rcs::format_record("(I2)", i) + ")";
    rcnam(1) = "Exit RCS menu";
    rcnam(2) = "Save this plot";
    rcnam(4) = "( 4) Fig1 Torn All v Living";
    rcnam(5) = "( 5) Fig2 Long Step RCS";
    rcnam(6) = "( 6) Fig3 Long Step CRN";
    rcnam(7) = "( 7) Fig4 Short Step RCS";
    rcnam(8) = "( 8) Fig5 Short Step CRN";
    rcnam(9) = "( 9) Fig6 KV Rand RCS";
    rcnam(10) = "(10) Fig7 KV Rand CRN";
    rcnam(11) = "(11) Fig8 Short Slope CRN";
    rcnam(12) = "(12) Fig9 Ages and Steps";
    rcnam(31) = "(31) SM01 Multi-Slope";
    rcnam(32) = "(32) SM02 Short Slope RCS";
    rcnam(33) = "(33) SM03 RCS slop no mean";
    rcnam(34) = "(34) SM04 CRN slop no mean";
    rcnam(35) = "(35) SM05 RCS mean no slop";
    rcnam(36) = "(36) SM06 CRN mean no slop";
    rcnam(37) = "(37) SM07 150 year";
    rcnam(38) = "(38) SM08 200 year";
    rcnam(39) = "(39) SM09 250 year";
    rcnam(40) = "(40) SM10 300 year";
    rcnam(41) = "(41) SM11 350 year";
    rcnam(42) = "(42) SM12 Ages and Slopes";
    rcnam(61) = "(61) 2RC1 Pith Offset";
    rcnam(62) = "(62) 2RC2 SDev Indices";
    rcnam(63) = "(63) 2RC3 U Curves";
    rcnam(64) = "(64) 2RC4 RCS EPS";
    rcnam(65) = "(65) 2RC5 1, 2 and 3 RCS";
    rcnam(66) = "(66) 2RC6 Yam Sl/Mn CRN";
    rcnam(67) = "(67) 2RC7 China Sl/Mn CRN";
    rcnam(68) = "(68) 2RC8 MRCS Random";
    rcnam(71) = "(71) R2SM1 Yanmal SD PTrans";
    rcnam(72) = "(72) R2SM2 Yamal Sl/Mn SDev";
    rcnam(73) = "(73) R2SM3 China Sl/Mn SDev";
}

void ch_disp(int ncol, int nitem, std::span<const rcs::Text<30>> labels, int nsel, std::span<const int> sel) {
    auto& dd = detdata::dd;
    if (ncol <= 0) return;
    const int w = (dd.gright - 200) / ncol;
    const int nvis = std::min(nitem, 30 * ncol);
    if (nvis <= 0) return;
    const auto cell = [&](int k, int& x1, int& y1) {
        x1 = 200 + (k / 30) * w;
        y1 = 200 + 50 * (k % 30);
    };

    const int listed = std::min(nsel, static_cast<int>(sel.size()));
    // Fills come before the lines and texts, which they would otherwise paint over.
    plotkit::setclr(14);
    for (int s = 0; s < listed; ++s) {
        // Position relative to the first item shown: with `sccc` 31, item 45 gives 14, hence
        // column 0, row 14 and y 200 + 50 * 14 = 900. Selections outside the visible cells are
        // skipped.
        const long k = static_cast<long>(sel[static_cast<std::size_t>(s)]) - dd.sccc;
        if (k < 0 || k >= nvis) continue;
        int x1 = 0, y1 = 0;
        cell(static_cast<int>(k), x1, y1);
        const int xs[4] = {x1, x1 + w, x1 + w, x1};
        const int ys[4] = {y1, y1, y1 + 50, y1 + 50};
        plotkit::areaf(xs, ys, 4);
    }

    for (int c = 0; c <= (nvis - 1) / 30; ++c) {
        // The last column may be short: 65 visible cells give 30, 30 and 5 rows.
        const int rows = std::min(nvis - 30 * c, 30);
        const int xl = 200 + c * w;
        const int xr = xl + w;
        plotkit::setclr(2);
        for (int r = 0; r <= rows; ++r) plotkit::line(xl, 200 + 50 * r, xr, 200 + 50 * r);
        plotkit::line(xl, 200, xl, 200 + 50 * rows);
        plotkit::line(xr, 200, xr, 200 + 50 * rows);
        plotkit::setclr(15);
        for (int r = 0; r < rows; ++r) {
            const long item = static_cast<long>(dd.sccc) + 30L * c + r;  // 1-based item number
            if (item < 1 || item > nitem || item > static_cast<long>(labels.size())) continue;
            plotkit::messag(labels[static_cast<std::size_t>(item - 1)].view(), xl + 5, 212 + 50 * r);
        }
    }
}

int menu_entry_at(int msx, int msy) {
    const auto& b = detdata::dd.b(271);
    const int span_x = detdata::dd.gright - 200;
    const int span_y = b.y1 - b.y2;
    if (span_x == 0 || span_y == 0) return 0;
    // Button 271 spans y 200 to 1700, so both row operands are negative below its top: y 460 gives
    // 30 * -260 / -1500 = 5.2, row 5, and in column 1 that is entry 5 + 30 + 1 = 36. A click on
    // the very right edge gives column 3 and a number above 90, which the caller ignores.
    const double column = std::trunc((3.0 * msx - 600.0) / span_x);
    const double row = std::trunc(30.0 * (b.y1 - msy) / span_y);
    if (std::abs(column) > 1e6 || std::abs(row) > 1e6) return 0;  // far outside the grid
    return static_cast<int>(row) + 30 * static_cast<int>(column) + 1;
}

void tfigs_menu() {
    auto& dd = detdata::dd;
    dd.sccc = 1;
    dd.chs = 1;
    int last = 3;
    // A hidden button cannot be hit, so button 272 drops out of the range 271 to 273 passed to
    // `mouse_click`.
    dd.b(272).visible = 0;
    for (int pass = 1; pass <= 1000; ++pass) {
        plotkit::erase();
        mwrite(271);
        dd.chc(1) = last;
        plotkit::height(18);
        for (int k = 1; k <= 4; ++k) mwrite(k);
        plotkit::height(21);
        ch_disp(3, menu_entries, std::span<const rcs::Text<30>>(rcnam.data(), menu_entries), dd.chs,
                std::span<const int>(dd.chc.data(), static_cast<std::size_t>(dd.chc.size())));
        mouse_click(7, 271, 273);
        if (dd.mous != 271) continue;
        const int entry = menu_entry_at(dd.msx, dd.msy);
        if (entry == 1) return;
        if (entry >= 2 && entry <= menu_entries) {
            // `rcsv` gets the previous choice too, so `last` is set to the new entry only after
            // the call.
            rcsv(entry, last);
            last = entry;
        }
    }
}

}  // namespace shell
