// Figure 2RC2 (entry 62): the column file on generated and on hand-written data sets
// (statistics recomputed plainly from the indices), years with one and with no
// present index, and the seven panels on the headless device.
#include "figures/r2fig2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "engine/normal_deviates.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/file_status.h"
#include "support/records.h"
#include "tests/figures/spread_fixture.h"
#include "tests/figures/tucson_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;
using spreadtest::find_text;
using spreadtest::lines_of;
using spreadtest::Plain;
using spreadtest::plain_stats;

namespace {

// Checks the computation of the figure and its drawing separately. The computation tests write a
// data set, generated or by hand, run figures::r2fig2 and then derive the same statistics in a
// plain way from the indices and deviates it leaves in dd, so the helpers that read dd work only
// after that run. The results are compared with the column file read back and in places with the
// store itself. The drawing tests look at the recorded primitives, once after a run with no usable
// year and once from slots filled by hand. These header lines are also the entire expected file
// when no year qualifies.
const std::vector<std::string> headers = {
    "Column  1 = Year",
    "Column  2 = Sample counts",
    "Column  3 = One-curve RCS Chronology",
    "Column  4 = S.Dev Sorted by Calendar Year",
    "Column  5 = S.Dev Sorted on Index",
    "Column  6 = S.Dev Scaled by Index",
    "Column  7 = One-curve, Normal RCS Chronology",
    "Column  8 = S.Dev Sorted by Calendar Year",
    "Column  9 = S.Dev Sorted on Index",
};

// One row of "R2fig2.col".
struct Row {
    int year = 0, count = 0;
    // Columns 3 to 9 of the file, so v[0] is the chronology and v[6] the last sorted deviation.
    double v[7] = {};
};

// A series written by hand: its first year and widths in hundredths of a millimetre.
struct Hand {
    int first;
    std::vector<int> widths;
};

// Writes hand series as a Tucson decadal file.
void write_tucson(const fs::path& file, const std::vector<Hand>& set) {
    std::ofstream out(file, std::ios::binary);
    int s = 0;
    for (const Hand& h : set) {
        // Three letters and five digits fill the eight name columns of a record exactly.
        char name[16];
        std::snprintf(name, sizeof name, "HND%05d", ++s);
        std::string line;
        char rec[32];
        // Begins a new line with the name and its first year. It overwrites the current line, so
        // that one must be written out first.
        auto start = [&](int y) {
            std::snprintf(rec, sizeof rec, "%-8s%4d", name, y);
            line = rec;
        };
        start(h.first);
        const int last = h.first + static_cast<int>(h.widths.size()) - 1;
        for (int y = h.first; y <= last; ++y) {
            // A year divisible by 10 opens a new line. The first year is left out because its line
            // is already open; otherwise a series starting in 1890 would begin with a line that
            // has no widths.
            if (y != h.first && y % 10 == 0) {
                out << line << '\n';
                start(y);
            }
            std::snprintf(rec, sizeof rec, "%6d", h.widths[static_cast<std::size_t>(y - h.first)]);
            line += rec;
        }
        // A series ending in a year such as 1899 has filled its decade line, so the end mark goes
        // on a line of its own that starts with 1900. One ending in 1905 would carry the mark on
        // the same line, after the last width.
        if ((last + 1) % 10 == 0) {
            out << line << '\n';
            start(last + 1);
        }
        // The value 999 ends a series in this format, so no width written by hand may equal it;
        // those in the tests stay below 500.
        line += "   999";
        out << line << '\n';
    }
}

class R2fig2Test : public spreadtest::StudyTest {
protected:
    // The column file: its nine headers checked, its rows read back.
    static std::vector<Row> read_column_file() {
        const auto lines = lines_of(figtest::read_whole("R2fig2.col"));
        EXPECT_GE(lines.size(), headers.size());
        std::vector<Row> rows;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i < headers.size()) {
                // Failures are recorded without leaving the function, because the ASSERT macros
                // cannot be used in one that returns a value.
                EXPECT_EQ(lines[i], headers[i]);
                continue;
            }
            const std::string& l = lines[i];
            // Two fields of 5 and seven of 8 characters make 66.
            EXPECT_EQ(l.size(), 66u) << l;
            Row r;
            EXPECT_EQ(rcs::read_record(l, "(2I5,7F8.3)", r.year, r.count, r.v[0], r.v[1], r.v[2], r.v[3], r.v[4],
                                       r.v[5], r.v[6]),
                      rcs::ios_ok)
                << l;
            rows.push_back(r);
        }
        return rows;
    }

    // The present values of v per calendar year, listed plainly.
    static std::map<int, std::vector<double>> by_year(const double* v) {
        // A year without a present value gets no entry at all, so callers must test for the key
        // before using at(). The store's positions start at 1 and the array v at 0, hence the - 1
        // on v alone.
        std::map<int, std::vector<double>> out;
        for (int t = 1; t <= dd.nc; ++t)
            for (int j = 0; j < dd.yr(t); ++j)
                if (dd.xok(dd.ad(t) + j) == 1) out[dd.fy(t) + j].push_back(v[dd.ad(t) + j - 1]);
        return out;
    }
};

