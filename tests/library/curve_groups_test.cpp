// Curve-group lists: the file beside the data set, the list of an age-curve set
// read back, the lists the reader refuses, and the row layouts with eleven groups.
#include "library/curve_groups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/library/chronology_fixture.h"

using namespace crntest;

namespace {

// Also fixes the expected list lengths below: nine heading lines, one line for each series, four
// curve heading lines, then the age rows.
constexpr int series = 5;
// Entry 2 is 0, a series with no build group. The list must accept that, although a use group of 0
// is refused further down.
const int build_groups[series] = {1, 0, 2, 3, 3};
const int use_groups[series] = {1, 1, 2, 3, 2};
// With three groups the curves sit in columns 1 to 3, and the curve listed as "One RCS" is in
// column 12 however many groups there are.
const int cols[4] = {1, 2, 3, 12};
// The earliest start is 1 and the latest end is 7, so the written list runs over ages 1 to 7
// although no two columns share a span.
const int firsts[4] = {1, 3, 2, 1};
const int lasts[4] = {6, 5, 7, 7};

// Smoothed value and count of age r in column c (three decimals, so the list holds it exactly).
double smo(int r, int c) { return 0.5 + 0.001 * (r * 7 + c); }
// Never 0 for the ages and columns used here, which matters because a zero count reads back as an
// absent value.
int cnt(int r, int c) { return r + c; }

// Gives eight characters, for example "YML00001", matching the names spelled out in the edited
// list lines.
std::string name_of(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "YML%05d", i);
    return buf;
}

class CurveGroupsTest : public LibraryTest {
protected:
    // The base fixture goes first; the store is then filled anew for every test, so a test may
    // damage it freely.
    void SetUp() override {
        LibraryTest::SetUp();
        fill_store();
    }

    // Five series in three groups with their age curves.
    void fill_store() const {
        // The current file is slot 4, so the list is expected beside the name stored there, as
        // yml-all.src.
        dd.cf = 4;
        dd.cnam(4) = path("yml-all.raw");
        dd.nc = series;
        for (int i = 1; i <= series; ++i) {
            dd.nam(i) = name_of(i);
            dd.trr(i) = build_groups[i - 1];
            dd.trm(i) = use_groups[i - 1];
        }
        dd.srcno = 3;
        dd.itn = 2;
        dd.rdt = 6;
        dd.ind = 1;
        dd.sfo = 2;
        dd.poo = 1;
        dd.trc = 1;
        dd.src = 3;
        // Values go in for ages 1 to 7 in all four columns, even outside a column's own span.
        // Column 1 ends at 6 but still has a value at age 7, and the read-back test expects it to
        // survive.
        for (int j = 0; j < 4; ++j) {
            const int c = cols[j];
            dd.sfy(c) = firsts[j];
            dd.sly(c) = lasts[j];
            for (int r = 1; r <= 7; ++r) {
                dd.msmo(r, c) = smo(r, c);
                dd.mcnt(r, c) = cnt(r, c);
            }
        }
    }

    std::string list_path() const { return path("yml-all.src"); }

    // What the reader must not find already in place.
    static void scramble() {
        // Call this after write_srcs and before read_srcs: run earlier, it would put these values
        // into the list itself.
        dd.srcno = 9;
        dd.itn = dd.rdt = dd.ind = dd.sfo = dd.poo = dd.trc = 1;
        // 7 is no valid group here, so a series still holding 7 was not reached by the reader.
        for (int i = 1; i <= series; ++i) dd.trr(i) = dd.trm(i) = 7;
        dd.msmo.fill(3.0);
        dd.mval.fill(3.0);
        dd.mssd.fill(0.25);
        dd.mserr.fill(0.125);
        dd.mcnt.fill(99);
        dd.mok.fill(1);
        dd.sfy.fill(8);
        dd.sly.fill(9);
    }

    // The written list with line `line` (0-based) replaced, or removed when `text` is null.
    void edit_line(std::size_t line, const char* text) {
        // The line must exist in the list; nothing here checks the index. Index 9 is the first
        // series line and index 18 the row of age 1.
        auto lines = lines_of(slurp(list_path()));
        if (text == nullptr)
            lines.erase(lines.begin() + static_cast<long>(line));
        else
            lines[line] = text;
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        write("yml-all.src", out);
    }
};

