// Entry 64's computation: r-bar, EPS and the series needed on hand-built series of
// known correlations, the selection bounds, and whole runs on generated data sets
// ("torn-all.raw", "yamalad.raw" under a temporary "raw/rcs/"): the index blocks
// against a second reckoning, the report's records, the column file's blocks and
// row ranges, fewer than two and more than twelve or thirty selected series, reruns.
#include "figures/r2fig4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "shell/settings.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/study_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace hl = plotkit::headless;
using detdata::dd;
using figtest::lines_of;

namespace {

// ---- The statistics on hand-built series -------------------------------------------

// Three series over rows 1..50 built from the orthogonal zero-mean waves u, v, w:
// z1 = u, z2 = 0.6 u + 0.8 v, z3 = 0.6 u + 0.8 w, so r12 = r13 = 0.6 and r23 = 0.36.
void put_known_series(int first_slot, double scale) {
    // Over 50 rows each wave runs through whole cycles, so its mean is zero, its sum of squares is
    // 25 and the cross sums vanish. Since 0.36 + 0.64 = 1, every mixture has the same spread as u,
    // and the coefficients can be read directly as correlations.
    const double pi = std::numbers::pi;
    for (int r = 1; r <= 50; ++r) {
        const double u = std::cos(2 * pi * r / 50), v = std::sin(2 * pi * r / 50), w = std::cos(4 * pi * r / 50);
        dd.crn(r, first_slot) = scale * u;
        dd.crn(r, first_slot + 1) = 0.6 * u + 0.8 * v;
        // The factor 3, like scale on the first series, changes the spread but must not change the
        // correlations.
        dd.crn(r, first_slot + 2) = 3.0 * (0.6 * u + 0.8 * w);
    }
}

TEST(EpsStatisticsTest, MeanCorrelationEpsAndSeriesNeededOfKnownSeries) {
    detdata::reset_store();
    put_known_series(100, 2.0);
    const double rbar = figures::mean_correlation(100, 3);
    EXPECT_NEAR(rbar, (0.6 + 0.6 + 0.36) / 3.0, 1e-12);  // 0.52
    const figures::EpsSummary s = figures::eps_summary(3, 0.52);
    EXPECT_NEAR(s.eps, 1.56 / 2.04, 1e-12);                 // 3 r / (2 r + 1)
    EXPECT_NEAR(s.needed, 0.9 * 0.48 / (0.1 * 0.52), 1e-9);  // 8.3077
    // Two of them: the one pair.
    EXPECT_NEAR(figures::mean_correlation(101, 2), 0.36, 1e-12);
}

TEST(EpsStatisticsTest, NoPairOrNoSpreadGivesTheNeutralValues) {
    detdata::reset_store();
    put_known_series(100, 1.0);
    // Slot 103 follows the three known series, so a case can include it simply by reaching that
    // far.
    for (int r = 1; r <= 50; ++r) dd.crn(r, 103) = 0.0;  // a series without spread
    struct Case {
        int first, t;
        double rbar;
    };
    // The arguments are the first slot and the number of series. From 101 with three series the
    // pairs give 0.36, 0 and 0, so the mean is 0.12: a pair without spread counts as 0 but stays
    // in the divisor.
    const Case cases[] = {{100, 0, 0.0}, {100, 1, 0.0}, {102, 2, 0.0}, {101, 3, (0.36 + 0.0 + 0.0) / 3.0}};
    for (const Case& c : cases) {
        const double rbar = figures::mean_correlation(c.first, c.t);
        EXPECT_NEAR(rbar, c.rbar, 1e-12) << c.t;
        const figures::EpsSummary s = figures::eps_summary(c.t, rbar);
        EXPECT_TRUE(std::isfinite(s.eps) && std::isfinite(s.needed)) << c.t;
        // With r-bar 0 the formula for the series needed would divide by zero; both results are 0
        // instead.
        if (c.rbar == 0.0) {
            EXPECT_EQ(s.eps, 0.0);
            EXPECT_EQ(s.needed, 0.0);
        }
    }
    // A denominator of 0: two series correlating -1.
    const figures::EpsSummary s = figures::eps_summary(2, -1.0);
    // For two series at -1 the divisor (t - 1) r + 1 is 0, and EPS falls back to 0.
    EXPECT_EQ(s.eps, 0.0);
    // The series needed has its own divisor, 0.1 r, which is not 0 here, so the negative result of
    // -18 is returned as it stands.
    EXPECT_NEAR(s.needed, 0.9 * 2.0 / (0.1 * -1.0), 1e-9);
}

TEST(EpsStatisticsTest, NormalisedYearsHaveMeanZeroAndSampleSpreadOne) {
    std::vector<double> v(50), z(50);
    // The curve and the seven-year sawtooth give a mean and spread well away from 0 and 1, so
    // values passed through unchanged would fail.
    for (int r = 0; r < 50; ++r) v[static_cast<std::size_t>(r)] = 0.5 + 0.01 * r * r - 0.3 * (r % 7);
    figures::normalise_years(v.data(), z.data());
    long double m = 0, ss = 0;
    for (double e : v) m += e;
    m /= 50;
    for (double e : v) ss += (e - m) * (e - m);
    const long double s = std::sqrt(ss / 49);
    for (int r = 0; r < 50; ++r)
        EXPECT_NEAR(z[static_cast<std::size_t>(r)], static_cast<double>((v[static_cast<std::size_t>(r)] - m) / s), 1e-12);
    // 1.7 has no exact binary form, so a summed mean may be off by a rounding error; the results
    // must still be exactly 0.
    std::vector<double> flat(50, 1.7);
    figures::normalise_years(flat.data(), z.data());
    for (double e : z) EXPECT_EQ(e, 0.0);
}

TEST(EpsStatisticsTest, SelectionNeedsTheYearsBefore700AndAfter750) {
    struct Case {
        int first, last;
        bool selected;
    };
    // Both limits are strict: a series must have started by 699 and must reach 751. Each limit is
    // tried on both sides, with 699 against 700 and 750 against 751.
    const Case cases[] = {{699, 751, true}, {699, 750, false}, {700, 800, false},
                          {600, 760, true}, {698, 749, false}, {-20, 2000, true}};
    for (const Case& c : cases) EXPECT_EQ(figures::eps_tree(c.first, c.last), c.selected) << c.first << " " << c.last;
}

TEST(EpsStatisticsTest, RowsOfMoreThanTwelveSeriesContinueOnReadableLines) {
    detdata::reset_store();
    // The series number sets the quarters and the row number the thousandths, so each value shows
    // which slot and row it came from.
    for (int k = 0; k < 26; ++k)
        for (int r = 1; r <= 50; ++r) dd.crn(r, 200 + k) = 0.25 * k - 0.001 * r;
    // Arguments are the printed year, the first slot, the number of series and the row in the
    // store; year and row are independent here.
    const std::string row = figures::tree_row(705, 200, 26, 6);
    const auto lines = lines_of(row);
    ASSERT_EQ(lines.size(), 3u);
    // A full line is five characters of year and twelve fields of eight, 101 in all. The 26 series
    // split as 12, 12 and 2.
    EXPECT_EQ(lines[0].size(), 5u + 96u);
    EXPECT_EQ(lines[1].size(), 5u + 96u);
    EXPECT_EQ(lines[2].size(), 5u + 16u);
    std::vector<double> got;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int year = -1;
        std::vector<double> v(12, -99.0);
        ASSERT_EQ(rcs::read_record(lines[i], "(I5,12F8.3)", year, std::span<double>(v)), rcs::ios_ok);
        EXPECT_EQ(year, i == 0 ? 705 : 0);  // continuation lines carry no year
        // Only the fields that a line really holds are kept, two on the third line, so the padding
        // of v never enters the comparison.
        const std::size_t n = i < 2 ? 12 : 2;
        got.insert(got.end(), v.begin(), v.begin() + static_cast<long>(n));
    }
    ASSERT_EQ(got.size(), 26u);
    for (int k = 0; k < 26; ++k) EXPECT_NEAR(got[static_cast<std::size_t>(k)], 0.25 * k - 0.006, 0.0005 + 1e-12) << k;
    // With no series the row is the bare year, and exactly twelve series do not open an empty
    // continuation line.
    EXPECT_EQ(figures::tree_row(701, 200, 0, 2), "  701");
    EXPECT_EQ(figures::tree_row(701, 200, 12, 2).find('\n'), std::string::npos);
}

