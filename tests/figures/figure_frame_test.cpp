// The common frame of the figures: column-file headers and writing, files that
// cannot be written, the data-set paths, and the copies figures keep in slots.
#include "figures/figure_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
using detdata::dd;

namespace {

// These tests drive the figures' helpers and check what they leave in files, on stderr and in the
// store dd, which is global and keeps its values from one test to the next. FrameTest gives each
// of its tests an empty temporary folder as current folder, so bare names such as R2fig3.col land
// there. The slot tests fill dd directly with sentinels just past the range to be copied or
// cleared. KeptReadingTest adds a reset store and a headless screen; its main test spoils the
// store, loads again, and compares the snapshot with one from a direct reading.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = figtest::make_temp_folder("fig_frame_");
        ASSERT_FALSE(dir_.empty());
        // Taken before the folder change, since TearDown needs it to get back to where the program
        // started.
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Step out first: some systems refuse to delete a folder that is still the current one,
        // and later tests would start in a folder that is gone.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

// The optional third argument is the width of the right-aligned number. Left out, the number takes
// three places, so 1 gives two blanks and 10 gives one; with 2 there is one blank before the 3,
// and with 1 none.
TEST(ColumnHeaderTest, NumberInItsColumnsThenTheMeaning) {
    EXPECT_EQ(figures::column_header(1, "Year"), "Column  1 = Year");
    EXPECT_EQ(figures::column_header(5, "RCS Normal"), "Column  5 = RCS Normal");
    EXPECT_EQ(figures::column_header(10, "Torn TRW With Pith"), "Column 10 = Torn TRW With Pith");
    EXPECT_EQ(figures::column_header(3, "Ring Age", 2), "Column 3 = Ring Age");
    EXPECT_EQ(figures::column_header(3, "Ring Age", 1), "Column3 = Ring Age");
}

// Only the text of the path is compared, so neither data set has to be present.
TEST(DataPathTest, StudyDataSetsLieTwoLevelsUp) {
    EXPECT_EQ(figures::data_path("yml-all.raw"), "../../raw/rcs/yml-all.raw");
    EXPECT_EQ(figures::data_path("S88G1112A.mxd"), "../../raw/rcs/S88G1112A.mxd");
}

TEST_F(FrameTest, OutputFileReplacesTheFileWithItsLines) {
    {
        std::ofstream old("R2fig3.col");
        old << "an older and much longer content\nthat must go\nentirely\n";
    }
    {
        // The inner block matters: the file is closed when f goes out of scope, and only then is
        // its content read back.
        figures::OutputFile f("R2fig3.col");
        EXPECT_TRUE(f.ok());
        EXPECT_EQ(dd.ios, 0);
        f.header(1, "Year");
        f.header(2, "30yr Spline");
        // The first value takes F8.3 and the other four F8.2. 2.004 rounds to 2.00; 3.125 is an
        // exact tie and must go up to 3.13, where rounding to even would give 3.12. 1234567.00
        // needs ten characters in a field of eight, so the field is filled with asterisks.
        f.row("(F8.3,4F8.2)", -5.0, 1.0, 2.004, 3.125, 1234567.0);
        f.line("");
        f.line("Yamal trees");
    }
    EXPECT_EQ(figtest::read_whole("R2fig3.col"),
              "Column  1 = Year\nColumn  2 = 30yr Spline\n  -5.000    1.00    2.00    3.13********\n\nYamal trees\n");
}

TEST_F(FrameTest, AFileThatCannotBeCreatedIsDroppedAndTheFigureGoesOn) {
    fs::create_directories("R2fig3.col");  // a folder in the file's place
    ::testing::internal::CaptureStderr();
    {
        figures::OutputFile f("R2fig3.col");
        EXPECT_FALSE(f.ok());
        EXPECT_NE(dd.ios, 0);
        f.header(1, "Year");
        f.row("(F8.3)", 1.0);
    }
    // One line naming the file and the reason, however many lines were dropped.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot write R2fig3.col: Is a directory\n");
    EXPECT_TRUE(fs::is_directory("R2fig3.col"));
    {
        // Here the parent folder is absent. It must not be created on the way, as the last check
        // of this test confirms.
        figures::OutputFile f("no-such-folder/zzz.prn");
        EXPECT_FALSE(f.ok());
        f.line("x");
    }
    EXPECT_FALSE(fs::exists("no-such-folder"));
}

TEST_F(FrameTest, AWriteThatFailsIsReportedOnceAndTheRestDropped) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ::testing::internal::CaptureStderr();
    {
        figures::OutputFile f("/dev/full");  // opens, but every write fails
        EXPECT_TRUE(f.ok());
        // A row is 8 + 4 * 8 = 40 characters and a line end, so 1000 rows make about 41000 bytes.
        // That is more than a usual stream buffer holds, so the failure comes while rows are still
        // being written and many calls follow it.
        for (int k = -500; k <= 499; ++k) f.row("(F8.3,4F8.2)", k / 100.0, 1.0, 2.0, 3.0, 4.0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot write /dev/full: write failed\n");
}

TEST(SlotCopyTest, RegionalCurveAndChronologyCopiesCarryTheirRanges) {
    // Ages 1 to 6 are filled although the range set below ends at 5; the sixth shows whether the
    // copy goes one row too far.
    for (int a = 1; a <= 6; ++a) {
        dd.msmo(a, 12) = 10.0 * a;
        dd.mcnt(a, 12) = a + 100;
    }
    dd.sfy(12) = 2;
    dd.sly(12) = 5;
    dd.crn(6, 20) = -1.0;
    figures::keep_regional_curve(20);
    EXPECT_EQ(dd.cfy(20), 2);
    EXPECT_EQ(dd.cly(20), 5);
    // Rows are numbered by age from 1, so the count is the last age, 5, and not the 4 ages from 2
    // to 5.
    EXPECT_EQ(dd.cyr(20), 5);
    EXPECT_DOUBLE_EQ(dd.crn(5, 20), 50.0);
    EXPECT_EQ(dd.num(3, 20), 103);
    EXPECT_DOUBLE_EQ(dd.crn(6, 20), -1.0);  // beyond the last age: untouched

    dd.cfy(3) = 1850;
    dd.cly(3) = 1852;
    dd.cyr(3) = 3;
    // Values come from column 12 of xcsm, but the range comes from the slot passed in, 3. Its
    // three years take rows 1 to 3, so row 4, holding 2.0, must not replace the 9.0 put in slot
    // 21.
    for (int r = 1; r <= 4; ++r) dd.xcsm(r, 12) = 0.5 * r;
    dd.crn(4, 21) = 9.0;
    figures::keep_smoothed_chronology(3, 21);
    EXPECT_EQ(dd.cfy(21), 1850);
    EXPECT_EQ(dd.cly(21), 1852);
    EXPECT_EQ(dd.cyr(21), 3);
    EXPECT_DOUBLE_EQ(dd.crn(3, 21), 1.5);
    EXPECT_DOUBLE_EQ(dd.crn(4, 21), 9.0);

    dd.sly(12) = 99999;  // a broken range never reads past the curve tables
    figures::keep_regional_curve(22);
    EXPECT_EQ(dd.cyr(22), detdata::max_ages);
}

TEST(SlotCopyTest, ClearSlotRowsStaysInsideTheStore) {
    dd.crn(1000, 12) = 4.0;
    dd.crn(1001, 12) = 4.0;
    dd.num(1000, 15) = 3;
    // Slots 10 to 15 and rows 1 to 1000, both ends included: row 1000 of slot 12 is cleared and
    // row 1001 is not.
    figures::clear_slot_rows(10, 15, 1, 1000);
    EXPECT_DOUBLE_EQ(dd.crn(1000, 12), 0.0);
    EXPECT_DOUBLE_EQ(dd.crn(1001, 12), 4.0);
    EXPECT_EQ(dd.num(1000, 15), 3);  // counts stay
    figures::clear_slot_rows(599, 700, 9990, 20000);  // clipped to the store
    SUCCEED();
}

}  // namespace

namespace {

// What the store holds that a reading could set: the whole series table and the
// ring arrays over the series read (and the entry after them), and the file
// status.
struct ReadState {
    int nc = 0, ios = 0, fileok = 0, cc = 0;
    std::vector<std::string> nam;
    std::vector<int> fy, ly, yr, ad, pth, tre, trr, trm, jdt, xok;
    std::vector<double> pthr, tso, bfdx, x, tx, fx, cx, dx, ax;
};

// Field by field, so a failure names what differs.
void expect_same(const ReadState& a, const ReadState& b) {
    EXPECT_EQ(a.nc, b.nc);
    EXPECT_EQ(a.ios, b.ios);
    EXPECT_EQ(a.fileok, b.fileok);
    EXPECT_EQ(a.cc, b.cc);
    EXPECT_EQ(a.nam, b.nam);
    using Ints = std::vector<int> ReadState::*;
    // Vectors are equal only if their lengths are too, so snapshots taken over different numbers
    // of series or rings also fail here.
    for (Ints m : {&ReadState::fy, &ReadState::ly, &ReadState::yr, &ReadState::ad, &ReadState::pth, &ReadState::tre,
                   &ReadState::trr, &ReadState::trm, &ReadState::jdt, &ReadState::xok})
        EXPECT_EQ(a.*m, b.*m);
    using Reals = std::vector<double> ReadState::*;
    for (Reals m : {&ReadState::pthr, &ReadState::tso, &ReadState::bfdx, &ReadState::x, &ReadState::tx, &ReadState::fx,
                    &ReadState::cx, &ReadState::dx, &ReadState::ax})
        EXPECT_EQ(a.*m, b.*m);
}

// T is named by the caller and Table is deduced. There is no bounds check, so n must not exceed
// the table's size.
template <class T, class Table>
std::vector<T> first_entries(const Table& t, int n) {
    return std::vector<T>(t.data(), t.data() + n);
}

ReadState read_state() {
    ReadState s;
    s.nc = dd.nc;
    s.ios = dd.ios;
    s.fileok = dd.fileok;
    s.cc = dd.cc;
    // One entry more than the series count, as the entry after the last series belongs to the
    // state: nc = 3 gives 4 entries, nc = 0 gives 1. The clamp keeps n between 1 and max_series
    // even if nc holds nonsense.
    const int n = std::clamp(dd.nc, 0, detdata::max_series - 1) + 1;
    for (int i = 1; i <= n; ++i) s.nam.push_back(dd.nam(i).str());
    s.fy = first_entries<int>(dd.fy, n);
    s.ly = first_entries<int>(dd.ly, n);
    s.yr = first_entries<int>(dd.yr, n);
    s.ad = first_entries<int>(dd.ad, n);
    s.pth = first_entries<int>(dd.pth, n);
    s.tre = first_entries<int>(dd.tre, n);
    s.trr = first_entries<int>(dd.trr, n);
    s.trm = first_entries<int>(dd.trm, n);
    s.jdt = first_entries<int>(dd.jdt, n);
    s.pthr = first_entries<double>(dd.pthr, n);
    s.tso = first_entries<double>(dd.tso, n);
    s.bfdx = first_entries<double>(dd.bfdx, n);
    // The 20 extra places show whether a restore touches widths beyond the last ring differently
    // from a reading.
    const int rings = detdata::rings_in_store() + 20;
    s.xok = first_entries<int>(dd.xok, rings);
    s.x = first_entries<double>(dd.x, rings);
    s.tx = first_entries<double>(dd.tx, rings);
    s.fx = first_entries<double>(dd.fx, rings);
    s.cx = first_entries<double>(dd.cx, rings);
    s.dx = first_entries<double>(dd.dx, rings);
    s.ax = first_entries<double>(dd.ax, rings);
    return s;
}

// What a run may leave behind: altered widths and flags, and every other entry
// of the series table and the file status changed (the same values every time).
void disturb_store() {
    // The set of write_set has 12 + 7 + 9 = 28 rings; 60 also covers the 20 places read_state
    // adds.
    for (int p = 1; p <= 60; ++p) {
        dd.x(p) = 3.0 + 0.5 * p;
        dd.xok(p) = p % 2;
        dd.tx(p) = dd.fx(p) = dd.cx(p) = dd.dx(p) = dd.ax(p) = 7.0 + p;
    }
    // Three series, the entry after them and one more. Last years lie before first years, so an
    // entry that was not rewritten cannot pass for a real one.
    for (int i = 1; i <= 5; ++i) {
        dd.nam(i) = "moved";
        dd.fy(i) = 1700 + i;
        dd.ly(i) = 1600 - i;
        dd.yr(i) = 30 + i;
        dd.ad(i) = 9 * i;
        dd.pth(i) = -5;
        dd.pthr(i) = 99.5;
        dd.tre(i) = dd.trr(i) = dd.trm(i) = dd.jdt(i) = 40 + i;
        dd.tso(i) = dd.bfdx(i) = 0.25 * i;
    }
    dd.nc = 4;
    dd.ios = 11;
    dd.fileok = 0;
    dd.cc = 0;
}

class KeptReadingTest : public FrameTest {
protected:
    void SetUp() override {
        // The folder comes first, then the store is emptied of what earlier tests left in it.
        FrameTest::SetUp();
        detdata::reset_store();
        testkit::open_headless_screen();
    }
    void TearDown() override {
        plotkit::headless::reset();
        FrameTest::TearDown();
    }

