/*
 * Checks the global store dd: its state after a reset, the layout of its tables, its label texts
 * and the helpers that keep positions and counts inside the arrays. The fixture resets the store
 * before each of its tests, so a test can write to dd freely and none depends on the order they
 * run in. Label checks go through one lookup by table key, which lets the expected texts stand in
 * plain lists. The tests of the clamping helpers and of the abort on a bad index are compiled only
 * when RCS_BOUNDS_CHECK is defined.
 */
#include "engine/detdata.h"

#include <gtest/gtest.h>

#include <string>

using detdata::dd;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { detdata::reset_store(); }
};

// Many checks read the highest index of a table, so they pin its capacity as well as its initial
// value: 1,500,000 rings, 10,000 rows by 600 columns, 600 names. Texts start as blanks at their
// full width, not as empty strings.
TEST_F(StoreTest, InitialValues) {
    EXPECT_EQ(dd.idt, -2);
    EXPECT_EQ(dd.gright, 2400);
    EXPECT_EQ(dd.cur, 0);
    EXPECT_EQ(dd.nc, 0);
    EXPECT_EQ(dd.cdsp, 0);
    EXPECT_EQ(dd.bhigh, 0);
    EXPECT_EQ(dd.x(1500000), 0.0);
    EXPECT_EQ(dd.crn(10000, 600), 0.0);
    EXPECT_EQ(dd.ad(6001), 0);  // room for the first free position after series 6000
    EXPECT_EQ(dd.cnam(600).str(), std::string(100, ' '));
    EXPECT_EQ(dd.wnam(1).str(), std::string(20, ' '));
    EXPECT_EQ(dd.nam(1).str(), std::string(12, ' '));
    EXPECT_EQ(dd.b(480).text.str(), std::string(100, ' '));
    EXPECT_EQ(dd.lins(103).label.str(), std::string(30, ' '));
    EXPECT_EQ(dd.figm.str(), std::string(16, ' '));
    EXPECT_EQ(dd.mess.size(), 160u);
}

// Changes a count, a setting with a non-zero default, a ring value, a name and a label, because a
// reset that only zeroed memory would lose defaults such as -2 and "No Detrend".
TEST_F(StoreTest, ResetRestoresLoadState) {
    dd.nc = 5;
    dd.idt = 30;
    dd.x(7) = 1.5;
    dd.cnam(3) = "abc";
    dd.idtlab.set(0, "changed");
    detdata::reset_store();
    EXPECT_EQ(dd.nc, 0);
    EXPECT_EQ(dd.idt, -2);
    EXPECT_EQ(dd.x(7), 0.0);
    EXPECT_TRUE(dd.cnam(3).blank());
    EXPECT_EQ(dd.idtlab(0).trim(), "No Detrend");
}

// Code that walks a column through col() relies on this order. Table indices start at 1 and the
// pointer's at 0, so row 10000 is offset 9999, and offset 10000 is already row 1 of column 2.
TEST_F(StoreTest, TablesAreColumnMajor) {
    dd.crn(10000, 1) = 1.0;
    dd.crn(1, 2) = 2.0;
    EXPECT_EQ(dd.crn.col(1) + 9999, &dd.crn(10000, 1));
    EXPECT_EQ(dd.crn.col(1)[10000], 2.0);  // the next entry after row 10000 of column 1
    dd.xcrn(3, 12) = 4.0;
    EXPECT_EQ(dd.xcrn.col(12)[2], 4.0);
}

struct LabelCase {
    std::string table;
    int code;
    std::string text;
};

// An unknown key gives "?", which no case expects, so a mistyped table name fails its check and
// cannot pass unnoticed.
std::string label(const std::string& table, int code) {
    if (table == "idt") return dd.idtlab(code).str();
    if (table == "itn") return dd.itnlab(code).str();
    if (table == "rdt") return dd.rdtlab(code).str();
    if (table == "ind") return dd.indlab(code).str();
    if (table == "krb") return dd.krblab(code).str();
    if (table == "isb") return dd.isblab(code).str();
    if (table == "sfo") return dd.sfolab(code).str();
    if (table == "poo") return dd.poolab(code).str();
    if (table == "src") return dd.srclab(code).str();
    if (table == "trc") return dd.trclab(code).str();
    if (table == "gtr") return dd.gtrlab(code).str();
    if (table == "tst") return dd.tstlab(code).str();
    if (table == "bfc") return dd.bfclab(code).str();
    if (table == "idb") return dd.idblab(code).str();
    if (table == "jrb") return dd.jrblab(code).str();
    if (table == "rft") return dd.rftlab(code).str();
    if (table == "cft") return dd.cftlab(code).str();
    if (table == "crtyp") return dd.crtyp(code).str();
    if (table == "datext") return dd.datext(code).str();
    if (table == "cftext") return dd.cftext(code).str();
    if (table == "mth") return dd.mth(code).str();
    return "?";
}