// ---- Whole runs --------------------------------------------------------------------

class EpsComputeTest : public figtest::StudyFolderTest {
protected:
    void write_torn() {
        figtest::TreeSet t;
        t.series = 30;
        t.min_rings = 100;
        t.max_rings = 200;
        t.seed = 21;
        figtest::write_tree_set(data("torn-all.raw"), t);
    }
    // With ends around 900 and 200 to 300 rings, the first years fall on both sides of 700, so the
    // selection has something to reject: 201 rings ending in 900 start in 700 and just miss.
    void write_yamal(int series, unsigned seed) {
        figtest::TreeSet t;
        t.series = series;
        t.min_rings = 200;
        t.max_rings = 300;
        t.last_year = 900;
        t.last_spread = 100;
        t.seed = seed;
        figtest::write_tree_set(data("yamalad.raw"), t);
    }

    // The expected numbers, reckoned again: the two Yamal runs, the series that
    // cover 699..751, their indices at years 700..749 found from their first years,
    // Pearson correlations of the spline indices, the spreads of the two runs.
    struct Expected {
        // Series numbers counted from 1 in the full data set, in file order; spline and rcs hold
        // 50 indices for each, in the same order.
        std::vector<int> picked;
        std::vector<std::vector<double>> spline, rcs;
        double sd1 = 0, sd2 = 0, rbar = 0;
    };
    // This reloads the data set and detrends it again in dd, so a caller must first copy whatever
    // the figure left there that the reload would replace, such as nc.
    static Expected reckon() {
        Expected e;
        // Clearing the count makes the reader start afresh instead of adding to the series already
        // loaded.
        dd.nc = 0;
        stand::read_rft("../../raw/rcs/yamalad.raw");
        shell::det_default();
        dd.idt = -2;
        dd.cf = 551;
        stand::detrend();
        // Copied before the second run, because detrend puts its indices in the same dx array.
        std::vector<double> rcs(dd.dx.data(), dd.dx.data() + dd.ad(dd.nc) + dd.yr(dd.nc) - 1);
        auto spread = [] {
            double s = 0;
            // A year's row is the year less the first year plus one: with a first year of 600,
            // year 700 is row 101.
            for (int y = 700; y <= 749; ++y) s += dd.xcsd(y - dd.cfy(551) + 1, 12);
            return s / 50;
        };
        e.sd1 = spread();
        dd.idt = 52;
        dd.cf = 552;
        stand::detrend();
        e.sd2 = spread();
        // Stops at thirty picks, the same limit as the figure, keeping the earliest series in the
        // file.
        for (int t = 1; t <= dd.nc && e.picked.size() < 30; ++t) {
            if (dd.fy(t) > 699 || dd.ly(t) <= 750) continue;
            e.picked.push_back(t);
            std::vector<double> s(50), r(50);
            for (int k = 0; k < 50; ++k) {
                // A series stored from position 401 with first year 690 has year 700 at 411. The
                // store counts from 1 and the copied vector from 0, hence p - 1 below.
                const int p = dd.ad(t) + (700 + k - dd.fy(t));  // 1-based ring position
                s[static_cast<std::size_t>(k)] = dd.dx(p);
                r[static_cast<std::size_t>(k)] = rcs[static_cast<std::size_t>(p - 1)];
            }
            e.spline.push_back(s);
            e.rcs.push_back(r);
        }
        const std::size_t n = e.picked.size();
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                // Means first, then products of deviations. The divisor of the variances cancels
                // in a correlation, so plain sums are enough.
                long double mi = 0, mj = 0, sij = 0, sii = 0, sjj = 0;
                for (int k = 0; k < 50; ++k) {
                    mi += e.spline[i][static_cast<std::size_t>(k)];
                    mj += e.spline[j][static_cast<std::size_t>(k)];
                }
                mi /= 50;
                mj /= 50;
                for (int k = 0; k < 50; ++k) {
                    const long double a = e.spline[i][static_cast<std::size_t>(k)] - mi;
                    const long double b = e.spline[j][static_cast<std::size_t>(k)] - mj;
                    sij += a * b;
                    sii += a * a;
                    sjj += b * b;
                }
                sum += static_cast<double>(sij / std::sqrt(sii * sjj));
            }
        // Five series make 10 pairs. Below two there is no pair, and the test on n also keeps the
        // division away from zero.
        e.rbar = n > 1 ? sum / (static_cast<double>(n * (n - 1)) / 2.0) : 0.0;
        return e;
    }
};

