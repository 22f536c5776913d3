// The common frame of the figures: column-file headers and writing, files that
// cannot be written, the data-set paths, and the copies figures keep in slots.
#include "figures/figure_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/detdata.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
using detdata::dd;

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = figtest::make_temp_folder("fig_frame_");
        ASSERT_FALSE(dir_.empty());
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

TEST(ColumnHeaderTest, NumberInItsColumnsThenTheMeaning) {
    EXPECT_EQ(figures::column_header(1, "Year"), "Column  1 = Year");
    EXPECT_EQ(figures::column_header(5, "RCS Normal"), "Column  5 = RCS Normal");
    EXPECT_EQ(figures::column_header(10, "Torn TRW With Pith"), "Column 10 = Torn TRW With Pith");
    EXPECT_EQ(figures::column_header(3, "Ring Age", 2), "Column 3 = Ring Age");
    EXPECT_EQ(figures::column_header(3, "Ring Age", 1), "Column3 = Ring Age");
}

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
        figures::OutputFile f("R2fig3.col");
        EXPECT_TRUE(f.ok());
        EXPECT_EQ(dd.ios, 0);
        f.header(1, "Year");
        f.header(2, "30yr Spline");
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
        for (int k = -500; k <= 499; ++k) f.row("(F8.3,4F8.2)", k / 100.0, 1.0, 2.0, 3.0, 4.0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot write /dev/full: write failed\n");
}

TEST(SlotCopyTest, RegionalCurveAndChronologyCopiesCarryTheirRanges) {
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
    EXPECT_EQ(dd.cyr(20), 5);
    EXPECT_DOUBLE_EQ(dd.crn(5, 20), 50.0);
    EXPECT_EQ(dd.num(3, 20), 103);
    EXPECT_DOUBLE_EQ(dd.crn(6, 20), -1.0);  // beyond the last age: untouched

    dd.cfy(3) = 1850;
    dd.cly(3) = 1852;
    dd.cyr(3) = 3;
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
    figures::clear_slot_rows(10, 15, 1, 1000);
    EXPECT_DOUBLE_EQ(dd.crn(1000, 12), 0.0);
    EXPECT_DOUBLE_EQ(dd.crn(1001, 12), 4.0);
    EXPECT_EQ(dd.num(1000, 15), 3);  // counts stay
    figures::clear_slot_rows(599, 700, 9990, 20000);  // clipped to the store
    SUCCEED();
}

}  // namespace