// The text must not be longer than w: the subtraction is unsigned and would wrap to a huge length.
std::string pad(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }

// The idt codes start at -2 and those of the other tables here at 1. Each label is 14 characters
// wide, so "Ratios" is expected with 8 blanks after it.
TEST_F(StoreTest, LabelTablesHoldEveryEntryPadded) {
    const LabelCase cases[] = {
        {"idt", -2, "RCS method"},    {"idt", -1, "Not used"},      {"idt", 0, "No Detrend"},
        {"idt", 1, "Exp/Any Line"},   {"idt", 2, "Exp/Neg Line"},   {"idt", 3, "Sloping line"},
        {"idt", 4, "Neg Slope Line"}, {"idt", 5, "Horiz Line"},     {"idt", 6, "Hugershoff"},
        {"idt", 7, "General Exp"},    {"idt", 8, "Splin 50% Var"},  {"idt", 9, "Splin 50% -N"},
        {"itn", 1, "No Transform"},   {"itn", 2, "Adaptive Power"}, {"itn", 3, "Basal Area"},
        {"rdt", 1, "Age Dep Smo"},    {"rdt", 2, "No Smooth"},      {"rdt", 3, "Neg Exp Smo"},
        {"rdt", 4, "Trend Smooth"},   {"rdt", 5, "Huger Smo"},      {"rdt", 6, "Splin 50% Var"},
        {"rdt", 7, "Splin 50% N"},    {"ind", 1, "Ratios"},         {"ind", 2, "Residuals"},
        {"krb", 1, "Arith Mean"},     {"krb", 2, "Robust Mean"},    {"isb", 1, "Var.Stab Off"},
        {"isb", 2, "RBAR Stab On"},   {"isb", 3, "HF Stabilise"},   {"sfo", 1, "Sig Free Off"},
        {"sfo", 2, "Sig Free On"},    {"poo", 1, "PO on"},          {"poo", 2, "PO off"},
        {"src", 1, "Single RCS"},     {"src", 2, "Multi RCS"},      {"src", 3, "Select RCS"},
        {"trc", 1, "Age RCS"},        {"trc", 2, "Diam RCS"},       {"trc", 3, "Age+Diam RCS"},
        {"gtr", 1, "No Adjust"},      {"gtr", 2, "Mean Single"},    {"tst", 1, "Not Sorted"},
        {"tst", 2, "Tree Age"},       {"tst", 3, "Tree Size"},      {"tst", 4, "Growth Rate"},
        {"tst", 5, "Tree Name"},      {"tst", 6, "Pith Year"},      {"tst", 7, "Last Year"},
        {"bfc", 1, "Mean trees"},     {"bfc", 2, "Arith Mn CRN"},   {"bfc", 3, "CRN Mn=1.0"},
        {"idb", 1, "Ratios CRN"},     {"idb", 2, "Normal CRN"},     {"idb", 3, "Read Random"},
        {"jrb", 1, "STD Chron"},      {"jrb", 2, "RES Chron"},      {"jrb", 3, "ARS Chron"},
        {"rft", 1, "Tucson Data"},    {"rft", 2, "Heidelberg"},     {"rft", 3, "Compact Data"},
        {"cft", 1, "Tucson CRN"},     {"cft", 2, "Column Format"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(label(c.table, c.code), pad(c.text, 14)) << c.table << " " << c.code;
    }
}

// These texts are compared without padding, so the check also fixes the widths: 3 characters for
// crtyp and mth, with the blanks of "-  " included, and 4 for the file extensions.
TEST_F(StoreTest, ConstantTables) {
    const LabelCase cases[] = {
        {"crtyp", -2, "RCS"}, {"crtyp", -1, "-  "}, {"crtyp", 0, "RAW"}, {"crtyp", 9, "%SP"},
        {"crtyp", 6, "HUG"},  {"datext", 1, ".rww"}, {"datext", 6, ".res"}, {"cftext", 1, ".crn"},
        {"cftext", 2, ".col"}, {"mth", 1, "Jan"},   {"mth", 12, "Dec"},
    };
    for (const auto& c : cases) EXPECT_EQ(label(c.table, c.code), c.text) << c.table << " " << c.code;
    EXPECT_EQ(dd.lcol(1), 15);
    EXPECT_EQ(dd.lcol(2), 1);
    EXPECT_EQ(dd.lcol(16), 0);
}

// The codes include those just past an end, such as -3 and 10 for idt, and some far away. The
// answer is a blank label of the table's usual width, 14 or 3, so text built from it keeps its
// columns.
TEST_F(StoreTest, OutOfRangeLookupsGiveBlankLabels) {
    const LabelCase cases[] = {
        {"idt", -3, ""}, {"idt", 10, ""}, {"idt", 30, ""}, {"itn", 0, ""}, {"itn", 4, ""},
        {"rdt", 8, ""},  {"tst", -1, ""}, {"jrb", 99999, ""}, {"cft", 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(label(c.table, c.code), std::string(14, ' ')) << c.table << " " << c.code;
    EXPECT_EQ(label("crtyp", 10), "   ");
    dd.itnlab.set(7, "ignored");  // writing outside a table changes nothing
    EXPECT_EQ(label("itn", 7), std::string(14, ' '));
}

#ifdef RCS_BOUNDS_CHECK
TEST_F(StoreTest, RingSpanStaysInsideTheRingArrays) {
    // Sound and damaged series tables: the positions walked are always inside
    // 1 .. 1,500,000, an empty span has p1 > p2, and extreme values do not overflow.
    constexpr int top = detdata::max_rings;
    // The largest 32-bit int. The smallest is written -big - 1 below because 2147483648 does not
    // fit in an int before the minus is applied.
    constexpr int big = 2147483647;
    // A span runs from ad to ad + yr - 1 and is then cut to the arrays: start -4 with 10 rings
    // would end at 5, so positions 1 to 5 remain. Empty results are expected as exactly 1 and 0,
    // which makes a loop from p1 to p2 run zero times. With ad and yr both at big, the plain sum
    // would overflow an int.
    const struct {
        int ad, yr, p1, p2;
    } cases[] = {
        {1, 40, 1, 40},                       // sound
        {top - 9, 10, top - 9, top},          // ends on the last position
        {top - 9, 30, top - 9, top},          // runs past the end
        {-4, 10, 1, 5},                       // starts before the arrays
        {5, 0, 1, 0},                         // no rings
        {5, -3, 1, 0},                        // a negative count
        {top + 1, 5, 1, 0},                   // wholly past the end
        {-big - 1, big, 1, 0},                // wholly before, at the integer limits
        {big, big, 1, 0},
    };
    for (const auto& c : cases) {
        dd.ad(1) = c.ad;
        dd.yr(1) = c.yr;
        const detdata::RingSpan s = detdata::ring_span(1);
        EXPECT_EQ(s.p1, c.p1) << c.ad << " " << c.yr;
        EXPECT_EQ(s.p2, c.p2) << c.ad << " " << c.yr;
    }
}

TEST_F(StoreTest, CountsAndRowsWithinCapacity) {
    // Series, rings, rows and groups in use are clamped to the tables.
    const struct {
        // The first three are written to the store and the last three are the expected results.
        // Negative counts become 0, and counts that are too large become the capacity: 6000
        // series, 10,000 rows, 11 groups.
        int nc, xyr, cur, series, rows, groups;
    } cases[] = {{3, 120, 2, 3, 120, 2}, {0, 0, 0, 0, 0, 0}, {-1, -5, -2, 0, 0, 0}, {7000, 20000, 30, 6000, 10000, 11}};
    for (const auto& c : cases) {
        dd.nc = c.nc;
        dd.xyr = c.xyr;
        dd.cur = c.cur;
        EXPECT_EQ(detdata::series_count(), c.series) << c.nc;
        EXPECT_EQ(detdata::rows_in_use(), c.rows) << c.xyr;
        EXPECT_EQ(detdata::groups_in_use(), c.groups) << c.cur;
    }
    // The row of a ring: series from 1905, chronology from 1900, rings from 11.
    dd.fy(1) = 1905;
    dd.xfy = 1900;
    dd.ad(1) = 11;
    // Ring 11 is the series' first, from 1905, and 1905 - 1900 + 1 = 6; ring 14 is three years
    // later, row 9.
    EXPECT_EQ(detdata::chronology_row(1, 11), 6);
    EXPECT_EQ(detdata::chronology_row(1, 14), 9);
    // The row is not clamped: position 0 lies 11 before the series' start, which gives 1894 and
    // row -5. A caller has to check the range before using it as an index.
    EXPECT_EQ(detdata::chronology_row(1, 0), -5);
    // Rings in the store end at the last series' last position, within the arrays.
    dd.nc = 2;
    dd.ad(2) = 51;
    dd.yr(2) = 30;
    // The last series starts at 51 and has 30 rings, so it ends at 51 + 30 - 1 = 80. With
    // max_rings as its length the sum would pass the arrays by 50, and the result is cut to their
    // end.
    EXPECT_EQ(detdata::rings_in_store(), 80);
    dd.yr(2) = detdata::max_rings;
    EXPECT_EQ(detdata::rings_in_store(), detdata::max_rings);
}

// Each index is the first one outside its table, at the upper end for x and the columns of crn and
// at the lower end for fy. The statements run in a child process, so the abort does not end the
// test run.
TEST(StoreBoundsDeathTest, IndexPastATableAborts) {
    EXPECT_DEATH(dd.x(1500001) = 1.0, "outside table bounds");
    EXPECT_DEATH(dd.fy(0) = 1, "outside table bounds");
    EXPECT_DEATH(dd.crn(1, 601) = 1.0, "outside table bounds");
}
#endif

}  // namespace