TEST_F(EpsComputeTest, IndexBlocksReportAndColumnFileAgreeWithASecondReckoning) {
    write_torn();
    write_yamal(10, 31);
    // Leftover titles in a slot the figure uses; the report's first record must still be blank.
    dd.cnam(61) = "an earlier figure's title";
    dd.wnam(61) = "stale short name";
    figures::r2fig4();
    // After the run nc is the number of selected series, not the size of the data set.
    const int t = dd.nc;
    // The state the draw routine reads.
    const int cfy1 = dd.cfy(1), first = dd.cfy(2), last = dd.cly(2);
    std::vector<double> slots;
    // Three blocks of t slots follow one another from 60: normalised spline indices, spline
    // indices, RCS indices. With t = 5 they begin at 60, 65 and 70.
    for (int k = 60; k < 60 + 3 * t; ++k) slots.insert(slots.end(), dd.crn.col(k), dd.crn.col(k) + 50);
    std::vector<std::vector<double>> stats;
    // Slots in the order of the file's five statistics columns, so the position in this list is
    // also the column position.
    for (int k : {8, 11, 16, 17, 18}) stats.emplace_back(dd.crn.col(k), dd.crn.col(k) + last + 1);
    std::vector<int> counts(dd.num.col(1), dd.num.col(1) + last + 1);
    EXPECT_EQ(dd.cnam(5).trim(), "../../raw/rcs/torn-all.raw");
    EXPECT_EQ(dd.wnam(5).trim(), "Tornetrask TRW");
    EXPECT_EQ(dd.cnam(6).trim(), "EPS_TornTRW.prn");
    EXPECT_EQ(dd.cnam(49).trim(), "../../raw/rcs/yamalad.raw");

    // Called only now, because it overwrites parts of the store that were copied above.
    const Expected e = reckon();
    ASSERT_EQ(t, static_cast<int>(e.picked.size()));
    ASSERT_GE(t, 3);
    // More than twelve series would wrap the rows, and the checks below expect one line per year.
    ASSERT_LE(t, 12);
    for (int k = 0; k < t; ++k) {
        const auto& s = e.spline[static_cast<std::size_t>(k)];
        long double m = 0, ss = 0;
        for (double v : s) m += v;
        m /= 50;
        for (double v : s) ss += (v - m) * (v - m);
        const long double sd = std::sqrt(ss / 49);
        for (int r = 0; r < 50; ++r) {
            const double z = slots[static_cast<std::size_t>(50 * k + r)];
            const double sp = slots[static_cast<std::size_t>(50 * (t + k) + r)];
            const double rc = slots[static_cast<std::size_t>(50 * (2 * t + k) + r)];
            ASSERT_NEAR(z, static_cast<double>((s[static_cast<std::size_t>(r)] - m) / sd), 1e-9) << k << " " << r;
            ASSERT_DOUBLE_EQ(sp, s[static_cast<std::size_t>(r)]) << k << " " << r;
            ASSERT_DOUBLE_EQ(rc, e.rcs[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)]) << k << " " << r;
        }
    }

    // The report: eps_prep1's records with blank titles, an empty line, the figure's
    // two text lines and its row.
    const auto rep = lines_of(figtest::read_whole("EPS_TornTRW.prn"));
    ASSERT_GE(rep.size(), 20u);
    EXPECT_EQ(rep[0], std::string(20, ' '));
    EXPECT_EQ(rep[1], "");
    // The closing records are found from the end, so the check does not depend on how many records
    // come before them.
    const std::size_t n = rep.size();
    EXPECT_EQ(rep[n - 4], "");
    EXPECT_EQ(rep[n - 3], "start, tno, sd1, sd2, (sd1/sd2)**2");
    EXPECT_EQ(rep[n - 2], "rb, eps, mn, mn*(sd1/sd2)**2");
    int start = 0, tno = 0;
    double sd1 = 0, sd2 = 0, q = 0, rb = 0, eps = 0, mn = 0, mnq = 0;
    ASSERT_EQ(rcs::read_record(rep[n - 1], "(2I6,5F8.3,2F8.1)", start, tno, sd1, sd2, q, rb, eps, mn, mnq), rcs::ios_ok)
        << rep[n - 1];
    EXPECT_EQ(rep[n - 1].size(), 12u + 40u + 16u);
    EXPECT_EQ(start, 700);
    EXPECT_EQ(tno, t);
    const double ratio = (e.sd1 / e.sd2) * (e.sd1 / e.sd2);
    const double eps_x = t * e.rbar / ((t - 1) * e.rbar + 1);
    // This is EPS = 0.9 solved for the number of series: an r-bar of 0.5 needs 9, and 9 * 0.5 / (8
    // * 0.5 + 1) is indeed 0.9.
    const double mn_x = 0.9 * (1 - e.rbar) / (0.1 * e.rbar);
    EXPECT_NEAR(sd1, e.sd1, 0.0005 + 1e-12);
    EXPECT_NEAR(sd2, e.sd2, 0.0005 + 1e-12);
    EXPECT_NEAR(q, ratio, 0.0005 + 1e-12);
    EXPECT_NEAR(rb, e.rbar, 0.0005 + 1e-12);
    EXPECT_NEAR(eps, eps_x, 0.0005 + 1e-12);
    EXPECT_NEAR(mn, mn_x, 0.05 + 1e-9);
    // The tolerance is wider because these two fields print one decimal, not three.
    EXPECT_NEAR(mnq, mn_x * ratio, 0.05 + 1e-9);

    // The column file: three index blocks of 49 rows, then the running statistics.
    const auto col = lines_of(figtest::read_whole("R2fig4.col"));
    const char* labels[3] = {"Panel a)", "Panel b)", "Panel b)"};
    std::size_t at = 0;
    for (int b = 0; b < 3; ++b) {
        ASSERT_GE(col.size(), at + 52);
        EXPECT_EQ(col[at], labels[b]);
        EXPECT_EQ(col[at + 1], "Column  1 = Year");
        EXPECT_EQ(col[at + 2], "Columns 2+ are each tree");
        at += 3;
        // The blocks hold fifty years in the store, but the file starts at 701, the second row.
        for (int y = 701; y <= 749; ++y, ++at) {
            int year = 0;
            std::vector<double> v(12, 0.0);
            ASSERT_EQ(rcs::read_record(col[at], "(I5,12F8.3)", year, std::span<double>(v)), rcs::ios_ok);
            EXPECT_EQ(year, y);
            EXPECT_EQ(col[at].size(), 5u + 8u * static_cast<std::size_t>(t));
            // The copied slots lie end to end, 50 values each. With t = 5, the third series of the
            // second block in 701 is at 50 * 7 + 1 = 351.
            for (int k = 0; k < t; ++k)
                EXPECT_NEAR(v[static_cast<std::size_t>(k)], slots[static_cast<std::size_t>(50 * (b * t + k) + y - 700)],
                            0.0005 + 1e-12);
        }
    }
    const char* heads[7] = {"Column  1 = Year",   "Column  2 = Sample counts", "Column  3 = Spline RBar",
                            "Column  4 = RCS RBar", "Column  5 = Spline EPS",   "Column  6 = RCS EPS",
                            "Column  7 = RCS Adjusted EPS"};
    for (const char* h : heads) EXPECT_EQ(col[at++], h);
    ASSERT_GT(last, first);
    ASSERT_EQ(col.size(), at + static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i, ++at) {
        int year = 0, count = 0;
        // The format allows seven values but five are written: 10 characters of year and count
        // plus 40 make the 50 checked below.
        std::vector<double> v(7, -9.0);
        ASSERT_EQ(rcs::read_record(col[at], "(2I5,7F8.3)", year, count, std::span<double>(v)), rcs::ios_ok);
        EXPECT_EQ(col[at].size(), 50u);  // the record ends after the five values
        // With a first year of 1000, row 26 is year 1025.
        EXPECT_EQ(year, cfy1 + i - 1);
        EXPECT_EQ(count, counts[static_cast<std::size_t>(i - 1)]);
        for (int s = 0; s < 5; ++s)
            EXPECT_NEAR(v[static_cast<std::size_t>(s)], stats[static_cast<std::size_t>(s)][static_cast<std::size_t>(i - 1)],
                        0.0005 + 1e-12);
    }
}

