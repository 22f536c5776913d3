// Synthetic data sets: option decoding, the widths against a second construction
// from the generator's draws, the set's file, and the slot trend.
#include "library/synthetic_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/working_folder.h"
#include "support/kiss.h"

namespace {

using readers_test::dd;
using readers_test::Outcome;
namespace fs = std::filesystem;

// Checks the synthetic set generator by building the expected sets a second time from the same
// random draws and comparing them ring by ring. randgen decodes its options from a set number,
// fills dd and writes a Rand file; build takes the options as flags and reseeds the generator, so
// the two agree only while they draw in the same order. Other tests cover the signal kept in the
// slot, repeated calls and refused numbers. The last one covers crn_slope, which works in place on
// the slot chosen by dd.cf.
class SyntheticTest : public library_test::WorkingFolderTest {};

// The set built step by step from its description.
struct Expected {
    int nc = 0;
    std::vector<int> fy, yr;
    std::vector<std::vector<double>> x;
};

// The order of the draws is part of the expected result: varying lengths first, then the growth
// curves, then noise. Moving any draw shifts all later ones and changes the set.
Expected build(bool noise, bool varying, bool long_span, bool exponential, bool at_start, bool down, bool slope) {
    Expected e;
    rcs::kiss_seed_all(11);
    e.nc = long_span ? 301 : 101;
    const int first = long_span ? 1300 : 1700;
    // Starts are two years apart, so the last tree starts in 1900 in both layouts: 1700 + 200 or
    // 1300 + 600.
    for (int i = 1; i <= e.nc; ++i) e.fy.push_back(first + 2 * (i - 1));
    e.yr.assign(static_cast<std::size_t>(e.nc), 301);
    if (!varying) {
        // The last 101 trees share the start of the first among them, 1700 in both layouts, and
        // with 301 rings they end in 2000.
        for (int i = e.nc - 100; i <= e.nc; ++i) e.fy[static_cast<std::size_t>(i - 1)] = e.fy[static_cast<std::size_t>(e.nc - 101)];
    } else {
        // Lengths are chosen so that the last 101 trees end in 2000: a start of 1700 gives 301
        // rings, a start of 1900 gives 101.
        for (int i = e.nc - 100; i <= e.nc; ++i) e.yr[static_cast<std::size_t>(i - 1)] = 2001 - e.fy[static_cast<std::size_t>(i - 1)];
        // A draw below 1 gives 100 to 300 rings. In the short layout nc - 101 is 0, so the loop
        // makes no draws at all.
        for (int i = 1; i <= e.nc - 101; ++i) e.yr[static_cast<std::size_t>(i - 1)] = 100 + static_cast<int>(201 * rcs::kiss_uniform());
    }
    auto signal = [&](int year) {
        if (at_start) {
            const int r = year - first + 1;
            // Counted from the first year of the set, not of the tree: row 1 gives 0.8 or 1.2 and
            // row 100 gives 0.998 or 1.002, so the ramp meets the level 1.0 that follows.
            if (slope && r <= 100) return down ? 0.8 + 0.002 * (r - 1) : 1.2 - 0.002 * (r - 1);
            if (!slope && r <= 50) return down ? 0.8 : 1.2;
            return 1.0;
        }
        // The ramp begins at 1900 with 1 / 500, giving 1.002, and reaches 101 / 500 in 2000,
        // giving 1.202.
        if (slope && year >= 1900) return down ? 1.0 - (year - 1899) / 500.0 : 1.0 + (year - 1899) / 500.0;
        if (!slope && year >= 1950) return down ? 0.8 : 1.2;
        return 1.0;
    };
    double a = 0, c = 0;
    // The straight-line form draws one pair of values for the whole set, while the exponential
    // form draws a new pair for each tree. Separate statements fix which draw comes first.
    if (!exponential) {
        const double u1 = rcs::kiss_uniform();
        const double u2 = rcs::kiss_uniform();
        a = (u1 - 0.5) / 2.5 + 1.2;
        c = 0.5 + (u2 - 0.5) / 2.5;
    }
    for (int i = 0; i < e.nc; ++i) {
        const int n = e.yr[static_cast<std::size_t>(i)];
        std::vector<double> v;
        if (exponential) {
            const double u1 = rcs::kiss_uniform();
            const double u2 = rcs::kiss_uniform();
            // n / 2 is a whole-number division, so 301 rings give 150; a floating-point half would
            // change the widths.
            const double b = (n / 2) * u1 + n + 1;
            const double aa = (u2 - 0.5) / 2.5 + 1.2;
            for (int j = 1; j <= n; ++j) v.push_back((aa * std::exp(-j / b) + 0.1) * signal(e.fy[static_cast<std::size_t>(i)] + j - 1));
        } else {
            // Falls from a at the first ring towards c and stops one step short of it, since j - 1
            // reaches only n - 1.
            for (int j = 1; j <= n; ++j) v.push_back((a - (j - 1) * (a - c) / n) * signal(e.fy[static_cast<std::size_t>(i)] + j - 1));
        }
        e.x.push_back(v);
    }
    // Noise is drawn after all the trees are built, tree by tree and ring by ring, as a factor
    // from 0.8 to 1.2.
    if (noise)
        for (auto& v : e.x)
            for (double& w : v) w *= (rcs::kiss_uniform() - 0.5) / 2.5 + 1.0;
    return e;
}

struct SetCase {
    int k;
    const char* code;  // wnam(1), characters 1 to 14
    const char* file;
    bool noise, varying, long_span, exponential, at_start, down, slope;
};

// The rows fit k - 1 read as bits: 1 slope, 2 down, 4 noise, 8 varying, 16 long span, 32
// exponential, 64 at start. So 69 gives 68 = 64 + 4, noise and at start, and 129 gives 128, which
// repeats the options of set 1.
const SetCase set_cases[] = {
    {1, "NLMSEUstep.raw", "Rand  1.raw", false, false, false, false, false, false, false},
    {33, "NEMSEUstep.raw", "Rand 33.raw", false, false, false, true, false, false, false},
    {128, "YESVSDslop.raw", "Rand128.raw", true, true, true, true, true, true, true},
    {2, "NLMSEUslop.raw", "Rand  2.raw", false, false, false, false, false, false, true},
    {3, "NLMSEDstep.raw", "Rand  3.raw", false, false, false, false, false, true, false},
    {69, "YLMSSUstep.raw", "Rand 69.raw", true, false, false, false, true, false, false},
    {129, "NLMSEUstep.raw", "Rand129.raw", false, false, false, false, false, false, false},
};

TEST_F(SyntheticTest, SetNumberChoosesTheOptionsAndTheWidths) {
    for (const SetCase& c : set_cases) {
        SCOPED_TRACE(c.k);
        detdata::reset_store();
        dd.cf = 3;
        // The tail after the 14 dots must survive, which shows that only the first 14 characters
        // are replaced.
        dd.wnam(1) = "..............XYZUVW";
        Outcome o = run([&] { library::randgen(c.k); });
        ASSERT_FALSE(o.stopped);
        ASSERT_TRUE(o.messages.empty());
        EXPECT_EQ(dd.wnam(1).str(), std::string(c.code) + "XYZUVW");
        const Expected e = build(c.noise, c.varying, c.long_span, c.exponential, c.at_start, c.down, c.slope);
        ASSERT_EQ(dd.nc, e.nc);
        EXPECT_EQ(dd.nam(1).str(), "RAND 1      ");
        EXPECT_EQ(dd.nam(99).str(), "RAND99      ");
        EXPECT_EQ(dd.nam(100).str(), "RAND100     ");
        int p = 1;
        for (int i = 1; i <= e.nc; ++i) {
            const auto s = static_cast<std::size_t>(i - 1);
            ASSERT_EQ(dd.fy(i), e.fy[s]) << i;
            ASSERT_EQ(dd.yr(i), e.yr[s]) << i;
            ASSERT_EQ(dd.ly(i), e.fy[s] + e.yr[s] - 1);
            ASSERT_EQ(dd.ad(i), p);
            EXPECT_EQ(dd.pth(i), e.fy[s] - 1);
            EXPECT_DOUBLE_EQ(dd.pthr(i), 0.1);
            for (int j = 0; j < e.yr[s]; ++j, ++p) {
                ASSERT_NEAR(dd.x(p), e.x[s][static_cast<std::size_t>(j)], 1e-13) << i << " ring " << j + 1;
                ASSERT_EQ(dd.xok(p), 1);
            }
        }
        // The last trees end in 2000; the slot keeps the signal and the depth.
        EXPECT_EQ(dd.ly(e.nc), 2000);
        EXPECT_EQ(dd.cfy(3), c.long_span ? 1300 : 1700);
        EXPECT_EQ(dd.cly(3), 2000);
        // In the last year the depth is 101, because the last 101 trees all reach 2000.
        EXPECT_EQ(dd.num(dd.cyr(3), 3), 101);
        ASSERT_TRUE(fs::exists(c.file));

        // The file holds the set in thousandths.
        std::vector<double> built(dd.x.data(), dd.x.data() + (p - 1));
        // built is copied first because load overwrites dd.x; clearing nc makes sure the count
        // checked next comes from the file.
        dd.nc = 0;
        ASSERT_FALSE(load(c.file).stopped);
        ASSERT_EQ(dd.nc, e.nc);
        for (int q = 1; q < p; ++q) {
            // Widths are rounded to the nearest thousandth, and one that rounds to 0.999 is
            // expected back as 0.998.
            const double want = std::floor(1000.0 * built[static_cast<std::size_t>(q - 1)] + 0.5) / 1000.0;
            ASSERT_NEAR(dd.x(q), want == 0.999 ? 0.998 : want, 1e-12) << q;
        }
    }
}

TEST_F(SyntheticTest, SignalOfTheSlot) {
    struct Row {
        int k;
        int year;
        double value;
    };
    // Years are taken on both sides of each change, so a ramp or step that is off by one year
    // fails.
    const Row rows[] = {
        {1, 1949, 1.0},   {1, 1950, 1.2},    {1, 2000, 1.2},    {2, 1899, 1.0},   {2, 1900, 1.002},
        {2, 2000, 1.202}, {4, 1900, 0.998},  {4, 2000, 0.798},  {65, 1700, 1.2},  {65, 1749, 1.2},
        {65, 1750, 1.0},  {66, 1700, 1.2},   {66, 1799, 1.002}, {66, 1800, 1.0},  {67, 1749, 0.8},
        {68, 1700, 0.8},  {68, 1799, 0.998}, {84, 1300, 0.8},   {84, 1399, 0.998}, {84, 1400, 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.k) + " " + std::to_string(r.year));
        dd.cf = 1;
        run([&] { library::randgen(r.k); });
        // Slot rows count from the slot's own first year, so 1399 is row 100 in set 84, which
        // starts in 1300.
        EXPECT_NEAR(dd.crn(r.year - dd.cfy(1) + 1, 1), r.value, 1e-12);
    }
}