// The standard deviations in ascending order of their year's mean.
std::vector<double> sorted_on_mean(const std::vector<Plain>& p) {
    std::vector<std::size_t> o(p.size());
    std::iota(o.begin(), o.end(), 0u);
    // Sorts positions instead of values, so each deviation follows its own year's mean: means 1.2,
    // 0.8, 1.0 give the deviations of years 2, 3, 1. Years with equal means stay in calendar
    // order.
    std::stable_sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) { return p[a].mean < p[b].mean; });
    std::vector<double> out;
    for (std::size_t i : o) out.push_back(p[i].sd);
    return out;
}

// The deviates each ring receives, ranked plainly: ring positions ordered by index,
// deviates sorted, the k-th position receiving the k-th deviate. Positions whose
// index ties with another's are marked, since ties may go either way.
std::vector<double> plain_replacement(int n, std::vector<bool>& tied) {
    // The buffer is five longer than n and is cut back after the call, so exactly the first n
    // deviates are ranked.
    std::vector<double> dev(static_cast<std::size_t>(n) + 5);
    // The results are later compared for exact equality, so this relies on the generator giving
    // the same deviates for the same n as in the figure's run.
    stand::randnorm(n, dev.data());
    dev.resize(static_cast<std::size_t>(n));
    std::sort(dev.begin(), dev.end());
    std::vector<int> pos(static_cast<std::size_t>(n));
    std::iota(pos.begin(), pos.end(), 0);
    const double* dx = dd.dx.data();
    std::stable_sort(pos.begin(), pos.end(), [&](int a, int b) { return dx[a] < dx[b]; });
    std::vector<double> out(static_cast<std::size_t>(n));
    tied.assign(static_cast<std::size_t>(n), false);
    for (std::size_t k = 0; k < pos.size(); ++k) {
        // The ring with the k-th smallest index gets the k-th smallest deviate. Indices 1.3, 0.7,
        // 1.0 with deviates -0.9, 0.1, 1.1 become 1.1, -0.9, 0.1.
        out[static_cast<std::size_t>(pos[k])] = dev[k];
        // Equal indices are neighbours after the sort, so looking one place each way marks every
        // member of a tie, however long. The bounds are tested first, for the two ends.
        const bool tie = (k > 0 && dx[pos[k - 1]] == dx[pos[k]]) || (k + 1 < pos.size() && dx[pos[k + 1]] == dx[pos[k]]);
        tied[static_cast<std::size_t>(pos[k])] = tie;
    }
    return out;
}

