/*
 * Checks stand::eps_prep1 by working out its results a second way. A test loads a set of made-up
 * series into the shared store dd, sets the option codes and runs stand::detrend once for the RCS
 * indices and once for the spline indices, copying what it needs after each run. It then reloads
 * the same series, lets eps_prep1 do the whole job, and compares the written records and the
 * store's columns with pair correlations and EPS values computed here. The order load, codes, run
 * matters because all of these steps work on the one global store.
 */
#include "engine/eps_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pipeline.h"
#include "engine/series_order.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "rcs_store_fixture.h"
#include "common/headless_screen.h"

namespace hl = plotkit::headless;
using detdata::dd;
using rcs_test::TestSeries;

namespace {

// Window length in years, with h as its half. Around row r the spread averages take rows r - h to
// r - h + w - 1, which is r - 5 to r + 4.
constexpr int w = 10;
constexpr int h = 5;

// Eight series starting three years apart (1900, 1903, ... 1921) with 40, 42 or 44 rings, so the
// number of series per year rises and falls along the chronology. The generator state is captured
// by reference and runs on from series to series, so adding or reordering series changes the later
// ones.
std::vector<TestSeries> fixture() {
    std::vector<TestSeries> set;
    std::uint64_t seed = 2024;
    for (int s = 0; s < 8; ++s) {
        set.push_back(rcs_test::curve_series(1900 + 3 * s, 40 + 2 * (s % 3), 1 + s, [&](int a, int y) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The shift leaves 53 bits and the divisor is 2 to the 53rd, so u lies in [0, 1) and
            // is exact in a double.
            const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
            return (0.5 + 2.0 * std::exp(-a / 12.0)) * (1.0 + 0.25 * std::sin(y * 0.9)) * (0.75 + 0.5 * u);
        }));
    }
    // A few missing rings, so some pairs have fewer common years.
    set[1].ok.assign(set[1].x.size(), 1);
    // Series 1 starts in 1903, so these 0-based rings are the years 1913 and 1914. Pairs with it
    // still keep eight common years there.
    set[1].ok[10] = set[1].ok[11] = 0;
    set[4].ok.assign(set[4].x.size(), 1);
    // Series 4 starts in 1912, so rings 18 to 25 are 1930 to 1937. A window covering all eight
    // leaves two common years, below the minimum of five, and the pair drops out.
    for (int k = 18; k < 26; ++k) set[4].ok[static_cast<std::size_t>(k)] = 0;
    return set;
}

// Call this after loading and before a run, and again before the next report, since the runs and
// the tests change cf and idt. Overrides such as idb = 2 must come after it.
void codes() {
    dd.idt = -2;
    dd.src = 2;
    dd.srcno = 2;
    dd.idb = 1;
    dd.sfo = 2;
    dd.cf = 1;
}

// Fixed-format fields as the records write them (no minus sign on a value that
// rounds to zero).
std::string f(double v, int width, int dec) {
    char b[64];
    std::snprintf(b, sizeof b, "%*.*f", width, dec, v);
    std::string s = b;
    // A minus sign is blanked, not erased, when only zeros, points and blanks accompany it, so the
    // field keeps its width: -0.001 at width 8 with 2 decimals becomes "    0.00".
    const std::size_t m = s.find('-');
    if (m != std::string::npos && s.find_first_not_of("-0. ") == std::string::npos) s[m] = ' ';
    return s;
}
std::string i(long v, int width) {
    char b[64];
    std::snprintf(b, sizeof b, "%*ld", width, v);
    return b;
}

