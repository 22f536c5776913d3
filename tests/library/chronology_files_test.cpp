// Chronology files: the decade lines, the block headers, the short name with its
// code, the Tucson blocks and column tables of the working chronology and the
// curves, and the two routines that open the file.
#include "library/chronology_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "tests/library/chronology_fixture.h"

using namespace crntest;
namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// One input for write_ind and the decade lines it has to give. values and counts run in parallel,
// one entry per year from first on. A count of 0 makes the year empty whatever its value is.
struct IndCase {
    const char* what;
    int first;
    std::vector<double> values;
    std::vector<int> counts;
    std::vector<std::string> lines;
};

// Goes in with a count of 3, so the empty pair expected for it shows that the value alone makes
// the year empty.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// A line holds ten value and count pairs, so fillers pad both ends: 1665 to 1668 takes five in
// front, four values and one behind. A series whose last year closes a decade gets one more line
// of fillers. Values are scaled by 1000, so 1.25 gives 1250, but by 100 when a counted value is
// negative: then -0.3 gives -30 and 1.25 gives 125.
std::vector<IndCase> ind_cases() {
    // The name field takes six characters of yml-all, or five when the year needs five columns, as
    // -1000 does. Decades round downwards below zero: -1 is the tenth year of the decade -10,
    // hence nine fillers before it, and -995 is the sixth year of -1000, hence five.
    const std::string id = "yml-al";
    return {
        {"1623: fillers for 1620-1622, 0.5625 rounds up, count 1200 shows 999", 1623, {1.0, 0.5625, 1.25}, {5, 1200, 3},
         {dline(id, 1623, cat(cat(fill(3), {{1000, 5}, {563, 999}, {1250, 3}}), fill(4)), "STD")}},
        {"1620: no leading filler", 1620, {1.0, 1.1}, {1, 1}, {dline(id, 1620, cat({{1000, 1}, {1100, 1}}, fill(8)), "STD")}},
        {"ends 1669: a line 1670 of fillers", 1665, {0.5, 0.6, 0.7, 0.8, 0.9}, {2, 2, 2, 2, 2},
         {dline(id, 1665, cat(fill(5), {{500, 2}, {600, 2}, {700, 2}, {800, 2}, {900, 2}}), "STD"),
          dline(id, 1670, fill(10), "STD")}},
        {"ends 1668: one filler for 1669", 1665, {0.5, 0.6, 0.7, 0.8}, {2, 2, 2, 2},
         {dline(id, 1665, cat(cat(fill(5), {{500, 2}, {600, 2}, {700, 2}, {800, 2}}), fill(1)), "STD")}},
        {"a year with count 0 inside", 1620, {1.0, 7.0, 1.2}, {1, 0, 1},
         {dline(id, 1620, cat({{1000, 1}, {9990, 0}, {1200, 1}}, fill(7)), "STD")}},
        {"smallest counted value -0.3: hundredths", 1620, {-0.3, 1.25}, {1, 1},
         {dline(id, 1620, cat({{-30, 1}, {125, 1}}, fill(8)), "STD")}},
        {"a negative value with count 0 keeps thousandths", 1620, {-5.0, 1.25}, {0, 1},
         {dline(id, 1620, cat({{9990, 0}, {1250, 1}}, fill(8)), "STD")}},
        {"first year -1 lies in the decade -10", -1, {1.0}, {1},
         {dline(id, -1, cat(fill(9), {{1000, 1}}), "STD"), dline(id, 0, fill(10), "STD")}},
        {"-995 lies in the decade -1000: five-column year", -995, {1.0}, {1},
         {dline("yml-a", -995, cat(cat(fill(5), {{1000, 1}}), fill(4)), "STD", 5)}},
        {"-991: the decade -990 goes back to four columns", -991, {1.0}, {1},
         {dline("yml-a", -991, cat(fill(9), {{1000, 1}}), "STD", 5), dline(id, -990, fill(10), "STD")}},
        {"9.990 is written one unit below the filler", 1620, {9.99, 1.0}, {1, 1},
         {dline(id, 1620, cat({{9989, 1}, {1000, 1}}, fill(8)), "STD")}},
        {"10.5 in thousandths is capped at 9999", 1620, {10.5, 1.0}, {1, 1},
         {dline(id, 1620, cat({{9999, 1}, {1000, 1}}, fill(8)), "STD")}},
        {"-12 in hundredths is capped at -999", 1620, {-12.0, 1.0}, {1, 1},
         {dline(id, 1620, cat({{-999, 1}, {100, 1}}, fill(8)), "STD")}},
        {"a value that is no number stays empty", 1620, {nan_value, 1.0}, {3, 1},
         {dline(id, 1620, cat({{9990, 0}, {1000, 1}}, fill(8)), "STD")}},
        {"no values: one line of fillers", 1620, {}, {}, {dline(id, 1620, fill(10), "STD")}},
    };
}