TEST_F(R2fig2Test, ColumnFileHoldsTheStatisticsOfEveryYearFromTheFirstDeepOne) {
    write_data(30, 60, 160, 7);
    figures::r2fig2();
    EXPECT_EQ(dd.cnam(1).trim(), "../../raw/rcs/yml-all.raw");
    const std::vector<Row> rows = read_column_file();
    ASSERT_EQ(static_cast<int>(rows.size()), dd.cyr(1));
    ASSERT_GT(rows.size(), 50u);

    // The last series' start plus its length, less one, is the last ring position in use: a start
    // of 101 and 50 rings give 150.
    const int n = dd.ad(dd.nc) + dd.yr(dd.nc) - 1;
    std::vector<bool> tied;
    const std::vector<double> repl = plain_replacement(n, tied);
    // Untied indices receive exactly the plain ranking's deviate; tied ones (equal
    // indices, such as missing rings') share the same deviates among them.
    std::vector<double> tied_plain, tied_shown;
    for (int p = 0; p < n; ++p) {
        if (tied[static_cast<std::size_t>(p)]) {
            tied_plain.push_back(repl[static_cast<std::size_t>(p)]);
            tied_shown.push_back(dd.tx(p + 1));
        } else {
            ASSERT_EQ(dd.tx(p + 1), repl[static_cast<std::size_t>(p)]) << p + 1;
        }
    }
    // Which ring of a tie gets which deviate is open, so the tied values are compared as sorted
    // lists, where just the set of values counts.
    std::sort(tied_plain.begin(), tied_plain.end());
    std::sort(tied_shown.begin(), tied_shown.end());
    EXPECT_EQ(tied_plain, tied_shown);
    for (int p = 0; p < n; ++p) ASSERT_NEAR(dd.ax(p + 1), 0.0, 8.0);  // the deviates as drawn

    const auto idx = by_year(dd.dx.data());
    const auto dev = by_year(dd.tx.data());
    // The first row is the first year with more than three present indices.
    int first = idx.begin()->first;
    while (idx.count(first) == 0 || idx.at(first).size() <= 3) ++first;
    EXPECT_EQ(rows.front().year, first);
    EXPECT_EQ(dd.cfy(1), first);

    std::vector<Plain> pi, pd;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        // Rows advance one calendar year at a time, and a year without any index still takes its
        // row.
        const int year = first + static_cast<int>(k);
        ASSERT_EQ(r.year, year);
        // Stands in for a year with no entry. The references below may bind to it, so it has to
        // live as long as they do.
        const std::vector<double> none;
        const auto& vi = idx.count(year) ? idx.at(year) : none;
        const auto& vd = dev.count(year) ? dev.at(year) : none;
        ASSERT_EQ(r.count, static_cast<int>(vi.size())) << year;
        // The second argument is the mean to use when the year is empty: 1.0 for indices, 0.0 for
        // deviates.
        pi.push_back(plain_stats(vi, 1.0));
        pd.push_back(plain_stats(vd, 0.0));
        // Printed to three decimals: within half a unit of the last place.
        const double tol = 0.0005 + 1e-9;
        EXPECT_NEAR(r.v[0], pi.back().mean, tol) << year;
        EXPECT_NEAR(r.v[1], pi.back().sd, tol) << year;
        // The scaled deviation is the spread divided by the mean: 0.3 at a mean of 1.2 gives 0.25.
        EXPECT_NEAR(r.v[3], pi.back().sd / pi.back().mean, tol) << year;
        EXPECT_NEAR(r.v[4], pd.back().mean, tol) << year;
        // Years of three or fewer indices show no spread for the deviates, while the spread of the
        // indices in v[1] is still expected as calculated.
        EXPECT_NEAR(r.v[5], vi.size() <= 3 ? 0.0 : pd.back().sd, tol) << year;
        // The store is compared far more closely than the file, whose three decimals would hide
        // small differences.
        EXPECT_NEAR(dd.crn(static_cast<int>(k) + 1, 3), pi.back().sd, 1e-12) << year;
    }
    // Sorted on the year's mean; years of three or fewer indices have no spread
    // among the deviates before the sort.
    for (std::size_t k = 0; k < pd.size(); ++k)
        if (rows[k].count <= 3) pd[k].sd = 0.0;
    const auto si = sorted_on_mean(pi);
    const auto sd = sorted_on_mean(pd);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // In the sorted columns row k holds the deviation of the year with the k-th lowest mean,
        // not that of the year printed at its start.
        EXPECT_NEAR(rows[k].v[2], si[k], 0.0005 + 1e-9) << k;
        EXPECT_NEAR(rows[k].v[6], sd[k], 0.0005 + 1e-9) << k;
    }
}

