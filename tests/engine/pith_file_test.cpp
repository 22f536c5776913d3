// The pith file beside a data set and the estimation of missing rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/parallel.h"
#include "engine/reader_test_support.h"

namespace readers_test {
namespace {

class PithTest : public ReaderTest {
protected:
    // A Tucson data set of three series from 1905 (10 rings), 1907 (3) and -25 (4, wholly
    // before year 0, so its name keeps "-" in column 8).
    std::string data_set(const std::string& name) {
        std::vector<int> ten = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190};
        return write(name, tseries("TREE1", 1905, ten, 999) + tseries("TREE2", 1907, {50, 60, 70}, 999) +
                               tline("XYZ    -", 25, {1, 2, 3, 4, 999}));
    }
    static std::string padded(const std::string& s) { return s + std::string(100 - s.size(), ' '); }
};

// A pith record laid out as "(A10,I6,F8.0)".
std::string rec(const std::string& name, int year, const std::string& dist) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-10.10s%6d%8.8s\n", name.c_str(), year, dist.c_str());
    return buf;
}

TEST_F(PithTest, FileNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dir/set.raw", "dir/set.pth"}, {"../../raw/rcs/yml-all.raw", "../../raw/rcs/yml-all.pth"},
        {"a.b.c", "a.b.pth"},           {"ab.raw", "ab.pth"},
        {"noext", "nopth"},             {"ab", "abpth"},
        {"set.raw   ", "set.pth"},      {"x.", "x.pth"},
    };
    for (const auto& [file, pith] : cases) EXPECT_EQ(stand::pith_file_name(file, "pth"), pith) << file;
    EXPECT_EQ(stand::pith_file_name("dir/set.rwl", "PTH"), "dir/set.PTH");
}

TEST_F(PithTest, DefaultsWithoutAPithFile) {
    Outcome o = load(data_set("set.raw"));
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.nc, 3);
    const int fy[] = {1905, 1907, -25};
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(dd.pth(j), fy[j - 1] - 1);
        EXPECT_DOUBLE_EQ(dd.pthr(j), 0.1);  // not multiplied by 10
    }
}

TEST_F(PithTest, RecordsScaledAndFloored) {
    std::string f = data_set("set.raw");
    write("set.pth", rec("TREE1", 1890, "2.5") + rec("TREE2", 1906, "0.05") + rec("XYZ", -40, "25"));
    Outcome o = load(f);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.pth(1), 1890);
    EXPECT_DOUBLE_EQ(dd.pthr(1), 25.0);
    EXPECT_EQ(dd.pth(2), 1906);
    EXPECT_DOUBLE_EQ(dd.pthr(2), 1.0);  // 0.05 floored to 0.1, then x 10
    EXPECT_EQ(dd.pth(3), -40);          // "XYZ" names the series "XYZ    -"
    EXPECT_DOUBLE_EQ(dd.pthr(3), 250.0);
}

TEST_F(PithTest, UpperCaseExtensionWhenNoLowerCase) {
    std::string f = data_set("set.raw");
    write("set.PTH", rec("TREE1", 1900, "1.5") + rec("TREE2", 1900, "1") + rec("XYZ", -30, "-3"));
    load(f);
    EXPECT_EQ(dd.pth(1), 1900);
    EXPECT_DOUBLE_EQ(dd.pthr(1), 15.0);
    EXPECT_DOUBLE_EQ(dd.pthr(2), 10.0);
    EXPECT_DOUBLE_EQ(dd.pthr(3), 1.0);  // a negative distance is floored too
    // With both present, the lower-case file is read.
    write("set.pth", rec("TREE1", 1880, "1.5") + rec("TREE2", 1900, "1") + rec("XYZ", -30, "1"));
    dd.nc = 0;
    load(f);
    EXPECT_EQ(dd.pth(1), 1880);
}

// A pith-file name longer than 100 characters is used whole.
TEST_F(PithTest, LongPathsKeepTheirWholeName) {
    const std::string sub(110, 'd');
    std::filesystem::create_directories(dir_ / sub);
    std::string f = data_set(sub + "/set.raw");
    write(sub + "/set.pth", rec("TREE1", 1890, "2.5") + rec("TREE2", 1906, "1") + rec("XYZ", -40, "1"));
    ASSERT_GT(path(sub + "/set.pth").size(), 100u);
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.pth(1), 1890);
    EXPECT_DOUBLE_EQ(dd.pthr(1), 25.0);
}

