// Entry 63's computation on a generated data set written as "yml-all.raw" under a
// temporary "raw/rcs/" two levels above the working folder: the column file, the
// bins before smoothing, repeatability, all-equal indices and the missing data set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/normal_deviates.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "figures/r2fig3.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/program_stop.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/study_fixture.h"
#include "tests/figures/tucson_fixture.h"
#include "common/headless_screen.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;

namespace {

using figtest::lines_of;

// Tests that need data call write_data before the figure. The figure leaves its results in the
// global store dd and in R2fig3.col, and the checks read both.
class ComputeTest : public figtest::StudyFolderTest {
protected:
    ComputeTest() : figtest::StudyFolderTest("fig_r2fig3_") {}

    long write_data(const figtest::TreeSet& t) { return write_data_set("yml-all.raw", t); }

    // The series lie end to end in one array, so the last one's start plus its length, less one,
    // is the total number of rings: a start of 101 with 50 rings gives 150. Valid once a data set
    // has been loaded.
    static int rings() { return dd.ad(dd.nc) + dd.yr(dd.nc) - 1; }
};

// A second, plain count: z-scores in long double, bins by the halves-away rule
// written out, nothing shared with the figure's code.
std::vector<double> plain_histogram(int n, const double* v) {
    long double sum = 0.0L;
    for (int i = 0; i < n; ++i) sum += v[i];
    const long double mean = sum / n;
    long double ss = 0.0L;
    for (int i = 0; i < n; ++i) ss += (v[i] - mean) * (v[i] - mean);
    // The divisor n - 1 gives the sample spread. This count needs at least two values that are not
    // all equal.
    const long double sd = std::sqrt(ss / (n - 1));
    std::vector<double> h(1000, 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(100.0L * (v[i] - mean) / sd);
        // Halves go away from zero on both sides: t = 0.5 gives 1 and bin 502, t = -0.5 gives -1
        // and bin 500.
        const double r = t >= 0 ? std::floor(t + 0.5) : -std::floor(-t + 0.5);
        // The clamp works on the double, before the cast, so a far outlier cannot overflow the
        // int. A z of 1.234 gives t = 123.4, r = 123 and bin 624, stored at index 623.
        const int b = static_cast<int>(std::clamp(r + 501.0, 1.0, 1000.0));
        h[static_cast<std::size_t>(b - 1)] += 1.0;
    }
    return h;
}

TEST_F(ComputeTest, ColumnFileHasFiveHeadersAndOneThousandRows) {
    write_data({});
    // Marks one row past the table. The last check finds them unchanged only if neither counting
    // nor smoothing writes beyond row 1000.
    for (int k = 12; k <= 15; ++k) dd.crn(1001, k) = -7.5;
    figures::r2fig3();
    EXPECT_EQ(dd.cnam(1).trim(), "../../raw/rcs/yml-all.raw");
    EXPECT_EQ(dd.nc, 60);

    const auto lines = lines_of(figtest::read_whole("R2fig3.col"));
    ASSERT_EQ(lines.size(), 1005u);
    EXPECT_EQ(lines[0], "Column  1 = Year");
    EXPECT_EQ(lines[1], "Column  2 = 30yr Spline");
    EXPECT_EQ(lines[2], "Column  3 = RCS Indices");
    EXPECT_EQ(lines[3], "Column  4 = RCS PTrans");
    EXPECT_EQ(lines[4], "Column  5 = RCS Normal");
    double total[4] = {0, 0, 0, 0};
    for (int r = 0; r < 1000; ++r) {
        const std::string& l = lines[static_cast<std::size_t>(r) + 5];
        // One F8.3 field and four F8.2 fields make 40 characters.
        ASSERT_EQ(l.size(), 40u) << l;
        double z = 0, c[4] = {0, 0, 0, 0};
        ASSERT_EQ(rcs::read_record(l, "(F8.3,4F8.2)", z, c[0], c[1], c[2], c[3]), rcs::ios_ok) << l;
        EXPECT_NEAR(z, -5.0 + 0.01 * r, 1e-9);
        char zf[16];
        // Comparing the text as well as the number fixes the layout and the sign of zero: row 500
        // must print 0.000, which a numeric check could not tell from -0.000.
        std::snprintf(zf, sizeof zf, "%8.3f", (r - 500) / 100.0);
        EXPECT_EQ(l.substr(0, 8), zf);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(c[k], dd.crn(r + 1, 12 + k), 0.005 + 1e-9);
            // The totals come from the store, not the file: two-decimal rounding could add up to 5
            // over 1000 rows.
            total[k] += dd.crn(r + 1, 12 + k);
        }
    }
    // Smoothing by the spline keeps the sum of the counts: every ring counted once.
    for (double t : total) EXPECT_NEAR(t, rings(), 1e-6 * rings());
    EXPECT_EQ(figtest::read_whole("R2fig3.col").find("NaN"), std::string::npos);
    for (int k = 12; k <= 15; ++k) EXPECT_DOUBLE_EQ(dd.crn(1001, k), -7.5);  // beyond row 1000: untouched
}

