// Entries 66, 67, 72 and 73 on generated data sets written as "yml-all.raw" and
// "Allm.raw" under a temporary "raw/rcs/" two levels above the working folder: the
// column files, the counts of run 1, the spectrum of a sine, repeatability, spans
// too short for a spectrum and the missing data set.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "figures/install.h"
#include "figures/smerr.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "support/file_status.h"
#include "support/program_stop.h"
#include "support/records.h"
#include "tests/figures/study_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

const char* data_file(int p) { return p <= 2 ? "yml-all.raw" : "Allm.raw"; }
const char* column_file(int p) {
    const char* names[] = {"R2fig6.col", "R2sm2.col", "R2fig7.col", "R2sm3.col"};
    return names[p - 1];
}

class SmerrComputeTest : public figtest::StudyFolderTest {
protected:
    SmerrComputeTest() : StudyFolderTest("fig_smerr_") {}
    void write_data(int p, const figtest::TreeSet& t) { write_data_set(data_file(p), t); }

    // The trees with a present ring in each year of slot 1, counted from the series
    // table and flags.
    static std::vector<int> present_trees() {
        std::vector<int> n(static_cast<std::size_t>(dd.cyr(1)), 0);
        for (int t = 1; t <= dd.nc; ++t)
            for (int j = 0; j < dd.yr(t); ++j) {
                const int r = dd.fy(t) + j - dd.cfy(1);
                if (dd.xok(dd.ad(t) + j) != 0 && r >= 0 && r < dd.cyr(1)) ++n[static_cast<std::size_t>(r)];
            }
        return n;
    }
};

TEST_F(SmerrComputeTest, ColumnFilesByVariant) {
    const char* odd_titles[] = {"50-year Low Pass", "Means Only", "Slopes Only"};
    const char* even_titles[] = {"50-year Low Pass Std. dev", "Means Only  Std. dev", "Slopes Only Std. dev"};
    const char* curves[] = {"One-curve", "Two-curve", "Three-curve", "Four-curve"};
    figtest::TreeSet t;
    t.series = 40;
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        detdata::reset_store();
        write_data(p, t);
        figures::smerr(p);
        EXPECT_EQ(dd.cnam(1).trim(), std::string("../../raw/rcs/") + data_file(p));
        EXPECT_EQ(dd.nc, 40);
        // Settings left for the next figure's defaults to reset.
        EXPECT_EQ(dd.idt, -2);
        EXPECT_EQ(dd.idb, 2);
        EXPECT_EQ(dd.src, 2);
        EXPECT_EQ(dd.srcno, 5);
        EXPECT_EQ(dd.cf, 41);

        const auto lines = figtest::read_lines(column_file(p));
        const int rows = dd.cyr(1);
        ASSERT_GT(rows, 100);
        ASSERT_GE(lines.size(), static_cast<std::size_t>(14 + rows));
        EXPECT_EQ(lines[0], "Column  1 = Calendar year");
        EXPECT_EQ(lines[1], "Column  2 = Sample count");
        const char* const* titles = p % 2 == 1 ? odd_titles : even_titles;
        for (int k = 0; k < 12; ++k) {
            const std::string title = titles[k / 4];
            char num[8];
            std::snprintf(num, sizeof num, "%2d", k + 3);
            EXPECT_EQ(lines[static_cast<std::size_t>(2 + k)], "Column " + std::string(num) + " = " + title + " " + curves[k % 4]);
        }

        // Rows: year, count, then the runs' components (odd) or spreads (even).
        const int first = p % 2 == 1 ? 1 : 4;
        for (int k = 1; k <= rows; ++k) {
            const std::string& l = lines[static_cast<std::size_t>(13 + k)];
            ASSERT_EQ(l.size(), 106u) << l;
            int year = 0, count = 0;
            std::vector<double> v(12);
            ASSERT_EQ(rcs::read_record(l, "(2I5,12F8.3)", year, count, std::span<double>(v)), rcs::ios_ok) << l;
            ASSERT_EQ(year, dd.cfy(1) + k - 1);
            ASSERT_EQ(count, dd.num(k, 1));
            for (int j = 0; j < 12; ++j)
                ASSERT_NEAR(v[static_cast<std::size_t>(j)], dd.crn(k, 10 * (j % 4) + 1 + first + j / 4), 0.0005 + 1e-9)
                    << k << " " << j;
        }

        // Spectrum span: the first year with more than four trees, m = n / 4.
        const auto depth = present_trees();
        int s = rows + 1;
        for (int k = rows; k >= 1; --k)
            if (depth[static_cast<std::size_t>(k - 1)] > 4) s = k;
        const int n = rows - s + 1, m = n / 4;
        EXPECT_EQ(dd.cyr(49), m);
        EXPECT_EQ(dd.cfy(50), dd.cfy(1) + s - 1);
        EXPECT_EQ(dd.cly(50), dd.cly(1));
        EXPECT_EQ(dd.cyr(50), n);

        const std::size_t after = static_cast<std::size_t>(14 + rows);
        if (p % 2 == 0) {
            EXPECT_EQ(lines.size(), after);
            continue;
        }
        const int last = 39 * m / 100;
        ASSERT_EQ(lines.size(), after + 6 + static_cast<std::size_t>(last - 1));
        EXPECT_EQ(lines[after], "Column  1 = Number");
        EXPECT_EQ(lines[after + 1], "Column  2 = Period ");
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lines[after + 2 + static_cast<std::size_t>(c)],
                      "Column  " + std::to_string(3 + c) + " = Power  " + curves[c]);
        for (int i = 2; i <= last; ++i) {
            const std::string& l = lines[after + 6 + static_cast<std::size_t>(i - 2)];
            ASSERT_EQ(l.size(), 54u) << l;
            int row = 0;
            double period = 0, pw[4] = {0, 0, 0, 0};
            ASSERT_EQ(rcs::read_record(l, "(I4,5F10.3)", row, period, pw[0], pw[1], pw[2], pw[3]), rcs::ios_ok);
            EXPECT_EQ(row, i);
            EXPECT_NEAR(period, 2.0 * m / (i - 1), 0.0005 + 1e-9) << l;  // lag row i: frequency (i - 1) / 2m
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(pw[c], dd.crn(i, 6 * c + 52), 0.0005 + 1e-9) << l;
        }
        // Each run's trimmed chronology is its slot's rows from s on, less its mean.
        for (int c = 1; c <= 4; ++c) {
            double mean = 0;
            for (int k = s; k < s + n; ++k) mean += dd.crn(k, 10 * c - 9);
            mean /= n;
            for (int k = 1; k <= n; k += 37)
                ASSERT_NEAR(dd.crn(k, 6 * c + 44), dd.crn(s + k - 1, 10 * c - 9) - mean, 1e-12) << c << " " << k;
        }
    }
}