TEST_F(R2fig2Test, YearsWithOneAndWithNoIndexHaveNoSpreadAndNoNaN) {
    // Five series over 1800-1879, nothing in 1880-1889, one series alone in 1890-1899.
    std::vector<Hand> set;
    for (int s = 0; s < 5; ++s) {
        Hand h{1800, {}};
        // A falling trend, which integer division takes from 90 down to 1, plus a pattern
        // repeating every seven years and an offset per series. Series 0 starts at 60 + 0 + 90 + 0
        // = 150. For the last series the factor is 7, so its pattern term is zero throughout.
        for (int y = 0; y < 80; ++y) h.widths.push_back(60 + 40 * ((y * (s + 3)) % 7) + 90 * (80 - y) / 80 + 10 * s);
        set.push_back(h);
    }
    Hand late{1890, {}};
    for (int y = 0; y < 10; ++y) late.widths.push_back(150 - 7 * y + (y % 3) * 20);
    set.push_back(late);
    write_tucson(data_file(), set);

    figures::r2fig2();
    const std::string text = figtest::read_whole("R2fig2.col");
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Inf"), std::string::npos);
    // A number too wide for its field would be printed as asterisks in Fortran style formatting.
    EXPECT_EQ(text.find('*'), std::string::npos);
    const std::vector<Row> rows = read_column_file();
    // 80 years with five series, 10 empty ones and 10 with a single series.
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front().year, 1800);
    EXPECT_EQ(rows.back().year, 1899);
    const auto idx = by_year(dd.dx.data());
    for (const Row& r : rows) {
        if (r.year < 1880) {
            EXPECT_EQ(r.count, 5);
            continue;
        }
        if (r.year < 1890) {
            // No index: the neutral mean of an index (1.0) and of a deviate (0).
            EXPECT_EQ(r.count, 0) << r.year;
            EXPECT_DOUBLE_EQ(r.v[0], 1.0);
            EXPECT_DOUBLE_EQ(r.v[1], 0.0);
            EXPECT_DOUBLE_EQ(r.v[3], 0.0);
            EXPECT_DOUBLE_EQ(r.v[4], 0.0);
            EXPECT_DOUBLE_EQ(r.v[5], 0.0);
        } else {
            // One index: it is the mean, and there is no spread.
            EXPECT_EQ(r.count, 1) << r.year;
            EXPECT_NEAR(r.v[0], idx.at(r.year)[0], 0.0005 + 1e-9);
            EXPECT_DOUBLE_EQ(r.v[1], 0.0);
            EXPECT_DOUBLE_EQ(r.v[3], 0.0);
            EXPECT_DOUBLE_EQ(r.v[5], 0.0);
            // The mean is that year's single deviate, so it may be any plausible draw; the bound
            // just excludes wild values.
            EXPECT_LT(std::fabs(r.v[4]), 6.0);
        }
    }
    for (int k = 1; k <= dd.cyr(1); ++k)
        for (int s : {2, 3, 4, 5, 9, 10, 11}) ASSERT_TRUE(std::isfinite(dd.crn(k, s))) << s << " " << k;
}

TEST_F(R2fig2Test, LeadingYearsOfThreeOrFewerSeriesAreTrimmed) {
    // Series enter one by one in 1700, 1710, 1720, 1730: 1730 is the first year with
    // more than three.
    std::vector<Hand> set;
    for (int s = 0; s < 5; ++s) {
        // The fourth and fifth series both start in 1730, so the number of series jumps from three
        // to five there and no year has exactly four.
        Hand h{1700 + 10 * std::min(s, 3), {}};
        for (int y = h.first; y < 1800; ++y) h.widths.push_back(80 + 30 * ((y + s) % 5) + (1800 - y) / 2);
        set.push_back(h);
    }
    write_tucson(data_file(), set);
    figures::r2fig2();
    const std::vector<Row> rows = read_column_file();
    // 1730 to 1799 inclusive is 70 years; the 30 years before are trimmed.
    ASSERT_EQ(rows.size(), 70u);
    EXPECT_EQ(rows.front().year, 1730);
    EXPECT_EQ(rows.front().count, 5);
    EXPECT_EQ(dd.cfy(1), 1730);
    EXPECT_EQ(dd.cly(1), 1799);
    EXPECT_EQ(dd.cyr(1), 70);
}