TEST_F(SyntheticTest, SameSetOnEveryCall) {
    run([] { library::randgen(100); });
    std::vector<double> first(dd.x.data(), dd.x.data() + dd.ad(dd.nc + 1) - 1);
    // A different set in between moves the generator on, so the exact match below holds only if
    // each call starts from the same seed.
    run([] { library::randgen(5); });
    run([] { library::randgen(100); });
    EXPECT_EQ(std::vector<double>(dd.x.data(), dd.x.data() + dd.ad(dd.nc + 1) - 1), first);
    EXPECT_TRUE(fs::exists("Rand  5.raw"));
}

TEST_F(SyntheticTest, SetNumbersOutsideTheFileNameAreRefused) {
    for (int k : {0, -3, 1000}) {
        SCOPED_TRACE(k);
        detdata::reset_store();
        // A marker value: a refused number must leave the store as it was, and the empty folder at
        // the end shows that no file was written.
        dd.nc = 7;
        Outcome o = run([&] { library::randgen(k); });
        EXPECT_FALSE(o.stopped);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0].rfind("Invalid synthetic set number", 0), 0u);
        EXPECT_EQ(dd.nc, 7);
    }
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A slot of three rows with counts 1, 2, 1.
void three_rows(double a, double b, double c) {
    // cf selects the slot that crn_slope will change, so it must be set before the call.
    dd.cf = 4;
    dd.cfy(4) = 1900;
    dd.cyr(4) = 3;
    dd.cly(4) = 1902;
    const double v[3] = {a, b, c};
    const int n[3] = {1, 2, 1};
    for (int j = 1; j <= 3; ++j) {
        dd.crn(j, 4) = v[j - 1];
        dd.num(j, 4) = n[j - 1];
    }
}