TEST_F(PithTest, RecordsThatDoNotFit) {
    std::string f = data_set("set.raw");
    const std::string p = path("set.pth");
    struct Case {
        const char* what;
        std::string first;  // the record for TREE1 (fy 1905, ly 1914)
        std::string message;
        int pth;
        double pthr;
    };
    const std::string nam1 = "TREE1       ";
    const std::vector<Case> cases = {
        {"another series", rec("OTHER", 1890, "2"), std::string("7Pith ") + "OTHER     " + "  " + " tree " + nam1 + padded(p) + hit, 1904,
         1.0},
        {"pith in the first year", rec("TREE1", 1905, "2"), "8Pith after first ring " + nam1 + padded(p) + hit, 1904, 1.0},
        {"pith year at the last age", rec("TREE1", 1914 - 4699, "2"), "", 1914 - 4699, 20.0},
        {"pith year beyond the last age", rec("TREE1", 1914 - 4700, "2"),
         "9Pith too far before first ring " + nam1 + padded(p) + hit, 1904, 1.0},
        {"distance at the last class", rec("TREE1", 1890, "470.04"), "", 1890, 4700.4},
        {"distance beyond the last class", rec("TREE1", 1890, "470.05"), "9Pith distance too large " + nam1 + padded(p) + hit,
         1904, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dd.nc = 0;
        write("set.pth", c.first + rec("TREE2", 1900, "1") + rec("XYZ", -30, "1"));
        Outcome o = load(f);
        EXPECT_FALSE(o.stopped);
        if (c.message.empty()) {
            EXPECT_TRUE(o.messages.empty());
        } else {
            ASSERT_EQ(o.messages.size(), 1u);
            EXPECT_EQ(o.messages[0], c.message);
        }
        EXPECT_EQ(dd.pth(1), c.pth);
        EXPECT_NEAR(dd.pthr(1), c.pthr, 1e-9);
        EXPECT_DOUBLE_EQ(dd.pthr(2), 10.0);  // the reading goes on
        expect_consistent();
    }
}

TEST_F(PithTest, TooFewOrUnreadableRecordsStop) {
    std::string f = data_set("set.raw");
    const std::string p = path("set.pth");
    write("set.pth", rec("TREE1", 1890, "2.5"));
    Outcome o = load(f);
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Read1TREE2       " + p + " fail err =    -1");
    EXPECT_EQ(dd.nc, 0);

    write("set.pth", rec("TREE1", 1890, "2.5") + "TREE2       19x0     1.0\n");
    o = load(f);
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Read1TREE2       " + p + " fail err =  5010");
}

// ---- Missing rings --------------------------------------------------------------

class MissingRingsTest : public ReaderTest {
protected:
    // Sets series i: first year, pith year, widths (a negative width is a missing ring).
    static void put(int i, int fy, int pth, const std::vector<double>& w) {
        dd.nc = i;
        if (i == 1) dd.ad(1) = 1;
        dd.fy(i) = fy;
        dd.pth(i) = pth;
        dd.yr(i) = static_cast<int>(w.size());
        dd.ly(i) = fy + dd.yr(i) - 1;
        dd.ad(i + 1) = dd.ad(i) + dd.yr(i);
        for (int k = 0; k < dd.yr(i); ++k) {
            dd.x(dd.ad(i) + k) = w[static_cast<std::size_t>(k)];
            dd.xok(dd.ad(i) + k) = w[static_cast<std::size_t>(k)] >= 0 ? 1 : 0;
        }
    }
};

TEST_F(MissingRingsTest, YearMeanScaledBySeriesLevelOrAgeMeanFallback) {
    // Ring ages count from the pith year: age = year - pth + 1.
    put(1, 2000, 1999, {1.0, -1.0, 3.0});  // years 2000-2002, ages 2-4
    put(2, 2001, 1998, {2.0, 4.0});        // years 2001-2002, ages 4-5
    put(3, 2010, 2007, {-1.0, 0.5});       // years 2010-2011, ages 4-5
    dd.poo = 2;                             // the pith year counts whatever the setting
    stand::mdet_miss(1, 3);
    // Year means: 2000 1.0, 2001 2.0, 2002 3.5, 2011 0.5; age means: 2 1.0, 4 2.5, 5 2.25.
    // Series 1: S = 4, T = 1.0 + 2.5; its missing ring (2001) gets 4 / 3.5 x 2.0.
    EXPECT_NEAR(dd.x(2), 4.0 / 3.5 * 2.0, 1e-12);
    // Series 3: no present ring in 2010, so the age mean of age 4: 0.5 / 2.25 x 2.5.
    EXPECT_NEAR(dd.x(6), 0.5 / 2.25 * 2.5, 1e-12);
    EXPECT_EQ(dd.xok(2), 0);  // estimated rings stay missing
    EXPECT_EQ(dd.xok(6), 0);
    const double untouched[] = {1.0, 3.0, 2.0, 4.0};
    const int at[] = {1, 3, 4, 5};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(dd.x(at[k]), untouched[k]);
    EXPECT_EQ(dd.x(7), 0.5);
}

TEST_F(MissingRingsTest, NothingToEstimateOrNothingToEstimateFrom) {
    put(1, 1900, 1899, {1.5, 2.5});
    put(2, 1950, 1949, {0.0, 7.0});
    stand::mdet_miss(1, 2);
    EXPECT_EQ(dd.x(1), 1.5);
    EXPECT_EQ(dd.x(2), 2.5);
    EXPECT_EQ(dd.x(3), 0.0);
    EXPECT_EQ(dd.x(4), 7.0);
    // A series whose missing rings share no year and no age with a present ring, and
    // one with no present ring: the estimates stay finite and not negative.
    put(3, 3000, 2000, {-1.0, -2.0});
    stand::mdet_miss(1, 3);
    EXPECT_EQ(dd.x(5), 0.0);
    EXPECT_EQ(dd.x(6), 0.0);
    put(4, 1900, 1899, {-1.0, -1.0});
    stand::mdet_miss(1, 4);
    EXPECT_NEAR(dd.x(7), 1.5, 1e-12);  // ratio 1 for a series without present rings
    EXPECT_NEAR(dd.x(8), 2.5, 1e-12);
}

TEST_F(MissingRingsTest, AnEarlierLongerEstimationLeavesNothingInTheMeans) {
    // A first estimation over a long series fills the year and age means far out.
    std::vector<double> long_series(1000, 1.0);
    long_series[500] = -1.0;
    put(1, 1000, 999, long_series);
    stand::mdet_miss(1, 1);
    // Then a small set whose ages (302 to 304) lie beyond its year rows (1 to 52).
    put(1, 2000, 1699, {2.0, -1.0, 4.0});  // ages 302-304
    put(2, 2050, 1749, {-1.0, 3.0});       // ages 302-303, years no other series has
    stand::mdet_miss(1, 2);
    // Age means 302: 2.0, 303: 3.0, 304: 4.0; both ratios S / T are 1. Neither missing
    // ring has a year mean, so each takes its age mean.
    EXPECT_NEAR(dd.x(2), 3.0, 1e-12);
    EXPECT_NEAR(dd.x(4), 2.0, 1e-12);
}

// Many series with missing rings, the sums spread over the worker threads: every
// estimate is the one a plain sweep gives (year mean, else age mean, scaled by the
// series' present rings over the age means at them), the same with one thread as
// with many to the last bit.
TEST_F(MissingRingsTest, ManySeriesEstimatedAsOnePlainSweep) {
    constexpr int n = 2000;
    for (int i = 1; i <= n; ++i) {
        std::vector<double> w(static_cast<std::size_t>(40 + i % 50));
        for (std::size_t k = 0; k < w.size(); ++k)
            w[k] = (i * 31 + static_cast<int>(k) * 17) % 37 == 0 ? -1.0 : 0.1 + ((i * 7 + static_cast<int>(k) * 3) % 101) / 50.0;
        put(i, 1000 + (i * 13) % 900, 1000 + (i * 13) % 900 - 1 - i % 30, w);
    }
    // The plain sweep: means by year and by age over the present rings.
    std::map<long, std::pair<double, int>> year, age;
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < dd.yr(i); ++k) {
            const int at = dd.ad(i) + k;
            if (dd.xok(at) == 0) continue;
            auto& y = year[dd.fy(i) + k];
            y.first += dd.x(at);
            ++y.second;
            auto& a = age[dd.fy(i) + k - dd.pth(i)];
            a.first += dd.x(at);
            ++a.second;
        }
    auto mean = [](const std::map<long, std::pair<double, int>>& m, long key, double& v) {
        auto it = m.find(key);
        if (it == m.end()) return false;
        v = it->second.first / it->second.second;
        return true;
    };
    std::vector<double> want(static_cast<std::size_t>(dd.ad(n + 1)), 0.0);
    for (int i = 1; i <= n; ++i) {
        double s_sum = 0.0, t_sum = 0.0, m = 0.0;
        for (int k = 0; k < dd.yr(i); ++k) {
            const int at = dd.ad(i) + k;
            want[static_cast<std::size_t>(at)] = dd.x(at);
            if (dd.xok(at) == 0) continue;
            s_sum += dd.x(at);
            if (mean(age, dd.fy(i) + k - dd.pth(i), m)) t_sum += m;
        }
        for (int k = 0; k < dd.yr(i); ++k) {
            const int at = dd.ad(i) + k;
            if (dd.xok(at) != 0) continue;
            double est = 0.0;
            if (mean(year, dd.fy(i) + k, m) || mean(age, dd.fy(i) + k - dd.pth(i), m)) est = s_sum / t_sum * m;
            want[static_cast<std::size_t>(at)] = est;
        }
    }
    const std::vector<double> before(dd.x.data(), dd.x.data() + dd.ad(n + 1) - 1);
    std::vector<std::vector<double>> got;
    for (int threads : {1, 8}) {
        std::copy(before.begin(), before.end(), dd.x.data());
        stand::set_thread_count(threads);
        stand::mdet_miss(1, n);
        stand::set_thread_count(0);
        got.emplace_back(dd.x.data(), dd.x.data() + dd.ad(n + 1) - 1);
    }
    EXPECT_TRUE(got[0] == got[1]);
    int wrong = 0;  // the first ring position not as the plain sweep gives it
    for (int at = 1; at < dd.ad(n + 1) && wrong == 0; ++at)
        if (std::abs(got[0][static_cast<std::size_t>(at - 1)] - want[static_cast<std::size_t>(at)]) > 1e-12) wrong = at;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace readers_test