// The counts column is the one-curve run's count: the trees with a present ring in
// the year.
TEST_F(SmerrComputeTest, CountsColumnIsTheTreesOfRunOne) {
    write_data(2, {});
    figures::smerr(2);
    const auto depth = present_trees();
    const auto lines = figtest::read_lines("R2sm2.col");
    for (int k = 1; k <= dd.cyr(1); ++k) {
        int year = 0, count = 0;
        rcs::read_record(lines[static_cast<std::size_t>(13 + k)], "(2I5)", year, count);
        ASSERT_EQ(count, depth[static_cast<std::size_t>(k - 1)]) << year;
        for (int c = 2; c <= 4; ++c) ASSERT_EQ(dd.num(k, 10 * c - 9), count) << c;
        // Run 4's count less one stays in slot 41; those of runs 1 to 3 share their
        // slot with the next run's chronology, which replaces them.
        ASSERT_DOUBLE_EQ(dd.crn(k, 41), count - 1.0);
    }
}

// Every tree follows one sine of 20 years without an age trend: whatever the
// standardisation does to its level, each run's chronology repeats every 20 years,
// and its spectrum peaks at the lag row nearest that period.
double sine_width(int, int year, int) { return 1.0 + 0.5 * std::sin(2.0 * std::numbers::pi * year / 20.0); }

