// The shared store: fixed-size tables and scalars that every routine reads and writes.
// One instance, `detdata::dd`, zeroed (blank for texts) at start except the initial
// values given here, alive for the whole run. All indices start at 1; two-dimensional
// tables are indexed (row, column), column-major.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "support/array.h"
#include "support/fixed_text.h"

namespace detdata {

using rcs::Mat;
using rcs::Text;
using rcs::Vec;

// Capacities.
constexpr int max_series = 6000;
constexpr int max_rings = 1500000;
constexpr int max_rows = 10000;
constexpr int max_slots = 600;
constexpr int max_groups = 11;
constexpr int group_cols = 12;  // groups 1..11 and the all-series column 12
constexpr int max_ages = 4700;
constexpr int max_buttons = 480;
constexpr int max_messages = 320;
constexpr int max_plotlines = 103;  // records 1..102 are read from the settings file
constexpr int read_plotlines = 102;
constexpr int max_climate = 360;
constexpr int max_clim_files = 30;

// A table of fixed-width labels indexed by code value Lo .. Lo+Count-1. A lookup
// with a code outside the table gives a blank label.
template <int Lo, int Count, std::size_t W>
class LabelTable {
public:
    LabelTable(std::initializer_list<std::string_view> texts) {
        int k = 0;
        for (std::string_view t : texts) {
            if (k < Count) e_[static_cast<std::size_t>(k)] = t;
            ++k;
        }
    }
    const Text<W>& operator()(int code) const {
        static const Text<W> blank;
        if (code < Lo || code >= Lo + Count) return blank;
        return e_[static_cast<std::size_t>(code - Lo)];
    }
    // Replaces a label; a code outside the table changes nothing.
    void set(int code, std::string_view text) {
        if (code >= Lo && code < Lo + Count) e_[static_cast<std::size_t>(code - Lo)] = text;
    }
    static constexpr int lo() { return Lo; }
    static constexpr int hi() { return Lo + Count - 1; }

private:
    std::array<Text<W>, Count> e_{};
};

template <int Count>
using Labels = LabelTable<1, Count, 14>;

// Button record: box corners, text, visible flag, highlight flag.
struct Button {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Text<100> text;
    int visible = 0;
    int high = 0;
};

// Plot-line record: on flag, line width, line type, colour index, label.
struct PlotLine {
    int on = 0;
    int width = 0;
    int type = 0;
    int colour = 0;
    Text<30> label;
};

struct Store {
    // ---- Series table -------------------------------------------------------
    int nc = 0;
    Vec<Text<12>, max_series> nam;
    Vec<int, max_series> fy, ly, yr;
    Vec<int, max_series + 1> ad;  // ad(nc+1) is the first free ring position
    Vec<int, max_series> pth;
    Vec<double, max_series> pthr;
    Vec<int, max_series> tre;
    Vec<double, max_series> tso;
    Vec<int, max_series> trr, trm, jdt;
    Vec<double, max_series> bfdx;

    // ---- Ring arrays --------------------------------------------------------
    Vec<double, max_rings> x, tx, fx, cx, dx, ax;
    Vec<int, max_rings> xok;

    // ---- Working chronology -------------------------------------------------
    int xfy = 0, xly = 0, xyr = 0;
    Mat<double, max_rows, group_cols> xcrn, xcsd, xcsm;
    Mat<int, max_rows, group_cols> xnum, cok;
    Vec<int, max_rows> ccnt;
    Vec<int, group_cols> xfa, xla, xaa;
    int cur = 0;

    // ---- Regional curves by ring age ------------------------------------------
    Mat<double, max_ages, group_cols> mval, msmo, mssd, mserr;
    Mat<int, max_ages, group_cols> mcnt, mok;
    Vec<int, group_cols> sfy, sly;

    // ---- Regional curves by radius class ------------------------------------
    Mat<double, max_ages, group_cols> dval, dsmo;
    Mat<int, max_ages, group_cols> dcnt, dok;
    Vec<int, group_cols> dfy, dly;

    // ---- Chronology store -----------------------------------------------------
    Mat<double, max_rows, max_slots> crn;
    Mat<int, max_rows, max_slots> num, okc;
    Vec<int, max_slots> cfy, cly, cyr;
    Vec<Text<100>, max_slots> cnam;
    Vec<Text<20>, max_slots> wnam;
    int cf = 0;

    Vec<int, max_rows> iwk1;

    // ---- Settings codes -------------------------------------------------------
    int idt = -2;
    int itn = 0, rdt = 0, rdtno = 0, ind = 0, krb = 0, isb = 0, sfo = 0, sfono = 0;
    int poo = 0, src = 0, srcno = 0, trc = 0, gtr = 0, tst = 0, bfc = 0, idb = 0;
    int jrb = 0, rft = 0, cft = 0, ignor = 0, cdsp = 0, rbsp = 0, journal = 0;
    int idtsl = 0, idtsn = 0;

