// Entries 4, 12, 31 and 42 through the dispatcher's entry table: each computes,
// draws and writes its column file; "Save this plot" replays the draw routine into
// an A4 landscape EPS page, rewriting the column file only where the draw routine
// writes it (entries 12 and 42).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "figures/install.h"
#include "plotkit/headless.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "tests/figures/first_study_test.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;

namespace {

class EntriesTest : public figtest::StudyFolderTest {
protected:
    void SetUp() override {
        figtest::StudyFolderTest::SetUp();
        shell::clear_figures();
        shell::korvel_setup();
        figures::install_figures();
        figtest::TreeSet t;
        t.series = 12;
        t.min_rings = 100;
        t.max_rings = 250;
        for (const char* f : {"torn-all.raw", "torn-liv.raw", "finnmrg.raw", "finn150.raw", "finn200.raw",
                              "finn250.raw", "finn300.raw", "finn350.raw"}) {
            ++t.seed;
            write_data_set(f, t);
        }
    }
    void TearDown() override {
        shell::clear_figures();
        figtest::StudyFolderTest::TearDown();
    }
    static void click_continue() { hl::push_event(2800, 50, 5); }
};

TEST_F(EntriesTest, EachEntryComputesDrawsAndSavesOnA4Landscape) {
    struct Case {
        int entry;
        const char* column_file;
        bool drawn_file;  // written by the draw routine, so again by a save
        const char* eps;
    };
    const Case cases[] = {{4, "R1fig1.col", false, "rcs/rcs004.eps"},
                          {12, "R1fig9.col", true, "rcs/rcs012.eps"},
                          {31, "R1sm1.col", false, "rcs/rcs031.eps"},
                          {42, "R1sm12.col", true, "rcs/rcs042.eps"}};
    for (const Case& c : cases) {
        click_continue();
        shell::rcsv(c.entry, 3);
        const std::string written = figtest::read_whole(c.column_file);
        ASSERT_FALSE(written.empty()) << c.entry;
        fs::remove(c.column_file);
        click_continue();
        shell::rcsv(2, c.entry);
        EXPECT_EQ(hl::pending_events(), 0u) << c.entry;
        EXPECT_EQ(fs::exists(c.column_file), c.drawn_file) << c.entry;
        if (c.drawn_file) {
            EXPECT_EQ(figtest::read_whole(c.column_file), written) << c.entry;
        }
        const std::string eps = figtest::read_whole(c.eps);
        EXPECT_NE(eps.find("%%BoundingBox: 0 0 842 595"), std::string::npos) << c.entry;
        bool drawn = false;
        for (const auto& p : hl::pages())
            if (p.device == "eps" && p.file == c.eps) drawn = p.primitives.size() > 50;
        EXPECT_TRUE(drawn) << c.entry;
    }
}

}  // namespace