class ChronologyFilesTest : public LibraryTest {};

TEST_F(ChronologyFilesTest, DecadeLines) {
    for (const IndCase& c : ind_cases()) {
        SCOPED_TRACE(c.what);
        dd.namc = "yml-all";
        std::ostringstream out;
        const Outcome o = run([&] { library::write_ind(out, c.values, c.counts, c.first, "STD", "test"); });
        // Some of the cases hold values beyond the field's range; these are capped and the run
        // goes on.
        EXPECT_FALSE(o.stopped);
        EXPECT_EQ(lines_of(out.str()), c.lines);
    }
}

// In thousandths 10.5 and 12.0 become 10500 and 12000, above the limit of 9999, so two of the
// three values are capped. The call gives one message with that count, right-aligned in six
// columns, and not one message per value.
TEST_F(ChronologyFilesTest, CappedValuesAreReported) {
    dd.namc = "yml-all";
    std::ostringstream out;
    const std::vector<double> v = {10.5, 1.0, 12.0};
    const std::vector<int> n = {1, 1, 1};
    Outcome o = run([&] { library::write_ind(out, v, n, 1620, "STD", "x.crn"); });
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("CRN values capped x.crn     2") + hit});
    // The count of capped values starts again with each call, so the two from the call before must
    // not show up here.
    o = run([&] { library::write_ind(out, std::vector<double>{1.0}, std::vector<int>{1}, 1620, "STD", "x.crn"); });
    EXPECT_TRUE(o.messages.empty());
}

// set changes the store for the case. It is a plain function pointer, so the lambdas in the table
// can't capture anything. proc and group are the second and third header lines.
struct HeadCase {
    const char* what;
    void (*set)();
    const char* proc;
    const char* group;
};

const HeadCase head_cases[] = {
    {"figure defaults with RCS", [] {},
     "RCS method, No Transform, Ratios, Arith Mean, Var.Stab Off, PO on, Age Dep Smo, Ratios CRN",
     "Age RCS, Growth Rate, Sig Free On(10), Single RCS, No Adjust, Mean trees, STD Chron"},
    {"67-year spline, no RCS items", [] { dd.idt = 67; },
     "67yr Spline, No Transform, Ratios, Arith Mean, Var.Stab Off, PO on, Ratios CRN",
     "Growth Rate, Sig Free On(10), No Adjust, Mean trees, STD Chron"},
    {"-67% spline", [] { dd.idt = -67; }, "-67% Spline, No Transform, Ratios, Arith Mean, Var.Stab Off, PO on, Ratios CRN",
     "Growth Rate, Sig Free On(10), No Adjust, Mean trees, STD Chron"},
    {"signal-free off, multi RCS of 3, smoothing in years",
     [] {
         // These turn the signal-free text to Off, Single RCS into Multi RCS(3) with the number
         // taken from srcno, and the age-dependent smoothing into 60yr Smo.
         dd.sfo = 1;
         dd.src = 2;
         dd.srcno = 3;
         dd.rdt = 6;
     },
     "RCS method, No Transform, Ratios, Arith Mean, Var.Stab Off, PO on, 60yr Smo, Ratios CRN",
     "Age RCS, Growth Rate, Sig Free Off, Multi RCS(3), No Adjust, Mean trees, STD Chron"},
    {"smoothing in percent, residual ARS",
     [] {
         // Against 6 in the case above, rdt = 7 words the smoothing as a percentage, -60%. The
         // other three settings account for Residuals, Diam RCS and ARS Chron in the expected
         // lines.
         dd.rdt = 7;
         dd.ind = 2;
         dd.jrb = 3;
         dd.trc = 2;
     },
     "RCS method, No Transform, Residuals, Arith Mean, Var.Stab Off, PO on, -60% Smo, Ratios CRN",
     "Diam RCS, Growth Rate, Sig Free On(10), Single RCS, No Adjust, Mean trees, ARS Chron"},
};