TEST_F(CurveGroupsTest, FileBesideTheDataSet) {
    // Trailing blanks are dropped, then the last three characters are replaced whatever they are.
    // No dot is looked for, so "yamal" becomes "yasrc".
    EXPECT_EQ(library::srcs_file_name("../../raw/rcs/yml-all.raw  "), "../../raw/rcs/yml-all.src");
    EXPECT_EQ(library::srcs_file_name("yamal"), "yasrc");
    EXPECT_EQ(library::srcs_file_name("a.b.raw"), "a.b.src");
}

TEST_F(CurveGroupsTest, ListLayout) {
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    const auto lines = lines_of(slurp(list_path()));
    ASSERT_EQ(lines.size(), 9u + series + 4u + 7u);
    const std::vector<std::string> head = {
        " 3  Number of RCS curves", " 2  Transform - BAI",   " 6  RCS smoothing Option", " 1  Ratios/Differences",
        " 2  Signal Free on/off",   " 1  Use/not Pith Offset", " 1  RCS Curve Type",     "Tree        Build  Detrend",
        "              RCS  Tree"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), head);
    EXPECT_EQ(lines[9], "YML00001       1   1");
    EXPECT_EQ(lines[10], "YML00002       0   1");
    EXPECT_EQ(lines[14], "Smoothed SRCS Curve Values and Counts");
    // The heading text is 37 characters long and is padded with blanks to 122, so the trailing
    // blanks are part of the layout.
    std::string curve = "Curve  RCS  1  RCS  2  RCS  3 One RCS";
    curve.resize(122, ' ');
    EXPECT_EQ(lines[15], curve);
    EXPECT_EQ(lines[16], "Start       1       3       2       1");
    EXPECT_EQ(lines[17], "End         6       5       7       7");
    char row[128];
    std::snprintf(row, sizeof row, "%5d%6d%4d%6d%4d%6d%4d%6d%4d", 2, 515, 3, 516, 4, 517, 5, 526, 14);
    EXPECT_EQ(lines[19], row);
}