// Pearson correlation of two series' values over w years from their offsets, over
// the years where both rings are present; false when fewer than five such years
// (and not all).
bool correlation(const std::vector<double>& v, int pa, int pb, double& r) {
    std::vector<int> both(w);
    int m = 0;
    for (int t = 0; t < w; ++t) {
        // The offsets pa and pb count from 0 while the store counts from 1, hence the + 1.
        both[static_cast<std::size_t>(t)] = dd.xok(pa + t + 1) && dd.xok(pb + t + 1);
        m += both[static_cast<std::size_t>(t)];
    }
    if (m < 5 && m < w) return false;
    double ma = 0, mb = 0;
    for (int t = 0; t < w; ++t)
        if (both[static_cast<std::size_t>(t)]) {
            ma += v[static_cast<std::size_t>(pa + t)];
            mb += v[static_cast<std::size_t>(pb + t)];
        }
    ma /= m;
    mb /= m;
    double sab = 0, saa = 0, sbb = 0;
    for (int t = 0; t < w; ++t) {
        if (!both[static_cast<std::size_t>(t)]) continue;
        const double da = v[static_cast<std::size_t>(pa + t)] - ma;
        const double db = v[static_cast<std::size_t>(pb + t)] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    // A series without spread in the window gives 0 and the function still returns true, so the
    // pair counts in the mean instead of being left out.
    r = (saa > 0 && sbb > 0) ? sab / std::sqrt(saa * sbb) : 0.0;
    return true;
}

// The count n may be fractional, as the effective counts are. With n = 4 and rho = 0.5 the result
// is 2 / 2.5 = 0.8. A negative rho can bring the denominator to 0 (n = 5, rho = -0.25), so callers
// ask for rho above 0.01 first.
double eps(double n, double rho) { return n * rho / ((n - 1) * rho + 1); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class EpsReport : public testkit::HeadlessScreenTest {};

}  // namespace

TEST_F(EpsReport, ReportLineByLine) {
    // The two standardisations the report compares, run here on their own.
    rcs_test::load(fixture());
    codes();
    stand::detrend();
    const int nring = stand::rings_in_store();
    // Copied now because the second detrend below writes its own indices to dd.dx.
    const std::vector<double> rcs_dx(dd.dx.data(), dd.dx.data() + nring);
    const int rows = dd.cyr(1);
    const int fy1 = dd.cfy(1);
    // One element more than there are rows, so that the store's 1-based row numbers index these
    // vectors directly; element 0 stays unused.
    std::vector<double> crn1(static_cast<std::size_t>(rows) + 1), rdev(crn1), crn4(crn1), sdev(crn1);
    std::vector<int> num1(static_cast<std::size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        crn1[static_cast<std::size_t>(r)] = dd.crn(r, 1);
        // Both runs leave their standard deviation in column 12, so the RCS values have to be
        // saved before the spline run.
        rdev[static_cast<std::size_t>(r)] = dd.xcsd(r, 12);
        num1[static_cast<std::size_t>(r)] = dd.num(r, 1);
    }
    dd.cf = 4;
    dd.idt = w;
    stand::detrend();
    const std::vector<double> spl_dx(dd.dx.data(), dd.dx.data() + nring);
    for (int r = 1; r <= rows; ++r) {
        crn4[static_cast<std::size_t>(r)] = dd.crn(r, 4);
        sdev[static_cast<std::size_t>(r)] = dd.xcsd(r, 12);
    }

    // The report.
    rcs_test::load(fixture());
    // The spline run left cf at 4 and idt at w; the report has to start from the same codes as the
    // first run did.
    codes();
    dd.wnam(61) = "Test set";
    dd.cnam(61) = "raw/test.raw";
    std::ostringstream out;
    stand::eps_prep1(w, out);
    EXPECT_EQ(dd.cf, 1);
    EXPECT_EQ(dd.idt, w);

    // Expected records, derived from the two runs above.
    auto ok2 = [&](int r) { return num1[static_cast<std::size_t>(r)] > 3; };
    int first = 0, last = 0;
    for (int r = 1; r <= rows; ++r)
        if (ok2(r)) {
            if (!first) first = r;
            last = r;
        }
    ASSERT_GT(first, 0);
    // With first = 3 and last = 30 this gives r1 = 8 and r2 = 26, whose ten-row spread averages
    // cover rows 3 to 12 and 21 to 30, so none of them reaches past first or last.
    const int r1 = first + h, r2 = last - (w + 1) / 2 + 1;
    // These entries hold row numbers of the chronology, not calendar years.
    EXPECT_EQ(dd.cfy(2), r1);
    EXPECT_EQ(dd.cly(2), r2);
    EXPECT_EQ(dd.cyr(2), r2 - r1 + 1);
    // Standard deviation divided by the mean index, or 0 where three or fewer series are present
    // or the index is not positive.
    auto sc = [&](const std::vector<double>& sd, const std::vector<double>& c, int r) {
        return (ok2(r) && c[static_cast<std::size_t>(r)] > 0) ? sd[static_cast<std::size_t>(r)] / c[static_cast<std::size_t>(r)] : 0.0;
    };

    std::vector<std::string> expect{
        "Test set            ",
        "raw/test.raw",
        "",
        "Chronology" + i(fy1, 5) + i(dd.cly(1), 5) + "  >4 Range" + i(fy1 + first - 1, 5) + i(fy1 + last - 1, 5) +
            "RBar Range  fy " + i(fy1 + r1 - 1, 5) + i(fy1 + r2 - 1, 5),
        "Scnt    = Count for Rbar of Spline",
        "Rcnt    = Count for Rbar of RCS",
        "sp RBar = Rbar of  10-year Spline",
        "RC RBar = Rbar of RCS",
        "sp EPS  = EPS for  10-year Spline",
        "RC EPS  = EPS for RCS",
        "efEPS   = Effective EPS for RCS",
        "aefEPS  = Adjusted effective EPS for RCS",
        "",
        "  Year Count  Scnt  Rcnt sp RBar RC RBar sp EPS RC EPS  efECS aefEPS",
    };
    // Both counters guard against a test that passes because the fixture no longer produces pairs,
    // or pairs with missing rings.
    int rows_with_pairs = 0, partial = 0;
    for (int r = r1; r <= r2; ++r) {
        if (!ok2(r)) continue;
        // Row k stands for year fy1 + k - 1, so the correlation window of row r covers rows r - 4
        // to r + 5, while the averages of the spreads further down take rows r - 5 to r + 4.
        const int y1 = fy1 + r - h;
        const int y2 = y1 + w - 1;
        double ss = 0, rs = 0;
        int sn = 0, rn = 0;
        for (int a = 1; a <= dd.nc; ++a)
            for (int b = a + 1; b <= dd.nc; ++b) {
                // Both series must span the whole window; missing rings inside it are left to
                // correlation().
                if (dd.fy(a) > y1 || dd.ly(a) < y2 || dd.fy(b) > y1 || dd.ly(b) < y2) continue;
                // dd.ad is the 1-based position of a series' first ring. For a series from 1903
                // and a window from 1910 the offset is ad - 1 + 7.
                const int pa = dd.ad(a) - 1 + (y1 - dd.fy(a));
                const int pb = dd.ad(b) - 1 + (y1 - dd.fy(b));
                double c = 0;
                if (!correlation(spl_dx, pa, pb, c)) continue;
                ss += c;
                ++sn;
                // Whether a pair is accepted depends only on the presence flags, which both index
                // sets share, so sn and rn stay equal.
                if (!correlation(rcs_dx, pa, pb, c)) continue;
                rs += c;
                ++rn;
                for (int t = 0; t < w; ++t)
                    if (!dd.xok(pa + t + 1) || !dd.xok(pb + t + 1)) {
                        ++partial;
                        break;
                    }
            }
        double m5 = 0, m2 = 0, m6 = 0, m3 = 0;
        int nw = 0;
        for (int k = r - h; k <= r - h + w - 1; ++k) {
            // Row r itself passed ok2 and lies in this range, so nw is at least 1 and the
            // divisions below are defined.
            nw += ok2(k);
            m5 += sdev[static_cast<std::size_t>(k)];
            m2 += rdev[static_cast<std::size_t>(k)];
            m6 += sc(sdev, crn4, k);
            m3 += sc(rdev, crn1, k);
        }
        // Ratio of RCS spread to spline spread, once from the plain deviations and once from the
        // scaled ones.
        const double q14 = (m2 / nw) / (m5 / nw), q15 = (m3 / nw) / (m6 / nw);
        const double rb_s = sn ? ss / sn : 0.0, rb_r = rn ? rs / rn : 0.0;
        const double n = num1[static_cast<std::size_t>(r)];
        const double e16 = rb_s > 0.01 ? eps(n, rb_s) : 0.0;
        const double e17 = rb_r > 0.01 ? eps(n, rb_r) : 0.0;
        // The count is divided by the squared ratio: 8 series with a ratio of 2 act like 2, which
        // at an RBar of 0.5 lowers EPS from 0.89 to 0.67.
        const double e18 = rb_r > 0.01 ? eps(n / (q14 * q14), rb_r) : 0.0;
        const double e19 = rb_r > 0.01 ? eps(n / (q15 * q15), rb_r) : 0.0;
        expect.push_back(i(fy1 + r - 1, 6) + i(num1[static_cast<std::size_t>(r)], 6) + i(sn, 6) + i(rn, 6) + f(rb_s, 8, 2) +
                         f(rb_r, 8, 2) + f(e16, 7, 2) + f(e17, 7, 2) + f(e18, 7, 2) + f(e19, 7, 2));
        // The text carries only two decimals, so the store's columns are compared as well, to a
        // much finer tolerance.
        EXPECT_NEAR(dd.crn(r, 8), rb_s, 1e-9);
        EXPECT_NEAR(dd.crn(r, 11), rb_r, 1e-9);
        EXPECT_NEAR(dd.crn(r, 18), e18, 1e-9);
        EXPECT_NEAR(dd.crn(r, 19), e19, 1e-9);
        EXPECT_EQ(dd.okc(r, 8), sn > 0 && rn > 0 ? 1 : 0);
        rows_with_pairs += sn > 0;
    }
    EXPECT_GT(rows_with_pairs, 5);
    EXPECT_GT(partial, 0);
    for (const char* t : {" ", "CRN    = RCS chronology indices", "Rdev   = RCS standard deviation",
                          "ScRdev = RCS scaled standard deviation", "SCRN   = Spline chronology indices",
                          "Sdev   = Spline standard deviation", "ScSdev = Spline scaled standard deviation",
                          "Year Count     CRN    Rdev  ScRdev    SCRN    SDev  ScSdev"})
        expect.push_back(t);
    // Unlike the running table, this one lists every chronology row, including those with few
    // series, whose scaled values print as 0.
    for (int r = 1; r <= rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        expect.push_back(i(fy1 + r - 1, 5) + i(num1[k], 5) + f(crn1[k], 8, 4) + f(rdev[k], 8, 4) + f(sc(rdev, crn1, r), 8, 4) +
                         f(crn4[k], 8, 4) + f(sdev[k], 8, 4) + f(sc(sdev, crn4, r), 8, 4));
    }

    const std::vector<std::string> got = lines_of(out.str());
    // Fatal on a mismatch, because the loop below indexes expect by the size of got.
    ASSERT_EQ(got.size(), expect.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expect[k]) << "record " << k + 1;
}

// Nine series over the same years, all rings present, one of them of constant
// widths (its spline indices have no spread: its correlations count as 0) and one
// with widths of 0 over its first years (no spread in either index in windows
// there, spread in later ones): every row's running RBar of either index is the
// mean of its pairs' correlations, however the series are taken together.
TEST_F(EpsReport, RunningRBarOfManyCompleteSeriesIsTheMeanPairCorrelation) {
    std::vector<TestSeries> set;
    std::uint64_t seed = 77;
    for (int s = 0; s < 9; ++s) {
        set.push_back(rcs_test::curve_series(1900, 40, 1 + 2 * s, [&](int a, int y) {
            // The generator advances before the special cases return, so the constant and zero
            // widths do not shift the random draws of the other series.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const double u = static_cast<double>(seed >> 11) / 9007199254740992.0;
            if (s == 2) return 1.5;
            if (s == 5 && y < 1915) return 0.0;
            return (0.5 + 2.0 * std::exp(-a / 12.0)) * (1.0 + 0.25 * std::sin(y * 0.7)) * (0.75 + 0.5 * u);
        }));
    }
    auto settings = [] {
        codes();
        dd.sfo = 1;  // no signal-free passes: the constant series' spline indices stay constant
    };
    rcs_test::load(set);
    settings();
    stand::detrend();
    const int nring = stand::rings_in_store();
    const std::vector<double> rcs_dx(dd.dx.data(), dd.dx.data() + nring);
    dd.cf = 4;
    dd.idt = w;
    stand::detrend();
    const std::vector<double> spl_dx(dd.dx.data(), dd.dx.data() + nring);
    // Each series has 40 rings, so series 2 begins at offset 80. If its spline indices varied, the
    // case without spread would go untested.
    for (int k = 1; k < 40; ++k) ASSERT_EQ(spl_dx[static_cast<std::size_t>(80 + k)], spl_dx[80]);
    // Series 5 begins at offset 200, and its zero widths for 1900 to 1914 fill the first 15 rings.
    for (int k = 0; k < 15; ++k) {
        ASSERT_EQ(spl_dx[static_cast<std::size_t>(200 + k)], 0.0);
        ASSERT_EQ(rcs_dx[static_cast<std::size_t>(200 + k)], 0.0);
    }

    rcs_test::load(set);
    settings();
    std::ostringstream out;
    stand::eps_prep1(w, out);
    const int fy1 = dd.cfy(1);
    int rows = 0;
    for (int r = dd.cfy(2); r <= dd.cly(2); ++r) {
        const int p = fy1 + r - h - 1900;  // 0-based ring of the window's first year in each series
        if (p + w > 40) {
            // The window runs past the series' last year: no pair.
            EXPECT_EQ(dd.num(r, 8), 0) << r;
            continue;
        }
        double ss = 0, rs = 0;
        int n = 0;
        for (int a = 0; a < 9; ++a) {
            for (int b = a + 1; b < 9; ++b) {
                double c = 0;
                ASSERT_TRUE(correlation(spl_dx, 40 * a + p, 40 * b + p, c));
                ss += c;
                ASSERT_TRUE(correlation(rcs_dx, 40 * a + p, 40 * b + p, c));
                rs += c;
                ++n;
            }
        }
        // Nine series make 9 * 8 / 2 = 36 pairs, those without spread included.
        EXPECT_EQ(dd.num(r, 8), 36) << r;
        EXPECT_EQ(dd.num(r, 11), 36) << r;
        EXPECT_NEAR(dd.crn(r, 8), ss / n, 1e-12) << r;
        EXPECT_NEAR(dd.crn(r, 11), rs / n, 1e-12) << r;
        ++rows;
    }
    EXPECT_GT(rows, 20);
}

TEST_F(EpsReport, NoYearWithFourSeriesGivesNoRunningRows) {
    std::vector<TestSeries> set = fixture();
    // With three series no row can exceed the count of three that the running values require.
    set.resize(3);
    rcs_test::load(set);
    codes();
    std::ostringstream out;
    stand::eps_prep1(w, out);
    EXPECT_EQ(dd.cyr(2), 0);
    const std::vector<std::string> got = lines_of(out.str());
    // The heading takes 14 records, so index 14 is the first one after it and must exist before it
    // is read.
    ASSERT_GE(got.size(), 15u);
    EXPECT_EQ(got[14], " ");  // the table of running values is empty
    for (int r = 1; r <= dd.cyr(1); ++r) EXPECT_EQ(dd.okc(r, 8), 0);
}

TEST_F(EpsReport, NormalDeviatesLeaveTheSpreadsUnscaled) {
    rcs_test::load(fixture());
    codes();
    dd.idb = 2;
    std::ostringstream out;
    stand::eps_prep1(w, out);
    int rows = 0;
    for (int r = 1; r <= dd.cyr(1); ++r) {
        // Each scaled spread must equal its plain one exactly; the two ratios in columns 14 and 15
        // then agree, and so do the EPS values built on them in columns 18 and 19.
        EXPECT_EQ(dd.crn(r, 3), dd.crn(r, 2)) << r;
        EXPECT_EQ(dd.crn(r, 6), dd.crn(r, 5)) << r;
    }
    for (int r = dd.cfy(2); r <= dd.cly(2); ++r) {
        if (dd.okc(r, 2) == 0) continue;
        EXPECT_DOUBLE_EQ(dd.crn(r, 14), dd.crn(r, 15)) << r;
        EXPECT_DOUBLE_EQ(dd.crn(r, 18), dd.crn(r, 19)) << r;
        ++rows;
    }
    EXPECT_GT(rows, 5);
}