TEST_F(ChronologyFilesTest, HeaderLines) {
    for (const HeadCase& c : head_cases) {
        SCOPED_TRACE(c.what);
        // The store isn't reset between the cases, so idt has to be put back here after the spline
        // cases have set it to 67 and -67. The rest comes from det_default: the last case expects
        // Sig Free On(10) and Single RCS although the one before it changed both.
        dd.idt = -2;
        shell::det_default();
        // Has to follow det_default, which would otherwise put its defaults over the settings of
        // the case.
        c.set();
        dd.cf = 4;
        dd.wnam(4) = "yml-all.raw";
        std::ostringstream out;
        library::crn_head(out);
        // The name line is 20 blanks and then the name of slot cf, padded to 20 columns.
        const std::vector<std::string> want = {std::string(20, ' ') + "yml-all.raw         ", c.proc, c.group};
        EXPECT_EQ(lines_of(out.str()), want);
    }
}

// A one-age all-series regional curve, so a block with button 211 writes one line.
void one_age_curve() {
    // Column 12 holds the curve of all series together; the columns below it belong to the groups.
    // First and last age are both 1, so the range has one entry.
    dd.sfy(12) = 1;
    dd.sly(12) = 1;
    dd.mval(1, 12) = 1.0;
    // A count of 0 would turn the age into a filler.
    dd.mcnt(1, 12) = 1;
}

struct NameCase {
    const char* name;
    const char* titled;
};

// The code replaces what follows the dot, or is appended when there is no dot. The result is cut
// to 20 characters: the 19 letters leave room for the R of RCM and no more.
const NameCase name_cases[] = {
    {"yml-all.raw", "yml-all.RCM"},
    {"yamal", "yamalRCM"},
    {"tor.rw", "tor.RCM"},
    {"abcdefghijklmnopqrs", "abcdefghijklmnopqrsR"},
    {"", "RCM"},
};

TEST_F(ChronologyFilesTest, CodeTakesThePlaceOfTheExtension) {
    for (const NameCase& c : name_cases) {
        SCOPED_TRACE(c.name);
        // save_tucson writes the new title back into the slot's name, so each case starts from an
        // empty store.
        detdata::reset_store();
        dd.idt = -2;
        shell::det_default();
        one_age_curve();
        dd.b(211).high = 1;
        dd.cf = 1;
        dd.wnam(1) = c.name;
        std::ostringstream out;
        const Outcome o = run([&] { library::save_tucson(out, "f.crn"); });
        ASSERT_FALSE(o.stopped);
        const auto lines = lines_of(out.str());
        // Three header lines and one decade line.
        ASSERT_EQ(lines.size(), 4u);
        rcs::Text<20> title(c.titled);
        EXPECT_EQ(lines[0], std::string(20, ' ') + title.str());
        EXPECT_EQ(dd.wnam(1).trim(), c.titled);
    }
}

// The codes at the end of the decade lines of each block, in order.
std::vector<std::string> block_codes(const std::string& text) {
    std::vector<std::string> codes;
    const auto lines = lines_of(text);
    // A block is found by the 20 blanks that open its name line. Its first decade line stands
    // three lines further down, and the last three characters of that are the code, blank-padded
    // as in "C1 ". The bound on i keeps that look-ahead inside the text. A decade line with an
    // empty name isn't mistaken for a name line, since its year falls within the first 20 columns.
    for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
        if (lines[i].rfind(std::string(20, ' '), 0) == 0) codes.push_back(lines[i + 3].substr(lines[i + 3].size() - 3));
    }
    return codes;
}

