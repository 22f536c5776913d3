// Climate data files: monthly station files named in "clim.fil", the series names
// and the trimming of missing values, tenths of a degree, the store's limits, and
// the save file written and read back.
#include "library/climate_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/reader_test_support.h"

namespace {

using detdata::dd;
using readers_test::hit;
using readers_test::Outcome;

// Monthly value of a station fixture: month m (1..12) of year y.
int value(int y, int m) { return (y % 100) * 10 + m; }

class ClimateTest : public readers_test::ReaderTest {
protected:
    // Works in <test folder>/work, so station files can also be named from "../clim".
    void SetUp() override {
        ReaderTest::SetUp();
        std::filesystem::create_directories(dir_ / "work");
        std::filesystem::create_directories(dir_ / "clim");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_ / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        ReaderTest::TearDown();
    }

    // A station file (path relative to the working folder) for years f..l; `at`
    // gives the value of a year and month.
    void station(const std::string& file, int f, int l, const std::function<int(int, int)>& at = value) {
        std::ofstream out(file, std::ios::binary);
        std::string head = "Station " + file + " monthly means";
        head.resize(56, ' ');
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4d%4d", f, l);
        out << head << buf << "\n";
        for (int y = f; y <= l; ++y) {
            std::snprintf(buf, sizeof buf, "%4d", y);
            out << buf;
            for (int m = 1; m <= 12; ++m) {
                std::snprintf(buf, sizeof buf, "%5d", at(y, m));
                out << buf;
            }
            out << "\n";
        }
    }
    static std::vector<std::string> lines(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> v;
        for (std::string s; std::getline(in, s);) v.push_back(s);
        return v;
    }