TEST_F(R2fig2Test, NoYearWithMoreThanThreeIndicesWritesTheHeadersAlone) {
    std::vector<Hand> set;
    // Three series give at most three indices a year, one short of what a first row needs.
    for (int s = 0; s < 3; ++s) {
        Hand h{1850, {}};
        for (int y = 0; y < 60; ++y) h.widths.push_back(100 + 25 * ((y + 2 * s) % 4) + (60 - y));
        set.push_back(h);
    }
    write_tucson(data_file(), set);
    figures::r2fig2();
    EXPECT_EQ(lines_of(figtest::read_whole("R2fig2.col")), headers);
    EXPECT_EQ(dd.cyr(1), 0);
    // With every year trimmed, the first year ends up one past the last, 1910 against 1909, which
    // keeps last - first + 1 equal to the row count of 0.
    EXPECT_EQ(dd.cfy(1), 1910);
    EXPECT_EQ(dd.cly(1), 1909);

    // The panels show their axes and nothing else.
    hl::clear_display_list();
    figures::r2fig2d();
    for (const auto& p : hl::display_list())
        EXPECT_FALSE(p.kind == Kind::Polyline && p.colour == 7) << "a bar without a year";
    int titles = 0;
    for (const auto& p : hl::display_list()) titles += p.kind == Kind::Text && p.text.size() > 3 && p.text[1] == ')';
    EXPECT_EQ(titles, 7);
}

// The seven panels from a store set by hand: five years 1901-1905.
class R2fig2DrawTest : public testkit::HeadlessScreenTest {
protected:
    void SetUp() override {
        HeadlessScreenTest::SetUp();
        // The store is shared by the whole program, so values from earlier tests are cleared
        // before the slots are filled.
        detdata::reset_store();
        dd.cfy(1) = 1901;
        dd.cly(1) = 1905;
        dd.cyr(1) = 5;
        for (int k = 1; k <= 5; ++k) {
            dd.num(k, 2) = 10 * k;
            // Each slot has its own slope, so a panel that reads the wrong slot draws other
            // heights and fails. All values lie inside their panel's Y range.
            dd.crn(k, 2) = 0.5 + 0.2 * k;    // panel a
            dd.crn(k, 3) = 0.1 * k;          // b
            dd.crn(k, 4) = 0.2 * k;          // c
            dd.crn(k, 5) = 0.25 * k;         // d
            dd.crn(k, 9) = -1.0 + 0.4 * k;   // e
            dd.crn(k, 10) = 0.15 * k;        // f
            dd.crn(k, 11) = 0.05 * k;        // g
        }
    }
};