TEST_F(ChronologyFilesTest, GroupBlocksComeBeforeTheAllSeriesBlock) {
    dd.idt = -2;
    shell::det_default();
    dd.cf = 1;
    dd.wnam(1) = "yml-all.raw";
    dd.namc = "yml-all";
    dd.xfy = 1620;
    dd.xyr = 5;
    // Three groups and, in column 12, all series together.
    for (int g : {1, 2, 3, 12})
        for (int r = 1; r <= 5; ++r) {
            dd.xcrn(r, g) = 1.0;
            dd.xnum(r, g) = 2;
        }
    dd.srcno = 3;
    dd.b(215).high = 1;
    dd.b(218).high = 1;
    std::ostringstream out;
    ASSERT_FALSE(run([&] { library::save_tucson(out, "f.crn"); }).stopped);
    EXPECT_EQ(block_codes(out.str()), (std::vector<std::string>{"C1 ", "C2 ", "C3 ", "STD"}));
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[4], std::string(20, ' ') + "yml-all.C2          ");
    EXPECT_EQ(lines[15], dline("yml-al", 1620, cat(std::vector<std::pair<int, int>>(5, {1000, 2}), fill(5)), "STD"));
    // Every block puts its own code into the slot's name, so the code of the last block is the one
    // that stays.
    EXPECT_EQ(dd.wnam(1).trim(), "yml-all.STD");
}

TEST_F(ChronologyFilesTest, EmptyGroupsWriteNoBlockAndGroupsStayInTheTables) {
    dd.idt = -2;
    shell::det_default();
    dd.cf = 1;
    dd.wnam(1) = "t";
    for (int g = 1; g <= 12; ++g) {
        dd.sfy(g) = 2;
        dd.sly(g) = 3;
        // Equal data in all columns, so a group can be missing from the output only because of its
        // age range or the number of groups asked for.
        dd.mval(2, g) = dd.mval(3, g) = 0.5;
        dd.mcnt(2, g) = dd.mcnt(3, g) = 1;
    }
    dd.sfy(2) = 4701;  // group 2 has no series
    dd.sly(2) = 0;
    dd.b(211).high = 1;
    dd.b(218).high = 1;

    dd.srcno = 3;
    std::ostringstream out;
    ASSERT_FALSE(run([&] { library::save_tucson(out, "f.crn"); }).stopped);
    EXPECT_EQ(block_codes(out.str()), (std::vector<std::string>{"M1 ", "M3 ", "RCM"}));
    // Ages 2 and 3 of group 1: the first line carries age 2, fillers for ages 0 and 1.
    EXPECT_EQ(lines_of(out.str())[3], dline("      ", 2, cat(cat(fill(2), {{500, 1}, {500, 1}}), fill(6)), "M1 "));

    dd.srcno = 15;  // more groups than the tables hold: the eleven there are
    std::ostringstream more;
    ASSERT_FALSE(run([&] { library::save_tucson(more, "f.crn"); }).stopped);
    // Columns 1 to 11 are groups and 12 is the curve of all series. With group 2 empty that leaves
    // ten group blocks and RCM. M10 and M11 fill the code's three columns without a blank.
    EXPECT_EQ(block_codes(more.str()), (std::vector<std::string>{"M1 ", "M3 ", "M4 ", "M5 ", "M6 ", "M7 ", "M8 ", "M9 ",
                                                                 "M10", "M11", "RCM"}));
}

TEST_F(ChronologyFilesTest, CurveBlockStartsAtItsFirstAge) {
    dd.idt = -2;
    shell::det_default();
    dd.cf = 1;
    dd.namc = "crns";
    dd.sfy(12) = 2;
    dd.sly(12) = 3;
    // Button 212 writes the values of msmo under the code RCS, where button 211 writes those of
    // mval under RCM.
    dd.msmo(2, 12) = 0.5;
    dd.msmo(3, 12) = 0.25;
    dd.mcnt(2, 12) = 4;
    dd.mcnt(3, 12) = 3;
    dd.b(212).high = 1;
    std::ostringstream out;
    ASSERT_FALSE(run([&] { library::save_tucson(out, "f.crn"); }).stopped);
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], dline("crns  ", 2, cat(cat(fill(2), {{500, 4}, {250, 3}}), fill(6)), "RCS"));
}