TEST_F(EpsComputeTest, FewerThanTwoSelectedSeriesGiveNeutralStatistics) {
    write_torn();
    // One series covers 699..751; the others end in 750 or start in 700.
    std::vector<figtest::HandSeries> set;
    auto series = [&](const char* name, int first, int last) {
        figtest::HandSeries s{name, first, {}};
        // A yearly ripple on a slow decline gives every series some spread to work with.
        for (int y = first; y <= last; ++y) s.widths.push_back(80 + (y * 37) % 41 + (last - y) / 3);
        set.push_back(s);
    };
    // This one meets both limits exactly; each of the other four misses at least one of them by a
    // single year.
    series("YA699751", 699, 751);
    series("YB699750", 699, 750);
    series("YC700800", 700, 800);
    series("YD650750", 650, 750);
    series("YE700900", 700, 900);
    figtest::write_series_set(data("yamalad.raw"), set);
    figures::r2fig4();
    EXPECT_EQ(dd.nc, 1);
    const auto rep = lines_of(figtest::read_whole("EPS_TornTRW.prn"));
    ASSERT_FALSE(rep.empty());
    int start = 0, tno = 0;
    double v[7] = {};
    ASSERT_EQ(rcs::read_record(rep.back(), "(2I6,5F8.3,2F8.1)", start, tno, v[0], v[1], v[2], v[3], v[4], v[5], v[6]),
              rcs::ios_ok)
        << rep.back();
    EXPECT_EQ(tno, 1);
    // Column 36 is where r-bar begins, after two fields of six and three of eight. With one series
    // r-bar, EPS and both series-needed values are 0.
    EXPECT_EQ(rep.back().substr(36), "   0.000   0.000     0.0     0.0");
    EXPECT_EQ(figtest::read_whole("R2fig4.col").find("NaN"), std::string::npos);
    // The one series' spline indices are those of YA699751 (the first series).
    EXPECT_DOUBLE_EQ(dd.crn(1, 61), dd.dx(dd.ad(1) + 1));
}