TEST_F(R2fig2DrawTest, SevenPanelsTheirCurvesBarsAndLegends) {
    figures::r2fig2d();
    // The expected layout of a panel: its legend, page rows and Y range, the slot it shows,
    // whether it has bars and from which value they rise, and how far the legend lies below the
    // top.
    struct Panel {
        const char* legend;
        int top, bottom;
        double y1, y2;
        int slot;
        bool bars;
        double base;
        int dy;
    };
    const Panel panels[] = {
        {"a) One-curve RCS Chronology", 140, 390, 0.1, 2.49, 2, false, 0.0, 27},
        {"b) S.Dev Sorted by Calendar Year", 400, 640, 0.0, 1.45, 3, true, 0.0, 30},
        {"c) S.Dev Sorted on Index", 660, 900, 0.0, 1.45, 4, true, 0.0, 30},
        {"d) S.Dev Scaled by Index", 920, 1160, 0.0, 1.45, 5, true, 0.0, 30},
        {"e) One-curve, Normal RCS Chronology", 1180, 1430, -1.99, 1.99, 9, false, 0.0, 27},
        {"f) S.Dev Sorted by Calendar Year", 1440, 1680, 0.0, 1.45, 10, true, 0.001, 30},
        {"g) S.Dev Sorted on Index", 1700, 1940, 0.0, 1.45, 11, true, 0.001, 30},
    };
    // 1901 falls on 200, 1903 on 1100 and 1905 on 2000.
    const auto page_x = [](double year) { return 200.0 + (year - 1901.0) / 4.0 * 1800.0; };
    for (const Panel& p : panels) {
        const Primitive* l = find_text(p.legend);
        ASSERT_NE(l, nullptr) << p.legend;
        EXPECT_EQ(l->colour, 15);
        EXPECT_DOUBLE_EQ(l->points[0].x, 250.0) << p.legend;
        EXPECT_DOUBLE_EQ(l->points[0].y, p.top + p.dy) << p.legend;
        // Page rows grow downwards, so y1 lies on the bottom row and y2 on the top. In panel b the
        // value 0.1 gives 640 - 0.1 / 1.45 * 240, about 623.4.
        const auto page_y = [&](double v) { return p.bottom - (v - p.y1) / (p.y2 - p.y1) * (p.bottom - p.top); };
        if (p.bars) {
            std::vector<const Primitive*> bars;
            // A bar is assigned to a panel by its first point, at the base. The page rows of the
            // panels do not overlap, so none is counted twice.
            for (const auto& q : hl::display_list())
                if (q.kind == Kind::Polyline && q.colour == 7 && !q.points.empty() && q.points[0].y >= p.top - 1e-6 &&
                    q.points[0].y <= p.bottom + 1e-6)
                    bars.push_back(&q);
            ASSERT_EQ(bars.size(), 5u) << p.legend;
            for (int k = 1; k <= 5; ++k) {
                // Bars are expected in drawing order, one per year from 1901 on.
                const Primitive& b = *bars[static_cast<std::size_t>(k - 1)];
                ASSERT_EQ(b.points.size(), 2u);
                EXPECT_NEAR(b.points[0].x, page_x(1900 + k), 1e-6);
                EXPECT_NEAR(b.points[1].x, page_x(1900 + k), 1e-6);
                // The base matters at this tolerance: 0.001 in panels f and g lifts the start by
                // about 0.17 page units from the bottom.
                EXPECT_NEAR(b.points[0].y, page_y(p.base), 1e-6) << p.legend;
                EXPECT_NEAR(b.points[1].y, page_y(dd.crn(k, p.slot)), 1e-6) << p.legend;
                EXPECT_EQ(b.width, 1);
            }
        } else {
            // One polyline of colour 15 through the five values.
            int found = 0;
            for (const auto& q : hl::display_list()) {
                // Other lines may share the colour and the number of points, so the comparison of
                // all five points decides, and exactly one line must pass.
                if (q.kind != Kind::Polyline || q.colour != 15 || q.points.size() != 5) continue;
                bool same = true;
                for (int k = 1; k <= 5; ++k) {
                    const auto& pt = q.points[static_cast<std::size_t>(k - 1)];
                    same = same && std::fabs(pt.x - page_x(1900 + k)) < 1e-6 &&
                           std::fabs(pt.y - page_y(dd.crn(k, p.slot))) < 1e-6;
                }
                found += same;
            }
            EXPECT_EQ(found, 1) << p.legend;
        }
    }
    // Count areas behind panels a and e only.
    int areas = 0;
    for (const auto& q : hl::display_list()) areas += q.kind == Kind::Filled;
    EXPECT_EQ(areas, 2);
    for (const char* t : {"Index", "z-scores", "Years", "1905"}) EXPECT_NE(find_text(t), nullptr) << t;
    // Looks at the settings left behind after the last panel, not at anything drawn.
    const auto s = hl::settings();
    EXPECT_FALSE(s.axis_open);
    EXPECT_TRUE(s.x.labels);
    EXPECT_TRUE(s.y.labels);
    EXPECT_EQ(s.y.ticks, 5);
    EXPECT_EQ(s.x.ticks, 10);
}

}  // namespace
