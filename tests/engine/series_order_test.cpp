#include "engine/series_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/parallel.h"
#include "rcs_store_fixture.h"

using detdata::dd;
using rcs_test::load;
using rcs_test::TestSeries;

namespace {

TestSeries series(int fy, std::vector<double> x, int pth_offset = 1, double pthr = 0.0) {
    TestSeries s;
    s.fy = fy;
    s.x = std::move(x);
    s.pth_offset = pth_offset;
    s.pthr = pthr;
    return s;
}

// The sort as described: move the first largest key of 1..m to position m.
void reference_sort(std::vector<double>& key, std::vector<int>& order) {
    const int n = static_cast<int>(key.size());
    order.resize(key.size());
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
    for (int m = n; m >= 2; --m) {
        int big = 0;
        for (int i = 1; i < m; ++i)
            if (key[static_cast<std::size_t>(i)] > key[static_cast<std::size_t>(big)]) big = i;
        const double k = key[static_cast<std::size_t>(big)];
        const int o = order[static_cast<std::size_t>(big)];
        for (int i = big; i < m - 1; ++i) {
            key[static_cast<std::size_t>(i)] = key[static_cast<std::size_t>(i + 1)];
            order[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(i + 1)];
        }
        key[static_cast<std::size_t>(m - 1)] = k;
        order[static_cast<std::size_t>(m - 1)] = o;
    }
}

}  // namespace

TEST(DetCrnfy, SpanDepthAndSlotCopy) {
    load({series(1900, {1, 1, 1}), series(1902, {1, 1, 1, 1}), series(1899, {1, 1})});
    dd.xok(2) = 0;  // series 1, year 1901 missing
    dd.cf = 7;
    stand::det_crnfy();
    EXPECT_EQ(dd.xfy, 1899);
    EXPECT_EQ(dd.xly, 1905);
    EXPECT_EQ(dd.xyr, 7);
    const std::vector<int> depth{1, 2, 0, 2, 1, 1, 1};  // 1899 .. 1905
    for (int r = 1; r <= 7; ++r) {
        EXPECT_EQ(dd.xnum(r, 12), depth[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(dd.num(r, 7), depth[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(dd.cok(r, 12), depth[static_cast<std::size_t>(r - 1)] > 0 ? 1 : 0) << r;
    }
    EXPECT_EQ(dd.cyr(7), 7);
    EXPECT_EQ(dd.cfy(7), 1899);
    EXPECT_EQ(dd.cly(7), 1905);
}

TEST(DetCrnfy, EmptyDataSetKeepsStartValuesAndNoRows) {
    load({});
    dd.cf = 1;
    stand::det_crnfy();
    EXPECT_EQ(dd.xfy, INT_MAX);
    EXPECT_EQ(dd.xly, INT_MIN);
    EXPECT_EQ(dd.xyr, 0);
    EXPECT_EQ(dd.cok(1, 12), 0);
    EXPECT_EQ(dd.cyr(1), 0);
}

TEST(PairSort, MatchesTheDescribedSortIncludingTies) {
    std::uint64_t s = 12345;
    for (int n : {1, 2, 7, 40, 200}) {
        std::vector<double> key(static_cast<std::size_t>(n));
        for (double& k : key) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            k = static_cast<double>((s >> 33) % 9);  // many equal keys
        }
        std::vector<double> ref = key;
        std::vector<int> ref_order;
        reference_sort(ref, ref_order);
        std::vector<int> order(static_cast<std::size_t>(n));
        stand::pair_sort(n, key.data(), order.data());
        EXPECT_EQ(key, ref) << n;
        EXPECT_EQ(order, ref_order) << n;
    }
}

// Keys of both signs and every magnitude, zeros of both signs (equal keys) and
// infinities: the order and the keys' own bits as the described sort leaves them.
TEST(PairSort, SignsZerosAndInfinitiesAsTheDescribedSort) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> cases = {
        {-1.5, 2.0, -0.0, 0.0, -3e-300, 1e300, -inf, inf, 0.0, -0.0},
        {0.0, -0.0, 0.0, -0.0},
        {-2.0, -1.0, -2.0, -0.5, -1e-310, 1e-310, -1e-310},
        {inf, -inf, inf, 5.0, -5.0, 4.9999999999999991, 5.0000000000000009},
        {1.0, 1.0, 1.0},
    };
    for (const std::vector<double>& c : cases) {
        std::vector<double> key = c;
        std::vector<double> ref = c;
        std::vector<int> ref_order;
        reference_sort(ref, ref_order);
        std::vector<int> order(c.size());
        stand::pair_sort(static_cast<int>(c.size()), key.data(), order.data());
        EXPECT_EQ(order, ref_order) << c.size();
        for (std::size_t p = 0; p < c.size(); ++p)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(key[p]), std::bit_cast<std::uint64_t>(ref[p])) << p;
    }
}

TEST(PairSort, EqualKeysComeInReverseInputOrder) {
    std::vector<double> key{3, 1, 3, 2, 1};
    std::vector<int> order(5);
    stand::pair_sort(5, key.data(), order.data());
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 3, 1}));
    EXPECT_EQ(key, (std::vector<double>{1, 1, 2, 3, 3}));
}