TEST_F(EpsComputeTest, MoreThanThirtySeriesKeepTheFirstThirtyAndSaySo) {
    write_torn();
    write_yamal(60, 41);
    hl::push_event(100, 100, 5);  // the click that ends the message
    figures::r2fig4();
    EXPECT_EQ(dd.nc, 30);
    EXPECT_EQ(hl::pending_events(), 0u);
    // The figure has cut nc to 30, so the full set is loaded again; the last pick then gives the
    // name that the message must show.
    const Expected e = reckon();
    ASSERT_EQ(e.picked.size(), 30u);
    bool shown = false;
    const std::string text =
        "Too many trees for EPS - Last tree used " + dd.nam(e.picked.back()).str() + " - hit key to continue";
    for (const auto& p : hl::display_list()) shown = shown || (p.kind == plotkit::Kind::Text && p.text == rcs::trim(text));
    EXPECT_TRUE(shown);
    // More than twelve series: each year row goes on over three lines.
    const auto col = lines_of(figtest::read_whole("R2fig4.col"));
    ASSERT_GE(col.size(), 3u + 3u * 49u);
    for (int y = 701; y <= 749; ++y) {
        const std::size_t at = 3 + 3 * static_cast<std::size_t>(y - 701);
        int year = 0;
        std::vector<double> v(12, 0.0);
        ASSERT_EQ(rcs::read_record(col[at], "(I5,12F8.3)", year, std::span<double>(v)), rcs::ios_ok);
        EXPECT_EQ(year, y);
        ASSERT_EQ(rcs::read_record(col[at + 1], "(I5,12F8.3)", year, std::span<double>(v)), rcs::ios_ok);
        EXPECT_EQ(year, 0);
        EXPECT_EQ(col[at + 2].size(), 5u + 6u * 8u);
        // The thirtieth series is the sixth field of the third line and comes from slot 89. Year
        // 701 is row 2, hence y - 699.
        EXPECT_NEAR(std::stod(col[at + 2].substr(5 + 5 * 8, 8)), dd.crn(y - 699, 59 + 30), 0.0005 + 1e-12);
    }
    EXPECT_EQ(col[3 + 3 * 49], "Panel b)");
}