TEST_F(CurveGroupsTest, AgeCurveListReadsBack) {
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    scramble();
    const Outcome o = run([] { library::read_srcs(); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.srcno, 3);
    EXPECT_EQ(dd.itn, 2);
    EXPECT_EQ(dd.rdt, 6);
    EXPECT_EQ(dd.sfo, 2);
    EXPECT_EQ(dd.src, 3);
    for (int i = 1; i <= series; ++i) {
        EXPECT_EQ(dd.trr(i), build_groups[i - 1]) << i;
        EXPECT_EQ(dd.trm(i), use_groups[i - 1]) << i;
    }
    for (int j = 0; j < 4; ++j) {
        const int c = cols[j];
        SCOPED_TRACE(c);
        EXPECT_EQ(dd.sfy(c), firsts[j]);
        EXPECT_EQ(dd.sly(c), lasts[j]);
        for (int r = 1; r <= 7; ++r) {
            EXPECT_NEAR(dd.msmo(r, c), smo(r, c), 1e-12);
            // The list has one value per age and column, and the reader must put it in both mval
            // and msmo.
            EXPECT_NEAR(dd.mval(r, c), smo(r, c), 1e-12);
            EXPECT_EQ(dd.mcnt(r, c), cnt(r, c));
            // Presence does not follow the span: column 2 starts at age 3, yet age 1 is present
            // because its count is 3.
            EXPECT_EQ(dd.mok(r, c), 1);
            EXPECT_EQ(dd.mssd(r, c), 0.0);
            EXPECT_EQ(dd.mserr(r, c), 0.0);
        }
        // Age 8 is the first row past the list. Scrambling left 99, 1 and 3.0 there, so the reader
        // has to clear the rows it does not fill.
        EXPECT_EQ(dd.mcnt(8, c), 0);
        EXPECT_EQ(dd.mok(8, c), 0);
        EXPECT_EQ(dd.msmo(8, c), 0.0);
    }
    EXPECT_EQ(dd.sfy(5), 0);  // groups the list does not hold are cleared
    EXPECT_EQ(dd.mcnt(1, 5), 0);
}

// One damaged list line and what the reader must leave behind. The fields after `message` are
// checked only when the program was not stopped.
struct Rejection {
    const char* what;
    std::size_t line;
    const char* text;  // null: the line is removed
    bool stopped;
    std::string message;
    int src_after;
    int groups_read;  // series whose groups come from the list (the rest keep theirs)
    bool curves_read;
};

TEST_F(CurveGroupsTest, ListsTheReaderRefuses) {
    const std::vector<Rejection> cases = {
        {"a single curve", 0, " 1  Number of RCS curves", true, std::string("Invalid RCS count   1") + hit, 3, 0, false},
        {"a transform out of range", 1, " 4  Transform - BAI", true, std::string("ITN invalid  4") + hit, 3, 0, false},
        {"a settings line that is no number", 2, "xx  RCS smoothing Option", false, "", 3, 0, false},
        {"a detrend group of 0", 10, "YML00002       0   0", false, std::string("SRCS Invalid RCS no YML00002    ") + hit, 2,
         1, false},
        {"a build group above the count", 9, "YML00001       4   1", false,
         std::string("SRCS Invalid RCS no YML00001    ") + hit, 2, 0, false},
        {"the third series is another tree", 11, "YML00099       2   2", false,
         std::string("SRCS YML00099 loaded tree YML00003    ") + hit, 2, 3, false},
        {"an age beyond the curve tables", 17, "End         6       5       7    4701", false,
         std::string("SRCS Invalid age span        1    4701") + hit, 3, series, false},
        {"a row missing", 19, nullptr, true, std::string("Years wrong     3    2") + hit, 3, series, false},
    };
    // Each round refills the store and writes a good list before damaging one line, so no case
    // sees the effects of another.
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.what);
        fill_store();
        ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
        edit_line(c.line, c.text);
        scramble();
        // Group use starts at 3 so that the fallback to 2 shows; srcno goes back to 3 after
        // scrambling set it to 9.
        dd.src = 3;
        dd.srcno = 3;
        const Outcome o = run([] { library::read_srcs(); });
        EXPECT_EQ(o.stopped, c.stopped);
        // An empty message marks the case of an unreadable number, whose text carries the path of
        // the list and is built here.
        if (c.message.empty()) {
            ASSERT_EQ(o.messages.size(), 1u);
            EXPECT_EQ(o.messages[0], "Read1" + list_path() + " fail err =  5010");
        } else {
            EXPECT_EQ(o.messages, std::vector<std::string>{c.message});
        }
        if (c.stopped) continue;
        EXPECT_EQ(dd.src, c.src_after);
        // A bad group on the second series line gives groups_read 1: series 1 has its groups from
        // the list, and series 2 to 5 still hold the 7 of scramble().
        for (int i = 1; i <= series; ++i) {
            const bool read = i <= c.groups_read;
            EXPECT_EQ(dd.trr(i), read ? build_groups[i - 1] : 7) << i;
            EXPECT_EQ(dd.trm(i), read ? use_groups[i - 1] : 7) << i;
        }
        // 3.0 and 8 are the scrambled values, so finding them shows that the curve tables were not
        // touched.
        if (!c.curves_read) {
            EXPECT_EQ(dd.msmo(1, 1), 3.0);
            EXPECT_EQ(dd.sfy(1), 8);
        }
    }
}

TEST_F(CurveGroupsTest, ThirdTreeMismatchKeepsItsGroupsAsRead) {
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    // Index 11 is the third series line. Its groups 1 and 3 differ from the stored 2 and 2, which
    // shows below that they came from this line.
    edit_line(11, "OTHER          1   3");
    scramble();
    dd.src = 1;
    dd.srcno = 3;
    const Outcome o = run([] { library::read_srcs(); });
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("SRCS OTHER loaded tree YML00003    ") + hit});
    EXPECT_EQ(dd.src, 1);  // only a selected grouping falls back to multi RCS
    EXPECT_EQ(dd.trr(3), 1);
    EXPECT_EQ(dd.trm(3), 3);
    // Reading ends at the mismatch, so series 4 keeps its scrambled group.
    EXPECT_EQ(dd.trr(4), 7);
}