TEST_F(SyntheticTest, SlotTrendAndRescaling) {
    struct Case {
        const char* what;
        int y1, y2;
        double s;
        double in[3];
        double out[3];
    };
    // Window 1900-1901: m = (1 + 4) / 4 = 1.25; factors 0.975, 1.075, 1.175; mean 1.075.
    const Case cases[] = {
        {"s = 0 only rescales", 1900, 1902, 0.0, {2, 4, 6}, {0.5, 1.0, 1.5}},
        {"whole span", 1850, 2000, 0.1, {1, 1, 1}, {0.9, 1.0, 1.1}},
        {"window weighted by the slot's count", 1900, 1901, 0.1, {1, 1, 1}, {0.975 / 1.075, 1.075 / 1.075, 1.175 / 1.075}},
        {"empty window", 1950, 1960, 0.1, {1, 1, 1}, {1.1 / 1.2, 1.0, 1.3 / 1.2}},
    };
    // With the whole span the weighted centre is (1 + 4 + 3) / 4 = 2, giving factors 0.9, 1.0 and
    // 1.1. An empty window leaves the centre at 0, so the factors are 1.1, 1.2 and 1.3, divided by
    // their weighted mean 1.2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refilled for each case because crn_slope overwrites the slot.
        three_rows(c.in[0], c.in[1], c.in[2]);
        library::crn_slope(c.y1, c.y2, c.s);
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(dd.crn(j, 4), c.out[j - 1], 1e-12) << j;
    }
    // No counts: nothing to weight by, the slot stays.
    three_rows(2, 3, 4);
    // All counts at zero would make the weighted mean a division by zero, so the values must come
    // back unchanged.
    for (int j = 1; j <= 3; ++j) dd.num(j, 4) = 0;
    library::crn_slope(1900, 1902, 0.1);
    EXPECT_EQ(dd.crn(1, 4), 2.0);
    EXPECT_EQ(dd.crn(3, 4), 4.0);
}

}  // namespace