TEST_F(ComputeTest, BinsBeforeSmoothingCountEveryIndexOnce) {
    write_data({});
    // Marks in slot 4 show that the fourth treatment, which is random numbers, leaves no
    // chronology behind.
    dd.crn(1, 4) = -3.25;
    dd.cyr(4) = 77;
    figures::r2fig3();
    std::vector<std::vector<double>> shown(4);
    // Copied now, because the reruns below work in the same store.
    for (int k = 0; k < 4; ++k) shown[static_cast<std::size_t>(k)].assign(dd.crn.col(12 + k), dd.crn.col(12 + k) + 1000);
    const int n = rings();
    // Slots 1 to 3 hold the chronologies of passes 1 to 3; slot 4 is not filled.
    std::vector<std::vector<double>> chron(3);
    for (int p = 1; p <= 3; ++p) {
        ASSERT_GT(dd.cyr(p), 0);
        chron[static_cast<std::size_t>(p - 1)].assign(dd.crn.col(p), dd.crn.col(p) + dd.cyr(p));
    }
    EXPECT_DOUBLE_EQ(dd.crn(1, 4), -3.25);
    EXPECT_EQ(dd.cyr(4), 77);

    // Each treatment again, counted by the plain count, smoothed, compared.
    for (int p = 1; p <= 4; ++p) {
        // Settings persist in dd, so each pass starts from the defaults; otherwise the figure's
        // last treatment would leak into pass 1.
        shell::det_default();
        std::vector<double> idx(static_cast<std::size_t>(n) + 5);
        if (p == 4) {
            // The comparison needs randnorm to give the same n values on each call, as the figure
            // drew its own earlier.
            stand::randnorm(n, idx.data());
        } else {
            // Passes 2 and 3 share -2 and differ only in the three settings made below.
            dd.idt = p == 1 ? 30 : -2;
            if (p == 3) {
                dd.itn = 2;
                dd.ind = 2;
                dd.sfo = 1;
            }
            // The reruns build their chronologies in slots 21 to 23 and compare them with the
            // copies taken from slots 1 to 3.
            dd.cf = 20 + p;
            stand::detrend();
            std::copy(dd.dx.data(), dd.dx.data() + n, idx.begin());
            const auto& c = chron[static_cast<std::size_t>(p - 1)];
            ASSERT_EQ(dd.cyr(20 + p), static_cast<int>(c.size())) << "pass " << p;
            for (std::size_t r = 0; r < c.size(); ++r)
                ASSERT_DOUBLE_EQ(dd.crn(static_cast<int>(r) + 1, 20 + p), c[r]) << "pass " << p << " row " << r + 1;
        }
        std::vector<double> h = plain_histogram(n, idx.data());
        double total = 0.0;
        for (double c : h) total += c;
        // Exact comparison is sound here, since whole counts of this size have no rounding in a
        // double.
        EXPECT_EQ(total, n) << "pass " << p;
        stand::splinet(1000, h.data(), 60, h.data());
        const auto& s = shown[static_cast<std::size_t>(p - 1)];
        for (int b = 0; b < 1000; ++b) ASSERT_NEAR(s[static_cast<std::size_t>(b)], h[static_cast<std::size_t>(b)], 1e-6) << p << " " << b;
    }
}

TEST_F(ComputeTest, RunningTheEntryTwiceWritesTheSameFile) {
    write_data({});
    figures::r2fig3();
    const std::string first = figtest::read_whole("R2fig3.col");
    figures::r2fig3();
    EXPECT_EQ(figtest::read_whole("R2fig3.col"), first);
    EXPECT_EQ(dd.nc, 60);  // a fresh load, not appended
}

TEST_F(ComputeTest, AllEqualIndicesGiveNoNaN) {
    figtest::TreeSet t;
    t.series = 12;
    t.min_rings = 60;
    t.max_rings = 90;
    // With no spread a plain z-score would divide zero by zero.
    t.all_equal = true;
    write_data(t);
    figures::r2fig3();
    const std::string col = figtest::read_whole("R2fig3.col");
    EXPECT_EQ(lines_of(col).size(), 1005u);
    EXPECT_EQ(col.find("NaN"), std::string::npos);
    // Fortran-style output fills a field with asterisks when a number does not fit it.
    EXPECT_EQ(col.find("*"), std::string::npos);
    for (int k = 12; k <= 15; ++k)
        for (int b = 1; b <= 1000; ++b) ASSERT_TRUE(std::isfinite(dd.crn(b, k))) << k << " " << b;
}

TEST_F(ComputeTest, WithoutTheDataSetTheReaderSaysSoAndTheProgramStops) {
    // Answers the "hit key" message. The check for no pending events below shows that the message
    // consumed it.
    hl::push_event(100, 100, 5);
    EXPECT_THROW(figures::r2fig3(), rcs::ProgramStop);
    bool shown = false;
    for (const auto& p : hl::display_list())
        shown = shown || (p.kind == plotkit::Kind::Text &&
                          p.text == "'../../raw/rcs/yml-all.raw' - Does not exist - hit key to continue");
    EXPECT_TRUE(shown);
    EXPECT_EQ(hl::pending_events(), 0u);
    // The stop comes before the column file is created.
    EXPECT_FALSE(fs::exists("R2fig3.col"));
}

}  // namespace