TEST_F(ChronologyFilesTest, ColumnTables) {
    dd.jrb = 1;
    dd.xfy = 1900;
    dd.xyr = 2;
    dd.srcno = 2;
    // The counts differ by column, 1 and 2, 11 and 12, 21 and 22, so a swapped column would show
    // in the expected text.
    for (int r = 1; r <= 2; ++r) {
        dd.xnum(r, 1) = r;
        dd.xnum(r, 2) = 10 + r;
        dd.xnum(r, 12) = 20 + r;
        dd.xcrn(r, 1) = 0.5 * r;
        dd.xcrn(r, 2) = 1.25;
        // Gives 1.050 and 1.150 for the two years.
        dd.xcrn(r, 12) = 0.95 + 0.1 * r;
        dd.mcnt(r, 12) = 5 + r;
        dd.mval(r, 12) = 1.5 / r;
    }
    dd.sfy(12) = 2;  // the age table still starts at age 1
    dd.sly(12) = 2;
    dd.b(215).high = 1;
    dd.b(211).high = 1;
    std::ostringstream out;
    library::save_column(out);
    EXPECT_EQ(lines_of(out.str()), (std::vector<std::string>{"  Year  num    STD", "  1900   21  1.050", "  1901   22  1.150", "",
                                                             "   Age  num RCmean", "     1    6  1.500", "     2    7  0.750"}));

    // With the groups on, their counts come first, then the count of all series, then the values
    // in the same order. The age table goes with button 211.
    dd.b(211).high = 0;
    dd.b(218).high = 1;
    std::ostringstream groups;
    library::save_column(groups);
    EXPECT_EQ(lines_of(groups.str()),
              (std::vector<std::string>{"  Year  N1   N2   num    C1     C2     STD", "  1900    1   11   21  0.500  1.250  1.050",
                                        "  1901    2   12   22  1.000  1.250  1.150"}));

    dd.b(215).high = 0;
    dd.b(218).high = 0;
    std::ostringstream none;
    // No heading is written either; the three header lines of a column file come from save_crn, as
    // a later test shows.
    library::save_column(none);
    EXPECT_EQ(none.str(), "");
}

// Both kinds of slash separate folders, trailing blanks are dropped, and the name that remains is
// cut to 20 characters.
TEST_F(ChronologyFilesTest, ShortNameOfAPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"../../raw/rcs/yml-all.raw", "yml-all.raw"},
        {"C:\\data\\tor.rwl   ", "tor.rwl"},
        {"plain", "plain"},
        {"dir/a-very-long-series-file-name.raw", "a-very-long-series-f"},
        {"", ""},
    };
    for (const auto& [p, want] : cases) EXPECT_EQ(library::path_short_name(p), want) << p;
}

// Slot 3 holding 1623-1625 with counts.
void three_years_in_slot_3() {
    // Makes slot 3 the current one as well, so a test that needs another slot afterwards has to
    // set cf again.
    dd.cf = 3;
    dd.cfy(3) = 1623;
    dd.cly(3) = 1625;
    dd.cyr(3) = 3;
    dd.wnam(3) = "tornyamal";
    const double v[3] = {1.0, 0.5, 1.5};
    for (int r = 1; r <= 3; ++r) {
        dd.crn(r, 3) = v[r - 1];
        dd.num(r, 3) = r;
    }
}