    // ---- Label tables ---------------------------------------------------------
    LabelTable<-2, 12, 14> idtlab{"RCS method", "Not used", "No Detrend", "Exp/Any Line",
                                  "Exp/Neg Line", "Sloping line", "Neg Slope Line", "Horiz Line",
                                  "Hugershoff", "General Exp", "Splin 50% Var", "Splin 50% -N"};
    Labels<3> itnlab{"No Transform", "Adaptive Power", "Basal Area"};
    Labels<7> rdtlab{"Age Dep Smo", "No Smooth",     "Neg Exp Smo", "Trend Smooth",
                     "Huger Smo",   "Splin 50% Var", "Splin 50% N"};
    Labels<2> indlab{"Ratios", "Residuals"};
    Labels<2> krblab{"Arith Mean", "Robust Mean"};
    Labels<3> isblab{"Var.Stab Off", "RBAR Stab On", "HF Stabilise"};
    Labels<2> sfolab{"Sig Free Off", "Sig Free On"};
    Labels<2> poolab{"PO on", "PO off"};
    Labels<3> srclab{"Single RCS", "Multi RCS", "Select RCS"};
    Labels<3> trclab{"Age RCS", "Diam RCS", "Age+Diam RCS"};
    Labels<2> gtrlab{"No Adjust", "Mean Single"};
    Labels<7> tstlab{"Not Sorted", "Tree Age",  "Tree Size", "Growth Rate",
                     "Tree Name",  "Pith Year", "Last Year"};
    Labels<3> bfclab{"Mean trees", "Arith Mn CRN", "CRN Mn=1.0"};
    Labels<3> idblab{"Ratios CRN", "Normal CRN", "Read Random"};
    Labels<3> jrblab{"STD Chron", "RES Chron", "ARS Chron"};
    Labels<3> rftlab{"Tucson Data", "Heidelberg", "Compact Data"};
    Labels<2> cftlab{"Tucson CRN", "Column Format"};

    // ---- Other constant tables ------------------------------------------------
    LabelTable<-2, 12, 3> crtyp{"RCS", "-", "RAW", "EXP", "EXN", "ANY",
                                "NEG", "HOR", "HUG", "GEX", "SPL", "%SP"};
    LabelTable<1, 6, 4> datext{".rww", ".trn", ".sfm", ".crv", ".ind", ".res"};
    LabelTable<1, 2, 4> cftext{".crn", ".col"};
    LabelTable<1, 12, 3> mth{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<int, 16> lcol_table{15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0};
    // Colour index k (1..16) of the line-style buttons; 0 outside the table.
    int lcol(int k) const { return (k >= 1 && k <= 16) ? lcol_table[static_cast<std::size_t>(k - 1)] : 0; }

    // ---- Screen records ---------------------------------------------------------
    Vec<Button, max_buttons> b;
    Vec<Text<100>, max_messages> mtext;
    Mat<int, 4, max_messages> madd;
    int mous = 0, msx = 0, msy = 0;
    int grl = 0, grr = 0, grt = 0, grb = 0;
    int gright = 2400;
    int bhigh = 0;
    int sccc = 0;
    Vec<int, max_series> chc;
    int chs = 0;
    int screenw = 0, screenh = 0;
    Text<16> figm;
    int portrait = 0, psok = 0;
    Vec<PlotLine, max_plotlines> lins;
    int lth = 0, lst = 0, lco = 0;

    // ---- File and list state ------------------------------------------------------
    int ios = 0;
    int fileok = 0;
    Text<160> mess;
    Text<100> lnam;
    int nfil = 0;
    int lfileok = 0, chronok = 0;
    int icf = 0;
    int append = 0;
    Text<100> dirr, namr, dirc, namc;
    int cc = 0;
    int cdfy = 0, cdly = 0, tdfy = 0, tdly = 0, rdfy = 0, rdly = 0;
    int ignok = 0, bred = 0;

    // ---- Climate store --------------------------------------------------------------
    Mat<double, max_climate, max_climate> met;
    Mat<int, max_climate, max_climate> okm;
    Vec<Text<20>, max_climate> mnam;
    Vec<int, max_climate> mfy, mly, myr;
    int mcf = 0;
    Vec<Text<100>, max_clim_files> metn;
    int mfil = 0;
    int fm = 0, lm = 0;
};

// The one store of the run.
extern Store dd;

// ---- Bounds of the store's tables, shared by every routine that walks them ----

// Number of series in use, within capacity.
inline int series_count() { return std::clamp(dd.nc, 0, max_series); }

// Number of rings in the store (positions 1 .. ad(nc) + yr(nc) - 1), within capacity.
inline int rings_in_store() {
    if (dd.nc < 1) return 0;
    const int n = std::min(dd.nc, max_series);
    const long last = static_cast<long>(dd.ad(n)) + dd.yr(n) - 1;
    return static_cast<int>(std::clamp(last, 0L, static_cast<long>(max_rings)));
}

// Ring positions p1..p2 of series i (`ad`(i) .. `ad`(i) + `yr`(i) - 1) that lie in the
// ring arrays, so a damaged series table never reaches past them. Empty (p1 > p2)
// when none does; p1 - `ad`(i) rings of the series lie before the arrays.
struct RingSpan {
    int p1 = 1, p2 = 0;
};

inline RingSpan ring_span(int i) {
    const long first = std::max(dd.ad(i), 1);
    const long last = std::min(static_cast<long>(dd.ad(i)) + dd.yr(i) - 1, static_cast<long>(max_rings));
    if (last < first) return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Row of the working chronology (from `xfy`) on which ring position p of series i
// lies; outside 1 .. `xyr` for a ring outside the chronology's span.
inline long chronology_row(int i, long p) { return static_cast<long>(dd.fy(i)) - dd.xfy + 1 + (p - dd.ad(i)); }

// Rows 1 .. `xyr` of the working chronology, within the table.
inline int rows_in_use() { return std::clamp(dd.xyr, 0, max_rows); }

// RCS groups 1 .. `cur` in use, within the group tables.
inline int groups_in_use() { return std::clamp(dd.cur, 0, max_groups); }

// Returns the store to its state at program load (tests use it between cases).
void reset_store();

}  // namespace detdata