TEST_F(SmerrComputeTest, SpectrumOfASineChronologyPeaksAtItsPeriod) {
    figtest::TreeSet t;
    t.series = 40;
    t.min_rings = 120;
    t.max_rings = 200;
    t.last_spread = 250;
    t.width = sine_width;
    write_data(3, t);
    figures::smerr(3);
    const auto lines = figtest::read_lines("R2fig7.col");
    const int m = dd.cyr(49);
    const int last = 39 * m / 100;
    ASSERT_GT(m, 60);
    const std::size_t at = static_cast<std::size_t>(14 + dd.cyr(1) + 6);
    ASSERT_EQ(lines.size(), at + static_cast<std::size_t>(last - 1));
    for (int c = 0; c < 4; ++c) {
        double best = -1, best_period = 0;
        for (int i = 2; i <= last; ++i) {
            int row = 0;
            double period = 0, pw[4] = {0, 0, 0, 0};
            rcs::read_record(lines[at + static_cast<std::size_t>(i - 2)], "(I4,5F10.3)", row, period, pw[0], pw[1], pw[2], pw[3]);
            if (pw[c] > best) best = pw[c], best_period = period;
        }
        // The table's periods are 2m / j: the peak is the one nearest 20 years.
        const double j = std::round(2.0 * m / 20.0);
        EXPECT_NEAR(best_period, 2.0 * m / j, 0.0005 + 1e-9) << "run " << c + 1;
    }

    // The spectrum panel draws four curves on the log axes, nothing non-finite.
    hl::clear_display_list();
    figures::smerrd(3);
    for (int colour : {9, 12, 11, 15}) {
        std::size_t points = 0;
        for (const auto& p : hl::display_list()) {
            if (p.kind != plotkit::Kind::Polyline || p.colour != colour || p.points.size() < 3) continue;
            bool in = true;
            for (const auto& q : p.points) in = in && q.y >= 1450 - 1e-6 && q.y <= 1900 + 1e-6;
            if (in) points += p.points.size();
        }
        EXPECT_GT(points, static_cast<std::size_t>(last / 2)) << colour;
    }
    for (const auto& p : hl::display_list())
        for (const auto& q : p.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST_F(SmerrComputeTest, RunningTheEntryTwiceWritesTheSameFile) {
    write_data(1, {});
    figures::smerr(1);
    const std::string first = figtest::read_whole("R2fig6.col");
    ASSERT_FALSE(first.empty());
    figures::smerr(1);
    EXPECT_EQ(figtest::read_whole("R2fig6.col"), first);
    EXPECT_EQ(dd.nc, 60);
    EXPECT_EQ(first.find("NaN"), std::string::npos);
}

// Chronologies too short for a spectrum (fewer than 12 years with more than four
// trees): the figure carries on, the spectrum table has its headers only and the
// spectrum panel its axes.
TEST_F(SmerrComputeTest, SpansTooShortForASpectrum) {
    struct Case {
        int series, rings, n, m;
    };
    const Case cases[] = {{6, 10, 10, 2}, {8, 11, 11, 2}, {3, 30, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.series);
        detdata::reset_store();
        testkit::open_headless_screen();
        figtest::TreeSet t;
        t.series = c.series;
        t.min_rings = c.rings;
        t.max_rings = c.rings;
        t.last_spread = 0;
        dd.crn(2, 52) = 0.75;  // left from an earlier figure
        write_data(1, t);
        ASSERT_NO_THROW(figures::smerr(1));
        EXPECT_EQ(dd.cyr(50), c.n);
        EXPECT_EQ(dd.cyr(49), c.m);
        if (c.n == 0) {
            EXPECT_EQ(dd.cfy(50), dd.cly(1) + 1);
        }
        const auto lines = figtest::read_lines("R2fig6.col");
        const std::size_t after = static_cast<std::size_t>(14 + dd.cyr(1));
        ASSERT_EQ(lines.size(), after + 6);
        EXPECT_EQ(lines[after], "Column  1 = Number");
        EXPECT_EQ(lines.back(), "Column  6 = Power  Four-curve");

        hl::clear_display_list();
        ASSERT_NO_THROW(figures::smerrd(1));
        bool axis = false;
        for (const auto& p : hl::display_list()) {
            axis = axis || (p.kind == plotkit::Kind::Text && p.text == "d) Power spectrum plot");
            for (const auto& q : p.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
        EXPECT_TRUE(axis);
    }
}

// The menu entries run their own variant (its column file shows which), and "Save
// this plot" replays the figure into an A3 portrait EPS file, the same on every save.
TEST_F(SmerrComputeTest, EntriesRunTheirVariantAndSaveOnA3Portrait) {
    figtest::TreeSet t;
    t.series = 30;
    write_data(1, t);
    write_data(3, t);
    figures::install_figures();
    shell::korvel_setup();
    struct Case {
        int entry;
        const char* column_file;
        const char* eps;
    };
    const Case cases[] = {{66, "R2fig6.col", "rcs/rcs066.eps"},
                          {72, "R2sm2.col", "rcs/rcs072.eps"},
                          {67, "R2fig7.col", "rcs/rcs067.eps"},
                          {73, "R2sm3.col", "rcs/rcs073.eps"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        hl::push_event(2800, 50, 5);  // "Continue"
        shell::rcsv(c.entry, 1);
        EXPECT_TRUE(fs::exists(c.column_file));
        fs::remove(c.column_file);
        std::string first;
        for (int save = 0; save < 2; ++save) {
            hl::push_event(2800, 50, 5);
            shell::rcsv(2, c.entry);
            const std::string eps = figtest::read_whole(c.eps);
            ASSERT_NE(eps.find("%%BoundingBox: 0 0 842 1191"), std::string::npos);
            if (save == 0) first = eps;
            else EXPECT_EQ(eps, first);
        }
        EXPECT_FALSE(fs::exists(c.column_file));  // a save does not recompute
        EXPECT_EQ(hl::pending_events(), 0u);
    }
    shell::clear_figures();
}

TEST_F(SmerrComputeTest, WithoutTheDataSetTheReaderSaysSoAndTheProgramStops) {
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::smerr(3), rcs::ProgramStop);
    bool shown = false;
    for (const auto& p : hl::display_list())
        shown = shown || (p.kind == plotkit::Kind::Text &&
                          p.text == "'../../raw/rcs/Allm.raw' - Does not exist - hit key to continue");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fs::exists("R2fig7.col"));
}

}  // namespace