TEST_F(ChronologyFilesTest, WriteIndexWritesTheSlotAndKeepsTheOutputName) {
    dd.idt = -2;
    shell::det_default();
    three_years_in_slot_3();
    dd.namc = "mycrns";
    const std::string f = path("one.crn");
    ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    const auto lines = lines_of(slurp(f));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(20, ' ') + "tornyamal           ");
    // The decade line carries the first six letters of the slot's name, not of namc, and the
    // header name above gets no code, unlike in save_tucson.
    EXPECT_EQ(lines[3], dline("tornya", 1623, cat(cat(fill(3), {{1000, 1}, {500, 2}, {1500, 3}}), fill(4)), "RCS"));
    EXPECT_EQ(dd.namc.trim(), "mycrns");

    // Appending adds a block; replacing starts afresh. The series code follows the
    // chronology type, else the detrending.
    dd.append = 1;
    // jrb = 2 gives RES although idt still asks for RCS. With jrb back at 1 the code comes from
    // idt: 30 gives SPL, -30 gives %SP and 1 gives EXP.
    dd.jrb = 2;
    ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    dd.idt = 30;
    dd.jrb = 1;
    ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    dd.idt = -30;
    ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    auto all = lines_of(slurp(f));
    // One block from the first call and three appended ones, four lines each, so their decade
    // lines are at 3, 7, 11 and 15.
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[7].substr(all[7].size() - 3), "RES");
    EXPECT_EQ(all[11].substr(all[11].size() - 3), "SPL");
    EXPECT_EQ(all[15].substr(all[15].size() - 3), "%SP");
    dd.append = 0;
    dd.idt = 1;
    ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    all = lines_of(slurp(f));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].substr(all[3].size() - 3), "EXP");
}

TEST_F(ChronologyFilesTest, WriteIndexFailuresStopTheProgram) {
    shell::det_default();
    three_years_in_slot_3();
    // The folder doesn't exist, so opening fails with system error 2, no such file or directory.
    const std::string nowhere = path("no/such/dir.crn");
    Outcome o = run([&] { library::write_index(nowhere); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Open Replace" + nowhere + " fail err =     2");

    // On Linux this device can be opened but refuses every write with error 28, no space left.
    // That reaches the write check, which the missing folder can't, and the message shows that the
    // header is where it fails.
    o = run([&] { library::write_index("/dev/full"); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Write head CRN file fail err =    28");
}

// The file name is built from dirc and namc with .crn or .col according to cft, while the title
// comes from the path in cnam of the current slot.
TEST_F(ChronologyFilesTest, SaveCrnNamesTheFileAndTheSlot) {
    dd.idt = -2;
    shell::det_default();
    dd.cf = 2;
    dd.cnam(2) = "../../raw/rcs/yml-all.raw";
    dd.dirc = dir_.string();
    dd.namc = "crns";
    const fs::path crn = dir_ / "crns.crn";

    // Nothing selected: an empty new file, or an existing one left as it was.
    ASSERT_FALSE(run([] { library::save_crn(); }).stopped);
    EXPECT_TRUE(fs::exists(crn));
    EXPECT_EQ(slurp(crn), "");
    EXPECT_EQ(dd.wnam(2).trim(), "yml-all.raw");
    // Different content from what save_crn would write, so an existing file that was emptied or
    // rewritten would be noticed.
    write("crns.crn", "kept\n");
    dd.append = 1;
    ASSERT_FALSE(run([] { library::save_crn(); }).stopped);
    EXPECT_EQ(slurp(crn), "kept\n");

    // The column format with nothing selected: the three header lines.
    dd.append = 0;
    dd.cft = 2;
    ASSERT_FALSE(run([] { library::save_crn(); }).stopped);
    const auto col = lines_of(slurp(dir_ / "crns.col"));
    ASSERT_EQ(col.size(), 3u);
    EXPECT_EQ(col[0], std::string(20, ' ') + "yml-all.raw         ");

    // After a chronology is written into a file of its own, the output still goes
    // to the output folder and name.
    three_years_in_slot_3();
    // write_index is given a path of its own here; save_crn below must not pick up that path or
    // slot 3's name.
    ASSERT_FALSE(run([&] { library::write_index(path("slot3.crn")); }).stopped);
    dd.cf = 2;
    dd.cft = 1;
    one_age_curve();
    dd.b(211).high = 1;
    ASSERT_FALSE(run([] { library::save_crn(); }).stopped);
    const auto lines = lines_of(slurp(crn));
    ASSERT_EQ(lines.size(), 4u);
    // append is 0 again, so the kept text is gone. The title comes from slot 2, while the decade
    // line takes the output name crns.
    EXPECT_EQ(lines[0], std::string(20, ' ') + "yml-all.RCM         ");
    EXPECT_EQ(lines[3], dline("crns  ", 1, cat(cat(fill(1), {{1000, 1}}), fill(8)), "RCM"));
}

}  // namespace