TEST_F(EpsComputeTest, RunningTheEntryTwiceWritesTheSameFiles) {
    write_torn();
    write_yamal(16, 31);
    figures::r2fig4();
    const std::string col = figtest::read_whole("R2fig4.col");
    const std::string rep = figtest::read_whole("EPS_TornTRW.prn");
    // A foreign value planted in the slots from 60 on, where the index blocks go; it must not
    // reach the files of the second run.
    dd.crn(5, 70) = 123.0;
    figures::r2fig4();
    EXPECT_EQ(figtest::read_whole("R2fig4.col"), col);
    EXPECT_EQ(figtest::read_whole("EPS_TornTRW.prn"), rep);
}

TEST_F(EpsComputeTest, YearsWithFewerThanFourSeriesInsideTheRangeWriteNoStaleStatistics) {
    // Two groups of five Tornetrask series with no series in 1151..1159: those rows
    // lie inside the running statistics' rows but are not computed, so their five
    // values must not be what an earlier figure left in slots 8 to 19.
    std::vector<figtest::HandSeries> torn;
    // Five series cover 1000 to 1150 and five cover 1160 to 1300, which leaves nine years with no
    // series at all.
    for (int s = 0; s < 10; ++s) {
        const int first = s < 5 ? 1000 : 1160;
        const int last = s < 5 ? 1150 : 1300;
        figtest::HandSeries h{"TG" + std::to_string(100 + s), first, {}};
        for (int y = first; y <= last; ++y) h.widths.push_back(70 + (y * (29 + s)) % 47 + (last - y) / 3);
        torn.push_back(h);
    }
    figtest::write_series_set(data("torn-all.raw"), torn);
    write_yamal(8, 31);
    // Fills every row of these slots with a value that is easy to find as text, so a row the
    // figure fails to set shows up in the file.
    for (int k = 8; k <= 19; ++k)
        for (int r = 1; r <= detdata::max_rows; ++r) dd.crn(r, k) = 7.777;
    figures::r2fig4();
    ASSERT_EQ(dd.cfy(1), 1000);
    ASSERT_EQ(dd.cfy(2), 26);     // 1025: 25 rows after the first row with four series
    ASSERT_EQ(dd.cly(2), 277);    // 1276: 24 rows before the last one
    const auto col = lines_of(figtest::read_whole("R2fig4.col"));
    // Three index blocks of 52 lines, seven headings and rows 26 to 277, which are 252 lines, make
    // 415.
    ASSERT_EQ(col.size(), 3u * 52u + 7u + 252u);
    int gap_rows = 0;
    for (std::size_t at = 3 * 52 + 7; at < col.size(); ++at) {
        int year = 0, count = 0;
        std::vector<double> v(5, -9.0);
        ASSERT_EQ(rcs::read_record(col[at], "(2I5,5F8.3)", year, count, std::span<double>(v)), rcs::ios_ok);
        EXPECT_EQ(col[at].find("7.777"), std::string::npos) << col[at];
        if (year < 1151 || year > 1159) continue;
        ++gap_rows;
        EXPECT_EQ(count, 0) << year;
        for (double e : v) EXPECT_EQ(e, 0.0) << year;
    }
    // Guards against the loop passing without having met a single row of the gap.
    EXPECT_EQ(gap_rows, 9);
}