TEST_F(CurveGroupsTest, MissingListStopsTheProgram) {
    // The store is filled but no list has been written in this test, so the open itself fails.
    const Outcome o = run([] { library::read_srcs(); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Open" + list_path() + " fail err =     2"});
}

TEST_F(CurveGroupsTest, ElevenGroupRows) {
    dd.srcno = 11;
    // Eleven groups and the single curve fill columns 1 to 12. The d tables get the same numbers
    // as the m tables, for the radius-class list written at the end.
    for (int c = 1; c <= 12; ++c) {
        dd.sfy(c) = 1;
        dd.sly(c) = 4;
        for (int r = 1; r <= 4; ++r) {
            dd.msmo(r, c) = dd.dsmo(r, c) = smo(r, c);
            dd.mcnt(r, c) = dd.dcnt(r, c) = cnt(r, c);
        }
        dd.dfy(c) = 1;
        dd.dly(c) = 4;
    }
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    auto lines = lines_of(slurp(list_path()));
    ASSERT_EQ(lines.size(), 9u + series + 4u + 4u);
    EXPECT_EQ(lines[15].substr(0, 101), "Curve  RCS  1  RCS  2  RCS  3  RCS  4  RCS  5  RCS  6  RCS  7  RCS  8  RCS  9  RCS 10  RCS 11 One RCS");
    // An age of five characters and twelve pairs of ten (value six, count four) make 125, all on
    // one line.
    EXPECT_EQ(lines.back().size(), 5u + 12u * 10u);
    scramble();
    ASSERT_FALSE(run([] { library::read_srcs(); }).stopped);
    EXPECT_EQ(dd.srcno, 11);
    EXPECT_NEAR(dd.msmo(4, 11), smo(4, 11), 1e-12);
    EXPECT_EQ(dd.mcnt(4, 12), cnt(4, 12));

    // Radius classes: eleven pairs a line, so column 12 goes on a line of its own.
    dd.srcno = 11;
    // scramble() set trc to 1 for the read above. It leaves the d tables alone, so they still hold
    // the curves for this second list.
    dd.trc = 2;
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    lines = lines_of(slurp(list_path()));
    // Four classes take two lines each, hence eight rows where the age list had four.
    ASSERT_EQ(lines.size(), 9u + series + 4u + 8u);
    char tail[32];
    // Column 12 of class 4 is 0.5 + 0.001 * (4 * 7 + 12) = 0.540 with count 16, and the
    // continuation line carries no class number.
    std::snprintf(tail, sizeof tail, "%6d%4d", 540, cnt(4, 12));
    EXPECT_EQ(lines.back(), tail);
}

}  // namespace

namespace {

// A group whose curve was never built keeps the start-up span 0 to 0; its list
// reads back all the same.
TEST_F(CurveGroupsTest, GroupWithoutCurveReadsBack) {
    // The other columns still span 1 to 7, so the list keeps its seven rows and column 3 holds
    // zeros in them.
    dd.sfy(3) = 0;
    dd.sly(3) = 0;
    for (int r = 1; r <= 7; ++r) {
        dd.msmo(r, 3) = 0.0;
        dd.mcnt(r, 3) = 0;
    }
    ASSERT_FALSE(run([] { library::write_srcs(); }).stopped);
    scramble();
    const Outcome o = run([] { library::read_srcs(); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.sfy(3), 0);
    EXPECT_EQ(dd.sly(3), 0);
    // A count of 0 makes the value absent, replacing the 1 that scramble() put there.
    EXPECT_EQ(dd.mok(1, 3), 0);
    // The neighbours on both sides are checked too, since an empty span must not shift the columns
    // after it.
    EXPECT_EQ(dd.sfy(2), 3);
    EXPECT_EQ(dd.sly(12), 7);
    EXPECT_NEAR(dd.msmo(7, 12), smo(7, 12), 1e-12);
    EXPECT_EQ(dd.mcnt(7, 12), cnt(7, 12));
}

}  // namespace