    std::filesystem::path old_;
};

TEST_F(ClimateTest, MissingValuesAtBothEndsAreDropped) {
    // January missing in 1901-05 and 1998-2000, and in 1950 inside; March missing
    // in every year but 1950; the other months complete.
    station("stat.dat", 1901, 2000, [](int y, int m) {
        if (m == 1 && (y <= 1905 || y >= 1998 || y == 1950)) return -999;
        if (m == 3 && y != 1950) return -999;
        return value(y, m);
    });
    dd.mcf = 2;  // two series held before: the new ones follow them
    const Outcome o = run([] { library::read_metf("stat.dat"); });
    ASSERT_FALSE(o.stopped);
    EXPECT_EQ(dd.mcf, 14);
    // January: 1906-1997, 92 values, 1950 still missing.
    EXPECT_EQ(dd.mfy(3), 1906);
    EXPECT_EQ(dd.mly(3), 1997);
    EXPECT_EQ(dd.myr(3), 92);
    for (int j = 1; j <= 92; ++j) {
        const int y = 1905 + j;
        if (y == 1950) {
            EXPECT_EQ(dd.met(j, 3), -999.0);
            EXPECT_EQ(dd.okm(j, 3), 0);
        } else {
            EXPECT_EQ(dd.met(j, 3), value(y, 1)) << y;
            EXPECT_EQ(dd.okm(j, 3), 1) << y;
        }
    }
    // February and December keep all 100 years.
    for (int s : {4, 14}) {
        EXPECT_EQ(dd.mfy(s), 1901);
        EXPECT_EQ(dd.mly(s), 2000);
        EXPECT_EQ(dd.myr(s), 100);
        EXPECT_EQ(dd.met(100, s), value(2000, s - 2));
        EXPECT_EQ(dd.okm(100, s), 1);
    }
    // March: only 1950 is left.
    EXPECT_EQ(dd.mfy(5), 1950);
    EXPECT_EQ(dd.mly(5), 1950);
    EXPECT_EQ(dd.myr(5), 1);
    EXPECT_EQ(dd.met(1, 5), value(1950, 3));
    EXPECT_EQ(dd.mnam(3).trim(), "stat.Jan");
    EXPECT_EQ(dd.mnam(14).trim(), "stat.Dec");
}

TEST_F(ClimateTest, SeriesNamesAndTenths) {
    // File as named, name of the January series, factor on the values.
    const struct {
        const char* file;
        const char* jan;
        double factor;
    } cases[] = {
        {"../clim/helsinki.dat", "helsinki.Jan", 1.0},
        {"../clim/helsinkiT.dat", "helsinkiT.Jan", 0.1},
        {"oulu", "ouluJan", 1.0},
        {"../clim/oulu", "Jan", 1.0},
        {"station_with_a_long_name.dat", "station_with_a_long_", 1.0},
        {"T", "TJan", 1.0},  // one character: nothing before it to read
        {"kemiTx", "kemiTxJan", 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        detdata::reset_store();
        station(c.file, 1990, 1992, [](int y, int m) { return y == 1991 && m == 2 ? -999 : 123 + m + (y - 1990); });
        const Outcome o = run([&] { library::read_metf(c.file); });
        ASSERT_FALSE(o.stopped);
        ASSERT_EQ(dd.mcf, 12);
        EXPECT_EQ(dd.mnam(1).trim(), c.jan);
        const std::string jan = c.jan;
        if (jan.size() < 20) {
            EXPECT_EQ(dd.mnam(12).trim(), jan.substr(0, jan.size() - 3) + "Dec");
        }
        EXPECT_NEAR(dd.met(1, 1), 124 * c.factor, 1e-12);
        EXPECT_NEAR(dd.met(3, 12), 137 * c.factor, 1e-12);
        EXPECT_EQ(dd.met(2, 2), -999.0);  // a missing value inside keeps its mark
        EXPECT_EQ(dd.okm(2, 2), 0);
    }
}

TEST_F(ClimateTest, ListOfStationFiles) {
    // Number of names in the list, files read, series.
    const struct {
        int names, files;
    } cases[] = {{0, 0}, {3, 3}, {31, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        detdata::reset_store();
        dd.mcf = 5;
        dd.met(7, 7) = 3.5;
        std::ofstream list("clim.fil", std::ios::binary);
        for (int i = 1; i <= c.names; ++i) {
            const std::string name = "../clim/s" + std::to_string(i) + ".dat";
            station(name, 1800 + i, 1850 + 2 * i);
            list << name << (i % 2 == 0 ? "\r\n" : "\n");
        }
        list.close();
        const Outcome o = run([] { library::read_met(); });
        ASSERT_FALSE(o.stopped);
        EXPECT_TRUE(o.messages.empty());
        EXPECT_EQ(dd.mfil, c.files);
        EXPECT_EQ(dd.mcf, 12 * c.files);
        EXPECT_EQ(dd.fm, c.files > 0 ? 1801 : INT_MAX);
        EXPECT_EQ(dd.lm, c.files > 0 ? 1850 + 2 * c.files : INT_MIN);
        EXPECT_EQ(dd.chs, 1);
        EXPECT_EQ(dd.chc(1), 1);
        if (c.files > 0) {
            EXPECT_EQ(dd.mnam(12 * c.files).trim(), "s" + std::to_string(c.files) + ".Dec");
            EXPECT_EQ(dd.metn(c.files).trim(), "../clim/s" + std::to_string(c.files) + ".dat");
            EXPECT_EQ(dd.mly(12 * c.files), 1850 + 2 * c.files);
        } else {
            EXPECT_EQ(dd.met(7, 7), 0.0);  // the store starts afresh
        }
    }
}

TEST_F(ClimateTest, MissingListOrStationFileStops) {
    Outcome o = run([] { library::read_met(); });
    EXPECT_TRUE(o.stopped);
    ASSERT_FALSE(o.messages.empty());
    EXPECT_EQ(o.messages[0], std::string("'clim.fil' - Does not exist") + hit);
    // A name from the list is opened as a file, never run.
    std::ofstream("clim.fil") << "touch made-by-list; echo\n";
    o = run([] { library::read_met(); });
    EXPECT_TRUE(o.stopped);
    EXPECT_FALSE(std::filesystem::exists("made-by-list"));
}

TEST_F(ClimateTest, StoreLimits) {
    // A file after 360 series is not read; one of 400 years keeps its first 360.
    station("long.dat", 1601, 2000);
    dd.mcf = 348;
    Outcome o = run([] { library::read_metf("long.dat"); });
    ASSERT_FALSE(o.stopped);
    EXPECT_EQ(dd.mcf, 360);
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("Too many years long.dat    360") + hit});
    EXPECT_EQ(dd.mfy(360), 1601);
    EXPECT_EQ(dd.mly(360), 1960);
    EXPECT_EQ(dd.myr(360), 360);
    EXPECT_EQ(dd.met(360, 360), value(1960, 12));

    station("more.dat", 1900, 1910);
    o = run([] { library::read_metf("more.dat"); });
    ASSERT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("Too many climate series more.dat    360") + hit});
    EXPECT_EQ(dd.mcf, 360);
    EXPECT_EQ(dd.mly(360), 1960);

    // A first year after the last is no span: the read fails.
    station("back.dat", 1950, 1949);
    dd.mcf = 0;
    o = run([] { library::read_metf("back.dat"); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(dd.mcf, 0);
}

// Three series of the save-file example: 1900-1950, 1920-2000 and 1800-1999, with a
// missing value in the second, and a fourth series beyond them.
void three_series() {
    const int spans[4][2] = {{1900, 1950}, {1920, 2000}, {1800, 1999}, {1700, 1710}};
    const char* names[4] = {"helsinki.Jan", "oulu.Jul", "sodankylaT.Dec", "later"};
    for (int s = 1; s <= 4; ++s) {
        dd.mfy(s) = spans[s - 1][0];
        dd.mly(s) = spans[s - 1][1];
        dd.myr(s) = dd.mly(s) - dd.mfy(s) + 1;
        dd.mnam(s) = names[s - 1];
        for (int j = 1; j <= dd.myr(s); ++j) {
            dd.met(j, s) = s * 100 + j * 0.1 - 0.05 * (j % 2);  // some values with two decimals
            dd.okm(j, s) = 1;
        }
    }
    dd.met(5, 2) = -999.0;
    dd.okm(5, 2) = 0;  // 1924
    dd.mcf = 4;
    dd.chs = 3;
    dd.chc(1) = 1;
    dd.chc(2) = 2;
    dd.chc(3) = 3;
}

// A value as F7.1 writes it.
std::string f71(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%7.1f", v);
    return buf;
}

TEST_F(ClimateTest, SaveFileOfThreeSeries) {
    three_series();
    const Outcome o = run([] { library::write_metsav("three.sav"); });
    ASSERT_FALSE(o.stopped);
    const auto v = lines("three.sav");
    ASSERT_EQ(v.size(), 4u + 201u);
    EXPECT_EQ(v[0], "   1  1900  1950  helsinki.Jan        ");
    EXPECT_EQ(v[1], "   2  1920  2000  oulu.Jul            ");
    EXPECT_EQ(v[2], "   3  1800  1999  sodankylaT.Dec      ");
    EXPECT_EQ(v[3], "   3  1800  2000" + std::string(22, ' '));
    EXPECT_EQ(v[4], "  1800 -999.0 -999.0" + f71(dd.met(1, 3)));
    EXPECT_EQ(v[4 + 124], "  1924" + f71(dd.met(25, 1)) + " -999.0" + f71(dd.met(125, 3)));
    EXPECT_EQ(v[4 + 200], "  2000 -999.0" + f71(dd.met(81, 2)) + " -999.0");
}

TEST_F(ClimateTest, SaveFileReadsBack) {
    three_series();
    run([] { library::write_metsav("three.sav"); });
    std::vector<double> kept(3 * 360);
    for (int s = 1; s <= 3; ++s)
        for (int j = 1; j <= 360; ++j) kept[static_cast<std::size_t>((s - 1) * 360 + j - 1)] = dd.met(j, s);
    // Another store's contents under the three series, and a fourth series after them.
    for (int s = 1; s <= 3; ++s) {
        dd.mfy(s) = dd.mly(s) = 0;
        dd.mnam(s) = "x";
        for (int j = 1; j <= 360; ++j) dd.met(j, s) = 7.0;
    }
    dd.mcf = 9;
    dd.chs = 3;
    const Outcome o = run([] { library::read_metsav("three.sav"); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.mcf, 3);
    EXPECT_EQ(dd.chs, 1);
    EXPECT_EQ(dd.chc(1), 1);
    EXPECT_EQ(dd.fm, 1800);
    EXPECT_EQ(dd.lm, 2000);
    const int spans[3][2] = {{1900, 1950}, {1920, 2000}, {1800, 1999}};
    const char* names[3] = {"helsinki.Jan", "oulu.Jul", "sodankylaT.Dec"};
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(dd.mfy(s), spans[s - 1][0]);
        EXPECT_EQ(dd.mly(s), spans[s - 1][1]);
        EXPECT_EQ(dd.mnam(s).trim(), names[s - 1]);
        const int n = spans[s - 1][1] - spans[s - 1][0] + 1;
        for (int j = 1; j <= n; ++j) {
            const double was = kept[static_cast<std::size_t>((s - 1) * 360 + j - 1)];
            ASSERT_NEAR(dd.met(j, s), was, 0.05 + 1e-9) << j;
            ASSERT_EQ(dd.okm(j, s), was == -999.0 ? 0 : 1) << j;
        }
        EXPECT_EQ(dd.met(n + 1, s), 7.0);  // rows outside the years stay as they were
    }
    // The series after them is untouched, its years and name too.
    EXPECT_EQ(dd.mfy(4), 1700);
    EXPECT_EQ(dd.mly(4), 1710);
    EXPECT_EQ(dd.mnam(4).trim(), "later");
}

TEST_F(ClimateTest, SaveFileEdgeSelections) {
    // No series selected: only the summary. A selection naming no series of the
    // store is left out.
    three_series();
    dd.chs = 0;
    run([] { library::write_metsav("none.sav"); });
    EXPECT_EQ(lines("none.sav"), std::vector<std::string>{"   0100000******" + std::string(22, ' ')});
    dd.chs = 3;
    dd.chc(1) = 0;
    dd.chc(2) = 2;
    dd.chc(3) = 361;
    run([] { library::write_metsav("one.sav"); });
    const auto v = lines("one.sav");
    ASSERT_EQ(v.size(), 2u + 81u);
    EXPECT_EQ(v[0], "   1  1920  2000  oulu.Jul            ");
    EXPECT_EQ(v[1], "   1  1920  2000" + std::string(22, ' '));
}

TEST_F(ClimateTest, SaveFileOfAFullStore) {
    // 360 series of two years: the summary after the 360th record is no data row.
    for (int s = 1; s <= 360; ++s) {
        dd.mfy(s) = 1900 + s % 3;
        dd.mly(s) = dd.mfy(s) + 1;
        dd.mnam(s) = "s" + std::to_string(s);
        dd.met(1, s) = s;
        dd.met(2, s) = -s;
        dd.okm(1, s) = dd.okm(2, s) = 1;
        dd.chc(s) = s;
    }
    dd.chs = 360;
    run([] { library::write_metsav("full.sav"); });
    ASSERT_EQ(lines("full.sav").size(), 361u + 4u);
    detdata::reset_store();
    const Outcome o = run([] { library::read_metsav("full.sav"); });
    ASSERT_FALSE(o.stopped);
    EXPECT_EQ(dd.mcf, 360);
    EXPECT_EQ(dd.fm, 1900);
    EXPECT_EQ(dd.lm, 1903);
    for (int s = 1; s <= 360; ++s) {
        ASSERT_EQ(dd.mfy(s), 1900 + s % 3);
        ASSERT_EQ(dd.met(1, s), s);
        ASSERT_EQ(dd.met(2, s), -s);
        ASSERT_EQ(dd.mnam(s).trim(), "s" + std::to_string(s));
    }
}

TEST_F(ClimateTest, SaveFileSpansAreChecked) {
    // Header records, what is shown, whether the program stops. The store is left
    // as it was in every case.
    const std::string sum = "   1  1900  2000" + std::string(22, ' ');
    const struct {
        std::vector<std::string> head;
        std::string message;
        bool stops;
    } cases[] = {
        {{"   1  1500  2000  long"}, std::string("Too many years bad.sav    360") + hit, false},
        {{"   1  2000  1900  back"}, "Read1bad.sav fail err =  5010", true},
    };
    for (const auto& c : cases) {
        three_series();
        std::ofstream out("bad.sav", std::ios::binary);
        for (const auto& h : c.head) out << h << "\n" << sum << "\n";
        for (int y = 1500; y <= 2000; ++y) out << "  " << y << "    1.0\n";
        out.close();
        const Outcome o = run([] { library::read_metsav("bad.sav"); });
        EXPECT_EQ(o.stopped, c.stops);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], c.message);
        EXPECT_EQ(dd.mcf, 4);
        EXPECT_EQ(dd.mfy(1), 1900);
        EXPECT_EQ(dd.mnam(1).trim(), "helsinki.Jan");
    }
    // 361 series records.
    three_series();
    {
        std::ofstream out("many.sav", std::ios::binary);
        char buf[64];
        for (int k = 1; k <= 361; ++k) {
            std::snprintf(buf, sizeof buf, "%4d%6d%6d  s", k, 1900, 1901);
            out << buf << "\n";
        }
    }
    const Outcome o = run([] { library::read_metsav("many.sav"); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("Too many climate series many.sav    360") + hit});
    EXPECT_EQ(dd.mcf, 4);
    EXPECT_EQ(dd.mfy(1), 1900);
    EXPECT_EQ(dd.mly(1), 1950);
}

TEST_F(ClimateTest, SaveFileThatCannotBeOpened) {
    three_series();
    Outcome o = run([] { library::read_metsav("absent.sav"); });
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].rfind("Openabsent.sav fail err =", 0), 0u);
    EXPECT_EQ(dd.mcf, 4);
    o = run([] { library::write_metsav("no-such-folder/x.sav"); });
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].rfind("Openno-such-folder/x.sav fail err =", 0), 0u);
}

}  // namespace