TEST_F(EpsComputeTest, MissingRingsInTheFiftyYearsAreTakenAsTheyStand) {
    write_torn();
    std::vector<figtest::HandSeries> set;
    // The first years run from 620 to 655 and the last from 820 to 845, so all six series pass the
    // selection.
    for (int s = 0; s < 6; ++s) {
        figtest::HandSeries sp{"YM" + std::to_string(100 + s), 620 + 7 * s, {}};
        for (int y = sp.first; y <= 820 + 5 * s; ++y) sp.widths.push_back(90 + (y * (31 + s)) % 53 + (820 - y) / 4);
        set.push_back(sp);
    }
    // A width of -1 stands for a missing ring. The second series starts in 627, so year 720 is at
    // index 93.
    set[1].widths[static_cast<std::size_t>(720 - set[1].first)] = -1;  // missing rings in 720 and 733
    set[4].widths[static_cast<std::size_t>(733 - set[4].first)] = -1;
    figtest::write_series_set(data("yamalad.raw"), set);
    figures::r2fig4();
    ASSERT_EQ(dd.nc, 6);
    // A zero in xok shows that the reader did take the ring as missing; without this the test
    // could pass on ordinary data. Series 2 and 5 here are set[1] and set[4].
    ASSERT_EQ(dd.xok(dd.ad(2) + 720 - dd.fy(2)), 0);
    ASSERT_EQ(dd.xok(dd.ad(5) + 733 - dd.fy(5)), 0);
    // The missing ring's index stands in its row like any other.
    EXPECT_DOUBLE_EQ(dd.crn(720 - 699, 59 + 6 + 2), dd.dx(dd.ad(2) + 720 - dd.fy(2)));
    // Three blocks of six series fill slots 60 to 77. A missing ring may not turn any of their
    // indices into NaN or infinity.
    for (int k = 60; k < 60 + 18; ++k)
        for (int r = 1; r <= 50; ++r) ASSERT_TRUE(std::isfinite(dd.crn(r, k))) << k << " " << r;
    const std::string rep = figtest::read_whole("EPS_TornTRW.prn");
    EXPECT_EQ(rep.find("NaN"), std::string::npos);
    EXPECT_EQ(figtest::read_whole("R2fig4.col").find("NaN"), std::string::npos);
}

}  // namespace
