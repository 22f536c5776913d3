// Entries 62, 65 and 71 through the dispatcher: the menu entry computes, writes its
// column file and draws its panels, and "Save this plot" replays the same panels
// into an A3 portrait EPS file named after the entry; a second run of each figure
// writes the same column file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/install.h"
#include "figures/r2fig2.h"
#include "figures/r2fig5.h"
#include "figures/r2sm1.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "tests/figures/spread_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

// Runs the dispatcher and the figure computations against the headless device, in a folder that
// holds one generated data set. Each test starts with a reset device, a freshly filled figure
// table and an open screen page. The first test goes through shell::rcsv for both the run and the
// save, so a "Continue" click has to be queued before each call. The second calls the computations
// directly and compares the files they leave. The display list, the page records, the column files
// and the store dd carry results from one step to the next.
class SpreadEntriesTest : public spreadtest::StudyTest {
protected:
    void SetUp() override {
        StudyTest::SetUp();
        // The screen as start-up opens it, with the "Continue" button.
        hl::reset();
        hl::use(1280, 905);
        shell::clear_figures();
        figures::install_figures();
        shell::korvel_setup();
        plotkit::metafl("XWIN");
        plotkit::setpag("DA4L");
        plotkit::scrmod("REVERS");
        plotkit::disini();
        write_data(20, 50, 120);
    }
    void TearDown() override {
        shell::clear_figures();
        StudyTest::TearDown();
    }
    static void click_continue() { hl::push_event(2800, 50, 5); }
    static std::vector<std::string> texts(const std::vector<plotkit::Primitive>& list) {
        std::vector<std::string> out;
        // A panel title has ')' as its second character, so "a) One-curve RCS Chronology" is kept
        // and axis texts are dropped. Titles stay in drawing order, so comparing the lists checks
        // the order too.
        for (const auto& p : list)
            if (p.kind == plotkit::Kind::Text && p.text.size() > 2 && p.text[1] == ')') out.push_back(p.text);
        return out;
    }
};

TEST_F(SpreadEntriesTest, EntryDrawsItsPanelsAndTheSaveReplaysThemOnA3Portrait) {
    struct Case {
        int entry;
        const char* column_file;
        const char* eps;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {62, "R2fig2.col", "rcs/rcs062.eps",
         {"a) One-curve RCS Chronology", "b) S.Dev Sorted by Calendar Year", "c) S.Dev Sorted on Index",
          "d) S.Dev Scaled by Index", "e) One-curve, Normal RCS Chronology", "f) S.Dev Sorted by Calendar Year",
          "g) S.Dev Sorted on Index"}},
        {65, "R2fig5.col", "rcs/rcs065.eps",
         {"a) Three-curve RCS, Sig-free", "b) Chronology means 1.0", "c) Chronology Means Reset",
          "d) Chronology means 1.0", "e) Sub-sample chronology tree counts"}},
        {71, "R2sm1.col", "rcs/rcs071.eps",
         {"a) One-curve RCS with Power Transform", "b) S.Dev. by Calendar Year", "c) S.Dev. Sorted on Index"}},
    };
    for (const Case& c : cases) {
        click_continue();
        shell::rcsv(c.entry, 3);
        EXPECT_TRUE(fs::exists(c.column_file)) << c.entry;
        EXPECT_EQ(texts(hl::display_list()), c.titles) << c.entry;
        // Taken as a copy before the save, because the second dispatcher call may change the
        // display list.
        const std::vector<plotkit::Primitive> screen = hl::display_list();
        const std::string column = figtest::read_whole(c.column_file);
        // Removed so that the check after the save can tell whether the column file was written
        // again.
        fs::remove(c.column_file);

        click_continue();
        shell::rcsv(2, c.entry);
        const hl::PageRecord* page = nullptr;
        for (const auto& p : hl::pages())
            if (p.device == "eps" && p.file == c.eps) page = &p;
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(page, nullptr) << c.eps;
        EXPECT_EQ(texts(page->primitives), c.titles) << c.entry;
        // The same drawing as on the screen, apart from the "Continue" button there.
        std::size_t polylines_screen = 0, polylines_eps = 0;
        // Each comparison adds 0 or 1, so this counts the polylines of colour 7.
        for (const auto& p : screen) polylines_screen += p.kind == plotkit::Kind::Polyline && p.colour == 7;
        for (const auto& p : page->primitives) polylines_eps += p.kind == plotkit::Kind::Polyline && p.colour == 7;
        EXPECT_EQ(polylines_eps, polylines_screen) << c.entry;
        const std::string eps = figtest::read_whole(c.eps);
        // A3 is 297 by 420 mm; at 72 points to 25.4 mm that rounds up to 842 by 1191 points, the
        // short side first for portrait.
        EXPECT_NE(eps.find("%%BoundingBox: 0 0 842 1191"), std::string::npos) << c.eps;
        // A save draws only: the column file is not written again.
        EXPECT_FALSE(fs::exists(c.column_file)) << c.entry;
        EXPECT_FALSE(column.empty());
    }
}

TEST_F(SpreadEntriesTest, TwoRunsWriteTheSameColumnFile) {
    struct Case {
        void (*compute)();
        const char* column_file;
    };
    const Case cases[] = {{figures::r2fig2, "R2fig2.col"}, {figures::r2fig5, "R2fig5.col"}, {figures::r2sm1, "R2sm1.col"}};
    for (const Case& c : cases) {
        c.compute();
        const std::string first = figtest::read_whole(c.column_file);
        // Two empty or nearly empty files would also compare equal, so the first must have real
        // content.
        EXPECT_GT(first.size(), 1000u) << c.column_file;
        c.compute();
        EXPECT_EQ(figtest::read_whole(c.column_file), first) << c.column_file;
        // If the second load were added to the first, the count would be 40.
        EXPECT_EQ(dd.nc, 20) << "a fresh load, not appended";
    }
}

}  // namespace