    // Three series, the second with a missing ring (a negative width) that the
    // reading estimates; a pith file beside them unless `pith_names` is empty.
    static void write_set(const std::string& file, const std::vector<std::string>& pith_names) {
        figtest::write_series_set(file, {{"AAA01", 1901, {120, 80, 95, 110, 70, 85, 90, 100, 60, 75, 88, 92}},
                                         {"AAA02", 1905, {150, 130, -1, 120, 140, 110, 100}},
                                         {"AAA03", 1898, {60, 65, 70, 72, 68, 66, 64, 62, 61}}});
        if (pith_names.empty()) return;
        // The pith file shares the stem of the data file, so set.raw gets set.pth.
        std::ofstream pith(fs::path(file).replace_extension(".pth"));
        // One year for each series of the set, so pith_names may hold at most three names.
        const int pith_year[] = {1890, 1899, 1880};
        for (std::size_t k = 0; k < pith_names.size(); ++k) {
            char rec[40];
            // Fixed columns of 10, 6 and 8 characters plus the line end make 25, well within rec
            // for names of up to ten characters. The third column runs 1.50, 2.50, 3.50.
            std::snprintf(rec, sizeof rec, "%-10s%6d%8.2f\n", pith_names[k].c_str(), pith_year[k],
                          1.5 + static_cast<double>(k));
            pith << rec;
        }
    }
};

TEST_F(KeptReadingTest, ALaterLoadGivesWhatAFreshReadingOfTheFileGives) {
    write_set("set.raw", {"AAA01", "AAA02", "AAA03"});
    figures::KeptReading reading;
    reading.load("set.raw");
    EXPECT_FALSE(reading.restored());
    ASSERT_EQ(dd.nc, 3);
    EXPECT_EQ(dd.pth(1), 1890);
    // ad(2) is the position of the second series' first ring, so + 2 is its third, the year 1907
    // written as -1.
    EXPECT_EQ(dd.xok(dd.ad(2) + 2), 0);  // the missing ring, flagged
    EXPECT_GT(dd.x(dd.ad(2) + 2), 0.0);  // and estimated

    // The second pass shows that a restore leaves the kept copy intact for the next one.
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE(run);
        disturb_store();
        reading.load("set.raw");
        EXPECT_TRUE(reading.restored());
        const ReadState restored = read_state();

        // Spoiled the same way as before the load, so entries that a reading does not set must
        // match as well. The load met nc = 4, while the direct reading starts from 0.
        disturb_store();
        dd.nc = 0;
        stand::read_rft("set.raw");
        expect_same(restored, read_state());
    }
}

TEST_F(KeptReadingTest, AReadingWithAMessageIsReadAgainEachTime) {
    // The pith file names another tree for the second series: one message each
    // reading.
    write_set("set.raw", {"AAA01", "ZZZ09", "AAA03"});
    figures::KeptReading reading;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        // One event is queued to answer the one message. If the load raised none, the event would
        // stay pending and the check below would fail.
        plotkit::headless::push_event(0, 0, 5);
        // The counter is a running total, so only the difference over this load is compared.
        const long before = stand::messages_raised();
        disturb_store();
        reading.load("set.raw");
        EXPECT_FALSE(reading.restored());
        EXPECT_EQ(stand::messages_raised() - before, 1);
        EXPECT_EQ(plotkit::headless::pending_events(), 0u);
        EXPECT_EQ(dd.nc, 3);
    }
}

TEST_F(KeptReadingTest, AnotherFileIsRead) {
    write_set("a.raw", {"AAA01", "AAA02", "AAA03"});
    figtest::write_series_set("b.raw", {{"BBB01", 1955, {100, 110, 120, 130}}});
    figures::KeptReading reading;
    reading.load("a.raw");
    // The one-series file follows a three-series one with no reset between, so a count of 1 shows
    // that nothing of the first is carried over.
    reading.load("b.raw");
    EXPECT_FALSE(reading.restored());
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.nam(1).trim(), "BBB01");
    // Widths are written in hundredths: the fourth and last ring, 130, reads as 1.30.
    EXPECT_DOUBLE_EQ(dd.x(4), 1.30);
    // The kept reading is now that of b.raw, so the same name again is restored.
    reading.load("b.raw");
    EXPECT_TRUE(reading.restored());
}

}  // namespace