TEST(PairSort, NotANumberSortsLastWithoutHarm) {
    std::vector<double> key{2, std::nan(""), 1, std::nan("")};
    std::vector<int> order(4);
    stand::pair_sort(4, key.data(), order.data());
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 1);
    EXPECT_TRUE(std::isnan(key[2]) && std::isnan(key[3]));
}

// Three series: keys by hand for every sort code.
TEST(TreeSort, EveryKey) {
    struct Case {
        int tst, poo;
        std::vector<double> keys;  // by series
        std::vector<int> order;
    };
    // A: 1900-1903 widths 1,2,3,4, pith 1890, pthr 5; B: 1895-1896 widths 4,4, pith
    // 1894, pthr 1; C: 1898-1900 widths 1,1,1, pith 1897, pthr 0.5.
    const std::vector<Case> cases{
        {2, 1, {14, 3, 4}, {2, 3, 1}},     // ly - pth + 1
        {2, 2, {4, 2, 3}, {2, 3, 1}},      // yr
        {3, 1, {15, 9, 3.5}, {3, 2, 1}},   // widths + pthr
        {3, 2, {10, 8, 3}, {3, 2, 1}},     // widths
        {5, 1, {2, 0, 1}, {2, 3, 1}},      // name rank: "b" < "c" < "d"
        {6, 1, {1890, 1894, 1897}, {1, 2, 3}},
        {6, 2, {1900, 1895, 1898}, {2, 3, 1}},
        {7, 1, {1903, 1896, 1900}, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        TestSeries a = series(1900, {1, 2, 3, 4}, 10, 5.0);
        TestSeries b = series(1895, {4, 4}, 1, 1.0);
        TestSeries cc = series(1898, {1, 1, 1}, 1, 0.5);
        a.name = "d";
        b.name = "b";
        cc.name = "c";
        load({a, b, cc});
        dd.tst = c.tst;
        dd.poo = c.poo;
        stand::tree_sort();
        std::vector<double> sorted = c.keys;
        std::sort(sorted.begin(), sorted.end());
        for (int p = 1; p <= 3; ++p) {
            EXPECT_EQ(dd.tre(p), c.order[static_cast<std::size_t>(p - 1)]) << "tst " << c.tst << " poo " << c.poo;
            EXPECT_DOUBLE_EQ(dd.tso(p), sorted[static_cast<std::size_t>(p - 1)]) << "tst " << c.tst;
        }
    }
    // Not sorted: identity order, keys untouched.
    load({series(1900, {1}), series(1900, {1})});
    dd.tst = 1;
    dd.tso(1) = 9;
    dd.tso(2) = 3;
    stand::tree_sort();
    EXPECT_EQ(dd.tre(1), 1);
    EXPECT_EQ(dd.tre(2), 2);
    EXPECT_EQ(dd.tso(1), 9);
    // Another code sorts the keys left in `tso`.
    dd.tst = 9;
    stand::tree_sort();
    EXPECT_EQ(dd.tre(1), 2);
    EXPECT_EQ(dd.tso(1), 3);
}

TEST(TreeSort, GrowthRateByHand) {
    // poo = 2: series A widths 2,2 (ages 1,2), B widths 1,1,1 (ages 1..3).
    // Mean width per age: 1.5, 1.5, 1 -> mean radius 1.5, 3, 4.
    // Key A = 4 / R(2) = 4/3; key B = 3 / R(3) = 0.75.
    load({series(1900, {2, 2}), series(1900, {1, 1, 1})});
    dd.poo = 2;
    std::vector<double> key(2);
    stand::growth_rate(key.data());
    EXPECT_NEAR(key[0], 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(key[1], 0.75, 1e-12);
    // poo = 1: A pith 2 years before (g = 1 ring inside, pthr 3), B default pith (g = 0... ages from 2).
    // A: R(1) += 3, n(1) = 1; rings ages 2,3 widths 2,2. B: g = 1 too with pthr 0.
    // Means: age 1: (3 + 0)/2 = 1.5; age 2: (2+1)/2 = 1.5; age 3: 1.5; age 4: 1.
    // R = 1.5, 3, 4.5, 5.5. Key A = (4 + 3)/R(3) = 7/4.5; key B = 3/R(4) = 3/5.5.
    load({series(1900, {2, 2}, 1, 3.0), series(1900, {1, 1, 1}, 1, 0.0)});
    dd.poo = 1;
    stand::growth_rate(key.data());
    EXPECT_NEAR(key[0], 7.0 / 4.5, 1e-12);
    EXPECT_NEAR(key[1], 3.0 / 5.5, 1e-12);
    // The oldest ring (age 3) missing: R(3) = R(2) + 0 / 1 = 3, so B's key is its
    // size 3 over 3, not a division by zero.
    TestSeries b = series(1900, {1, 1, 1});
    b.ok = {1, 1, 0};
    load({series(1900, {2, 2}), b});
    dd.poo = 2;
    stand::growth_rate(key.data());
    EXPECT_NEAR(key[0], 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(key[1], 1.0, 1e-12);
}

namespace {

// The growth-rate keys worked out as described, one age after another: each age
// row's sum over the series in their order (the shares of the start distance, then
// the present rings), the mean radius up to the oldest age, and each series' size
// over the radius at the age of its last ring.
std::vector<double> growth_keys_as_described() {
    const int n = dd.nc;
    const int ages = detdata::max_ages;
    auto row = [ages](long a) { return static_cast<int>(std::clamp(a, 1L, static_cast<long>(ages))); };
    std::vector<double> sum(static_cast<std::size_t>(ages) + 1, 0.0);
    std::vector<int> count(static_cast<std::size_t>(ages) + 1, 0);
    std::vector<int> last(static_cast<std::size_t>(n) + 1);
    int oldest = 0;
    for (int i = 1; i <= n; ++i) {
        const long g = static_cast<long>(dd.fy(i)) - dd.pth(i);
        if (dd.poo == 1 && g > 0) {
            for (int a = 1; a <= row(g); ++a) {
                sum[static_cast<std::size_t>(a)] += dd.pthr(i) / static_cast<double>(g);
                ++count[static_cast<std::size_t>(a)];
            }
            oldest = std::max(oldest, row(g));
        }
        const long first = dd.poo == 1 ? g + 1 : 1;
        for (int k = 0; k < dd.yr(i); ++k) {
            if (dd.xok(dd.ad(i) + k) == 0) continue;
            sum[static_cast<std::size_t>(row(first + k))] += dd.x(dd.ad(i) + k);
            ++count[static_cast<std::size_t>(row(first + k))];
        }
        last[static_cast<std::size_t>(i)] = row(dd.poo == 1 ? static_cast<long>(dd.ly(i)) - dd.pth(i) + 1 : dd.yr(i));
        oldest = std::max(oldest, last[static_cast<std::size_t>(i)]);
    }
    for (int a = ages; a > oldest; --a)
        if (count[static_cast<std::size_t>(a)] > 0) {
            oldest = a;
            break;
        }
    std::vector<double> radius(static_cast<std::size_t>(ages) + 1, 0.0);
    for (int a = 1; a <= oldest; ++a) {
        const auto k = static_cast<std::size_t>(a);
        const double mean = sum[k] / (count[k] == 0 ? 1 : count[k]);
        radius[k] = a == 1 ? mean : radius[k - 1] + mean;
    }
    std::vector<double> key(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        double size = dd.poo == 1 ? dd.pthr(i) : 0.0;
        for (int k = 0; k < dd.yr(i); ++k) size += dd.x(dd.ad(i) + k);
        key[static_cast<std::size_t>(i - 1)] = size / radius[static_cast<std::size_t>(last[static_cast<std::size_t>(i)])];
    }
    return key;
}

// `count` series of 150 to 250 rings, among them series whose pith lies after their
// first rings (ages below 1, all in row 1), series older than the curves' last row,
// missing rings with undefined widths, and widths of -0.
std::vector<TestSeries> growth_set(int count) {
    std::uint32_t state = 77;
    auto next = [&state](int m) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(m));
    };
    std::vector<TestSeries> set;
    for (int s = 1; s <= count; ++s) {
        const int n = 150 + next(101);
        const int offset = s % 9 == 0 ? -5 - next(20) : s % 13 == 0 ? 4600 + next(80) : next(60);
        TestSeries t = series(1500 + next(300), {}, offset, 0.1 * next(40));
        for (int k = 0; k < n; ++k) {
            const bool missing = s % 5 == 0 && k % 23 >= 20;
            t.x.push_back(missing ? std::nan("") : k % 97 == 3 ? -0.0 : 0.01 * (20 + next(300)));
            t.ok.push_back(missing ? 0 : 1);
        }
        set.push_back(t);
    }
    return set;
}

}  // namespace

// Few series (one range of ages) and enough rings for the ages to be shared out
// among threads, with and without pith data: the keys of the description, to the
// last bit, with one thread and with many.
TEST(TreeSort, GrowthRateAsDescribedWithOneThreadAndWithMany) {
    struct Case {
        int series, poo;
    };
    const Case cases[] = {{12, 1}, {12, 2}, {700, 1}, {700, 2}};
    for (const Case& c : cases) {
        for (int threads : {1, 8}) {
            load(growth_set(c.series));
            dd.poo = c.poo;
            const std::vector<double> expected = growth_keys_as_described();
            stand::set_thread_count(threads);
            std::vector<double> key(static_cast<std::size_t>(c.series));
            stand::growth_rate(key.data());
            stand::set_thread_count(0);
            for (int i = 0; i < c.series; ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(key[static_cast<std::size_t>(i)]),
                          std::bit_cast<std::uint64_t>(expected[static_cast<std::size_t>(i)]))
                    << c.series << " series, poo " << c.poo << ", " << threads << " threads, series " << i + 1;
        }
    }
}

namespace {

// Group sizes by trm after multi_alloc with src 2.
std::vector<int> group_sizes(int nc, int srcno) {
    std::vector<TestSeries> set;
    for (int i = 0; i < nc; ++i) set.push_back(series(1900 + i, std::vector<double>(5, 1.0 + i)));
    load(set);
    rcs_test::figure_defaults();
    dd.src = 2;
    dd.srcno = srcno;
    dd.tst = 7;  // becomes 4 (growth rate): groups follow that order
    stand::multi_alloc();
    std::vector<int> sizes(static_cast<std::size_t>(dd.cur), 0);
    for (int p = 1; p <= nc; ++p) {
        const int i = dd.tre(p);
        EXPECT_EQ(dd.trr(i), dd.trm(i));
        ++sizes[static_cast<std::size_t>(dd.trm(i) - 1)];
        if (p > 1) {
            EXPECT_GE(dd.trm(i), dd.trm(dd.tre(p - 1)));
        }
    }
    return sizes;
}

}  // namespace

TEST(MultiAlloc, GroupTablesOfMultiRcs) {
    EXPECT_EQ(group_sizes(10, 3), (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(group_sizes(12, 4), (std::vector<int>{4, 4, 4, 0}));
    EXPECT_EQ(group_sizes(5, 8), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0}));
    // The empty groups of the last case have no ages and no rows.
    for (int g = 6; g <= 8; ++g) {
        EXPECT_EQ(dd.sfy(g), 4701);
        EXPECT_EQ(dd.sly(g), 0);
        EXPECT_EQ(dd.xaa(g), 0);
    }
    EXPECT_EQ(dd.sfy(12), 2);
    EXPECT_EQ(dd.sly(12), 6);
    // Out-of-range group counts stay inside the group tables.
    EXPECT_EQ(group_sizes(5, 0).size(), 1u);
    EXPECT_EQ(group_sizes(30, 40).size(), 11u);
}

TEST(MultiAlloc, CountsRangesAndDepth) {
    // Group 1: series 1 (1900-1903, pith offset 1) and 2 (1902-1903, ages from 5);
    // group 2: series 3 (1905-1906).
    TestSeries s1 = series(1900, {1, 1, 1, 1});
    TestSeries s2 = series(1902, {1, 1}, 4);
    TestSeries s3 = series(1905, {1, 1});
    load({s1, s2, s3});
    dd.xok(2) = 0;  // series 1, 1901 missing
    rcs_test::figure_defaults();
    dd.src = 3;
    dd.srcno = 2;
    dd.trr(1) = dd.trm(1) = 1;
    dd.trr(2) = dd.trm(2) = 1;
    dd.trr(3) = 0;  // builds no curve
    dd.trm(3) = 2;
    dd.tst = 6;
    stand::multi_alloc();
    EXPECT_EQ(dd.tst, 4);
    EXPECT_EQ(dd.cur, 2);
    EXPECT_EQ(dd.xfa(1), 1);
    EXPECT_EQ(dd.xla(1), 4);
    EXPECT_EQ(dd.xaa(1), 4);
    EXPECT_EQ(dd.xfa(2), 6);
    EXPECT_EQ(dd.xla(2), 7);
    // Ages of group 1: series 1 ages 2..5 (age 3 missing), series 2 ages 5, 6.
    const std::vector<int> m1{0, 1, 0, 1, 2, 1, 0};
    for (int a = 1; a <= 7; ++a) {
        EXPECT_EQ(dd.mcnt(a, 1), m1[static_cast<std::size_t>(a - 1)]) << a;
        EXPECT_EQ(dd.mcnt(a, 12), m1[static_cast<std::size_t>(a - 1)]) << a;
        EXPECT_EQ(dd.mok(a, 1), m1[static_cast<std::size_t>(a - 1)] > 0 ? 1 : 0);
        EXPECT_EQ(dd.mcnt(a, 2), 0);
    }
    EXPECT_EQ(dd.sfy(1), 2);
    EXPECT_EQ(dd.sly(1), 6);
    EXPECT_EQ(dd.sfy(2), 4701);
    EXPECT_EQ(dd.sly(2), 0);
    EXPECT_EQ(dd.sfy(12), 2);
    EXPECT_EQ(dd.sly(12), 6);
    // Rows 1900..1906: group 1 depth 1,0,2,2,0,0,0; group 2 0,0,0,0,0,1,1.
    const std::vector<int> x1{1, 0, 2, 2, 0, 0, 0}, x2{0, 0, 0, 0, 0, 1, 1};
    for (int r = 1; r <= 7; ++r) {
        EXPECT_EQ(dd.xnum(r, 1), x1[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(dd.xnum(r, 2), x2[static_cast<std::size_t>(r - 1)]) << r;
        EXPECT_EQ(dd.ccnt(r), (x1[static_cast<std::size_t>(r - 1)] > 0) + (x2[static_cast<std::size_t>(r - 1)] > 0));
    }
}

// Enough series for the counts to be shared out among threads, in one group, in
// three groups and by radius class: every count table as counted ring by ring here
// from the groups the sort gave, with one thread and with many.
TEST(MultiAlloc, CountsOfManySeriesRingByRingWithOneThreadAndWithMany) {
    struct Case {
        const char* what;
        int src, srcno, trc;
    };
    const Case cases[] = {{"one group", 1, 1, 1}, {"three groups", 2, 3, 1}, {"radius classes", 2, 2, 3}};
    const int ages = detdata::max_ages;
    for (const Case& c : cases) {
        for (int threads : {1, 8}) {
            load(growth_set(300));
            dd.src = c.src;
            dd.srcno = c.srcno;
            dd.trc = c.trc;
            dd.cf = 7;
            stand::set_thread_count(threads);
            stand::multi_alloc();
            stand::set_thread_count(0);
            const std::string what = std::string(c.what) + ", " + std::to_string(threads) + " threads";

            std::vector<int> depth(static_cast<std::size_t>(detdata::max_rows) * 13, 0);
            std::vector<int> age(static_cast<std::size_t>(ages) * 13, 0), cls(age.size(), 0);
            auto at = [](std::vector<int>& t, int rows, int r, int g) -> int& {
                return t[static_cast<std::size_t>(g) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r - 1)];
            };
            int first = INT_MAX;
            for (int i = 1; i <= dd.nc; ++i) first = std::min(first, dd.fy(i));
            EXPECT_EQ(dd.xfy, first) << what;
            for (int i = 1; i <= dd.nc; ++i) {
                double dist = dd.pthr(i);
                for (int k = 0; k < dd.yr(i); ++k) {
                    const int p = dd.ad(i) + k;
                    if (dd.xok(p) != 0) {
                        const int r = dd.fy(i) + k - first + 1;
                        ++at(depth, detdata::max_rows, r, dd.trm(i));
                        ++at(depth, detdata::max_rows, r, 12);
                        const int a = stand::curve_row(static_cast<long>(dd.fy(i)) - dd.pth(i) + 1 + k);
                        ++at(age, ages, a, dd.trr(i));
                        ++at(age, ages, a, 12);
                        ++at(cls, ages, stand::radius_class(dist), dd.trr(i));
                        ++at(cls, ages, stand::radius_class(dist), 12);
                    }
                    dist += dd.x(p);
                }
            }
            for (int g = 1; g <= 12; ++g) {
                for (int r = 1; r <= detdata::max_rows; ++r) {
                    ASSERT_EQ(dd.xnum(r, g), at(depth, detdata::max_rows, r, g)) << what << " group " << g << " row " << r;
                    ASSERT_EQ(dd.cok(r, g), at(depth, detdata::max_rows, r, g) > 0 ? 1 : 0) << what;
                }
                for (int a = 1; a <= ages; ++a) {
                    ASSERT_EQ(dd.mcnt(a, g), at(age, ages, a, g)) << what << " group " << g << " age " << a;
                    if (c.trc == 3) {
                        ASSERT_EQ(dd.dcnt(a, g), at(cls, ages, a, g)) << what << " group " << g << " class " << a;
                    }
                }
            }
            ASSERT_EQ(dd.cyr(7), dd.xyr) << what;
            for (int r = 1; r <= dd.xyr; ++r) ASSERT_EQ(dd.num(r, 7), dd.xnum(r, 12)) << what << " row " << r;
        }
    }
}

TEST(MultiAlloc, RadiusClassesAndUnusablePithData) {
    // poo = 2: first ring at age 1 and class 1 (start distance 1.0).
    load({series(1900, {0.6, 1.0, 1.2})});
    rcs_test::figure_defaults();
    dd.poo = 2;
    dd.trc = 2;
    stand::multi_alloc();
    // Distances before each ring: 1.0, 1.6, 2.6 -> classes 1, 2, 3.
    EXPECT_EQ(dd.mcnt(1, 1), 1);
    EXPECT_EQ(dd.dcnt(1, 1), 1);
    EXPECT_EQ(dd.dcnt(2, 1), 1);
    EXPECT_EQ(dd.dcnt(3, 1), 1);
    EXPECT_EQ(dd.dfy(1), 1);
    EXPECT_EQ(dd.dly(1), 3);
    // poo = 1 with a pith distance of 0.2 mm (class 0) and a pith year after the
    // first ring (age -1): both counted in row 1 of the curve tables.
    load({series(1900, {0.2, 0.2, 0.5}, -2, 0.2)});
    rcs_test::figure_defaults();
    dd.trc = 3;
    stand::multi_alloc();
    // Ages -1, 0, 1 -> rows 1, 1, 1; distances 0.2, 0.4, 0.6 -> classes 0, 0, 1.
    EXPECT_EQ(dd.mcnt(1, 1), 3);
    EXPECT_EQ(dd.dcnt(1, 1), 3);
    EXPECT_EQ(dd.sfy(1), 1);
    EXPECT_EQ(dd.dly(1), 1);
}

TEST(DetCrnfy, SpanOverTheTableIsCutAtItsLastRow) {
    // Years 1 .. 10005: 10005 rows, the tables hold 10000. Rows past the last are
    // neither counted nor copied; a group lying wholly past them has no rows.
    TestSeries late = series(10003, {1, 1, 1});
    load({series(1, {1, 1}), series(5, {1}), late});  // groups: the first two, the last
    dd.cf = 3;
    dd.src = 2;
    dd.srcno = 2;
    dd.tst = 2;  // tree ages 3, 2, 4
    stand::multi_alloc();
    EXPECT_EQ(dd.xfy, 1);
    EXPECT_EQ(dd.xly, 10005);
    EXPECT_EQ(dd.xyr, 10000);
    EXPECT_EQ(dd.cyr(3), 10000);
    EXPECT_EQ(dd.xnum(1, 12), 1);
    EXPECT_EQ(dd.xnum(10000, 12), 0);  // year 10000 has no ring; 10003 would be row 10003
    EXPECT_EQ(dd.num(2, 3), 1);
    EXPECT_EQ(dd.num(10000, 3), 0);
    EXPECT_EQ(dd.xaa(1), 5);
    EXPECT_EQ(dd.xaa(2), 0);
    EXPECT_EQ(dd.xla(2), 10000);
}
