// Ring-width and pith writers: every writer's file reads back through read_rft to
// the series written, values rounded to the written unit, missing rings missing.
#include "library/ring_writers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reader_test_support.h"

namespace {

using readers_test::dd;
using readers_test::Outcome;

// Rings are held 0-based in v but named 1-based in missing, so ring m of the series is v[m - 1]
// and has the year fy + m - 1.
struct Series {
    std::string name;
    int fy = 0;
    std::vector<double> v;
    std::vector<int> missing;  // ring numbers (1-based) flagged missing
};

// Loads the series into the store; the sort order is the reverse of the stored
// order, so the files show that they follow it.
void load_store(const std::vector<Series>& set) {
    // Clears what an earlier writer or data set left, since the store is global and a test loads
    // it many times.
    detdata::reset_store();
    int p = 1;
    const int n = static_cast<int>(set.size());
    for (int i = 1; i <= n; ++i) {
        const Series& s = set[static_cast<std::size_t>(i - 1)];
        dd.nam(i) = s.name;
        dd.fy(i) = s.fy;
        dd.yr(i) = static_cast<int>(s.v.size());
        // A series without rings ends one year before it starts: fy 1815 with yr 0 gives ly 1814.
        dd.ly(i) = s.fy + dd.yr(i) - 1;
        // The rings of the series lie end to end in one flat array, and ad(i) is where series i
        // starts. Lengths 12, 15, 10, 1 and 3 give starts 1, 13, 28, 38 and 39.
        dd.ad(i) = p;
        for (std::size_t k = 0; k < s.v.size(); ++k, ++p) {
            dd.x(p) = s.v[k];
            dd.dx(p) = s.v[k];
            dd.xok(p) = 1;
        }
        // Only the flag marks a ring as missing; its width stays in x and dx, so a writer has to
        // look at xok. Ring 4 of a series starting at 13 is entry 16.
        for (int m : s.missing) dd.xok(dd.ad(i) + m - 1) = 0;
        // The offset changes with i, so pith years attached to the wrong series show up: series 1
        // from 1623 gets 1621, series 4 from 1629 gets 1628.
        dd.pth(i) = s.fy - 1 - i % 4;
        dd.pthr(i) = 10.0 * (i + 0.25);  // written (F8.1) as i + 0.3
        // For five series tre is 5, 4, 3, 2, 1. A test that wants the stored order overwrites it
        // after this call.
        dd.tre(i) = n + 1 - i;
    }
    // The entry after the last series marks one past the last ring, 42 for the lengths 12, 15, 10,
    // 1 and 3.
    dd.ad(n + 1) = p;
    dd.nc = n;
}

// Widths with three decimals and a little more, so the unit of the file shows.
std::vector<double> widths(int n, int seed) {
    std::vector<double> v;
    // The remainder keeps widths between 0.0503 and 2.9493, well under the 9.8 at which the
    // compact unit changes. Seed 1, j 0 gives 0.0873, which is 87 in thousandths and 9 in
    // hundredths.
    for (int j = 0; j < n; ++j) v.push_back(0.05 + ((seed * 37 + j * 113) % 2900) / 1000.0 + 0.0003);
    return v;
}

// Works on its own copy of the series and sets chosen rings by 1-based number; a ring beyond the
// length of v is a precondition failure, as nothing checks it.
Series with(Series s, std::initializer_list<std::pair<int, double>> set) {
    for (auto [ring, value] : set) s.v[static_cast<std::size_t>(ring - 1)] = value;
    return s;
}

struct DataSet {
    const char* what;
    std::vector<Series> series;
};

// Each set aims at an edge of a format. The two ABC01 series are kept apart by others, because
// equal names side by side would join in a Tucson file. FULL covers 1700 to 1709 with its first
// and last rings missing. The widths 9.8 and 9.81 lie on either side of the change of the compact
// unit, and 0.0 is a measured ring, not a missing one.
std::vector<DataSet> data_sets() {
    return {
        {"decades, missing rings, a name with - in column 8, a full last decade",
         {{"ABC01", 1623, widths(12, 1), {4}},
          {"XYZWVUT-12", 1698, widths(15, 2), {}},
          {"FULL", 1700, widths(10, 3), {1, 10}},
          {"ONE", 1629, widths(1, 4), {}},
          {"ABC01", 1720, widths(3, 5), {}}}},
        {"years before -999",
         {{"NEG1", -1012, widths(25, 6), {13}}, {"NEG2", -1234, widths(8, 7), {}}, {"POS", 5, widths(3, 8), {}}}},
        {"0.999 mm and a widest ring of 9.8 mm",
         {{"W1", 1900, with(Series{"W1", 1900, widths(6, 9), {}}, {{2, 0.999}, {3, 9.8}, {5, 0.0}}).v, {}},
          {"W2", 1901, widths(4, 10), {2}}}},
        {"a widest ring of 9.81 mm",
         {{"H1", 1900, with(Series{"H1", 1900, widths(6, 11), {}}, {{4, 9.81}}).v, {}},
          {"H2", 1950, widths(14, 12), {}}}},
        {"a first series of one ring inside its decade", {{"ONE", 1625, widths(1, 13), {}}, {"TWO", 1625, widths(2, 14), {}}}},
        {"a series without rings", {{"R1", 1811, widths(4, 15), {}}, {"NONE", 1815, {}, {}}, {"R3", 1811, widths(4, 16), {}}}},
    };
}

// What a writer keeps of a value and a name.
struct Writer {
    const char* name;
    std::function<void(const std::string&)> write;
    // Takes the widest ring of the whole set because the compact unit is chosen once per file, not
    // per series.
    std::function<long long(double, double)> units;  // value, widest of the set -> written integer
    // Multiplying units by this gives the width expected after reading: 87 units of 0.001 is 0.087
    // mm.
    std::function<double(double)> unit;              // widest of the set -> millimetres per unit
    bool short_names;                                // name kept in 8 columns, "-" in column 8 blank
};

// Halves go up, so 87.3 gives 87 and 87.5 gives 88.
long long nearest(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

// The expected rounding is worked out here independently of the library. For compact, a widest
// ring of exactly 9.8 still keeps thousandths, while 9.81 puts the whole set in hundredths, so its
// ring of 9.81 is written as 981. The write functions read the global store when called, so
// load_store must come first.
std::vector<Writer> writers() {
    return {
        {"Tucson", [](const std::string& f) { library::write_raw(f, dd.dx); },
         [](double v, double) {
             const long long k = nearest(1000.0 * v);
             // 999 is an end-of-series mark in Tucson files, so a ring of 0.999 mm is expected one
             // unit lower, as 998.
             return k == 999 ? 998 : k;
         },
         [](double) { return 0.001; }, true},
        {"keyword", [](const std::string& f) { library::write_heidel(f, dd.dx); },
         [](double v, double) { return nearest(1000.0 * v); }, [](double) { return 0.001; }, false},
        {"compact", [](const std::string& f) { library::write_compact(f, dd.dx); },
         [](double v, double widest) { return nearest((widest > 9.8 ? 100.0 : 1000.0) * v); },
         [](double widest) { return widest > 9.8 ? 0.01 : 0.001; }, false},
    };
}

// Gives the suite its own name; path, run, load and dir_ come from the base fixture.
class RingWritersTest : public readers_test::ReaderTest {};

TEST_F(RingWritersTest, EveryWriterReadsBackToTheSeriesWritten) {
    for (const DataSet& set : data_sets()) {
        for (const Writer& w : writers()) {
            SCOPED_TRACE(std::string(w.name) + ": " + set.what);
            // Loaded anew for each writer, because reading the file back has replaced the store
            // with the rounded values in file order.
            load_store(set.series);
            // Found from the unrounded widths, missing rings included; the two widths above 2.95
            // in these sets are not flagged, so the flags do not change the unit.
            double widest = 0.0;
            for (const Series& s : set.series)
                for (double v : s.v) widest = std::max(widest, v);
            const std::string file = path("set.raw");
            Outcome o = run([&] {
                w.write(file);
                // The pith file shares the stem of the data file, which is how load finds it for
                // the pth and pthr checks below.
                library::write_pith(path("set.pth"));
            });
            ASSERT_FALSE(o.stopped);
            // The streamed part is evaluated only when the assertion fails, so front() is not
            // called on an empty list.
            ASSERT_TRUE(o.messages.empty()) << o.messages.front();

            // Zeroed so that the count checked after load cannot be the one left by load_store.
            dd.nc = 0;
            o = load(file);
            ASSERT_FALSE(o.stopped);
            ASSERT_TRUE(o.messages.empty()) << o.messages.front();
            const int n = static_cast<int>(set.series.size());
            ASSERT_EQ(dd.nc, n);
            for (int q = 1; q <= n; ++q) {
                // Undoes the reversed order: with five series, the first in the file is stored
                // series 5.
                const int i = n + 1 - q;  // written in sort order
                const Series& s = set.series[static_cast<std::size_t>(i - 1)];
                SCOPED_TRACE(s.name);
                std::string want = s.name;
                if (w.short_names) {
                    want.resize(8, ' ');
                    // The year follows in columns 9 to 12, so a "-" kept here would read as its
                    // sign. XYZWVUT-12 is cut to XYZWVUT-, then blanked to XYZWVUT and padded to
                    // twelve columns; the other formats keep the full name.
                    if (want[7] == '-') want[7] = ' ';
                }
                want.resize(12, ' ');
                EXPECT_EQ(dd.nam(q).str(), want);
                EXPECT_EQ(dd.fy(q), s.fy);
                // Stops here on a wrong length, since the loop below would run into the rings of
                // the next series.
                ASSERT_EQ(dd.yr(q), static_cast<int>(s.v.size()));
                for (std::size_t k = 0; k < s.v.size(); ++k) {
                    const int p = dd.ad(q) + static_cast<int>(k);
                    const bool miss = std::find(s.missing.begin(), s.missing.end(), static_cast<int>(k) + 1) !=
                                      s.missing.end();
                    EXPECT_EQ(dd.xok(p), miss ? 0 : 1) << "ring " << k + 1;
                    // The width of a missing ring is not compared, as the file holds a code in its
                    // place.
                    if (!miss) {
                        // The tolerance covers floating-point error only, so a value one unit off,
                        // 0.088 for 0.087, fails.
                        EXPECT_NEAR(dd.x(p), static_cast<double>(w.units(s.v[k], widest)) * w.unit(widest), 1e-12)
                            << "ring " << k + 1;
                    }
                }
                // Uses i, the stored number, since load_store made the offset from it and not from
                // the place in the file.
                EXPECT_EQ(dd.pth(q), s.fy - 1 - i % 4);
                // Series 1 has 12.5, a tenth of it is 1.25, written with one decimal as 1.3 and
                // read back as 13.0.
                EXPECT_NEAR(dd.pthr(q), 10.0 * i + 3.0, 1e-9);
            }
        }
    }
}

std::vector<std::string> lines_of(const std::string& file) {
    // A file that cannot be opened gives an empty list. Trailing blanks are kept, so comparisons
    // cover the padding of a line too.
    std::ifstream in(file);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

std::vector<double> widths_from(double first, int n) {
    std::vector<double> v;
    // Steps of one thousandth give consecutive integers in the file, 11, 12, 13 and on from 0.011,
    // so a lost or shifted ring is easy to see.
    for (int k = 0; k < n; ++k) v.push_back(first + 0.001 * k);
    return v;
}

// The archives' decadal layout, built here field by field.
std::string decade_line(const char* name8, int year, std::initializer_list<int> v) {
    char buf[16];
    std::string s = name8;
    // Four columns hold years from -999 to 9999. A year such as -1003 needs five, so the test
    // spells those lines out instead of calling this.
    std::snprintf(buf, sizeof buf, "%4d", year);
    s += buf;
    for (int x : v) {
        std::snprintf(buf, sizeof buf, "%6d", x);
        s += buf;
    }
    return s;
}

TEST_F(RingWritersTest, TucsonFileHasTheArchivesLayout) {
    // 1623 .. 1634 with ring 4 (1626) missing; -1003 .. -990 across the year field's
    // widths, its name with "-" in column 8.
    load_store({{"ABC01", 1623, {1.5, 0.999, 0.0004, 2.0, 3.1234, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, {4}},
                {"DEFGHIJ-", -1003, widths_from(0.011, 14), {}}});
    // Back to stored order, so the expected lines follow the order of the series above.
    dd.tre(1) = 1;
    dd.tre(2) = 2;
    const std::string file = path("a.raw");
    Outcome o = run([&] { library::write_raw(file, dd.x); });
    ASSERT_TRUE(o.messages.empty());
    // Lines break where the year divides by ten, before year 0 as well: 1623 to 1629 is seven
    // values, -1003 to -1001 is three. A missing ring is -9990 and -9999 ends a series. The minus
    // of -1003 takes column 8 of the name, which is blank again at -990.
    const std::vector<std::string> want = {
        decade_line("ABC01   ", 1623, {1500, 998, 0, -9990, 3123, 100, 200}),
        decade_line("ABC01   ", 1630, {300, 400, 500, 600, 700, -9999}),
        "DEFGHIJ-1003    11    12    13",
        "DEFGHIJ-1000    14    15    16    17    18    19    20    21    22    23",
        decade_line("DEFGHIJ ", -990, {24, -9999}),
    };
    EXPECT_EQ(lines_of(file), want);
}

TEST_F(RingWritersTest, ShortFirstLineOfTheFileReachesTheEndOfItsDecade) {
    load_store({{"ONE", 1625, {1.25}, {}}});
    const std::string file = path("one.raw");
    run([&] { library::write_raw(file, dd.x); });
    // From 1625 to 1629 there are five places: the ring, the end mark and three zeros.
    EXPECT_EQ(lines_of(file), std::vector<std::string>{decade_line("ONE     ", 1625, {1250, -9999, 0, 0, 0})});
}

// Both formats write a missing ring by code, -9990 in six columns or -999 in four. The keyword
// file fills its line to ten values with zeros, and its DateEnd is 1701 + 3 - 1 = 1703.
TEST_F(RingWritersTest, KeywordAndCompactLayouts) {
    load_store({{"KEY1", 1701, {1.0, 2.0, 0.5}, {2}}});
    dd.tre(1) = 1;
    const std::string heidel = path("k.fh");
    const std::string compact = path("c.rwl");
    Outcome o = run([&] {
        library::write_heidel(heidel, dd.x);
        library::write_compact(compact, dd.x);
    });
    ASSERT_TRUE(o.messages.empty());
    EXPECT_EQ(lines_of(heidel), (std::vector<std::string>{"HEADER:", "KeyCode=KEY1        ", "Unit=1/1000 mm",
                                                           "DateEnd=1703  ", "Length=3     ", "DATA:Tree",
                                                           "  1000 -9990   500     0     0     0     0     0     0     0"}));
    // The head gives the ring count, first year and name, then the power of ten, -3 for
    // thousandths, and the layout of nineteen four-column values per line.
    std::string head = "       3=N    1701=I KEY1        " + std::string(35, ' ') + " -3(19F4.0)";
    EXPECT_EQ(lines_of(compact), (std::vector<std::string>{head, "1000-999 500"}));
}

// Data sets no format can hold: refused with one message, no file written.
struct Refusal {
    const char* what;
    int writer;  // 0 Tucson, 1 keyword, 2 compact
    std::vector<Series> series;
    // Text between the file name and the shared ending hit; it names the series and, in most
    // cases, the year of the offending ring.
    const char* message;
};

// The limits are met after rounding: 999.9996 becomes 1000000, seven digits for six columns, and
// 99.996 in hundredths becomes 10000, five digits for four. Series Y1 starts in range at 9998, but
// its third ring falls in 10000.
std::vector<Refusal> refusals() {
    // -0.0006 rounds to -1 thousandth, so it stays negative in the written unit; as the second
    // ring it is reported as 1901.
    const std::vector<double> neg = {0.5, -0.0006, 0.7};
    return {
        {"negative value, Tucson", 0, {{"N1", 1900, neg, {}}}, " not written, negative value N1  1901"},
        {"negative value, keyword", 1, {{"N1", 1900, neg, {}}}, " not written, negative value N1  1901"},
        {"negative value, compact", 2, {{"N1", 1900, neg, {}}}, " not written, negative value N1  1901"},
        {"not a number", 0, {{"N2", 1900, {0.5, std::nan("")}, {}}}, " not written, value not a number N2  1901"},
        {"Tucson field overflow", 0, {{"W1", 1900, {999.9996}, {}}}, " not written, value too wide W1  1900"},
        {"compact hundredths overflow", 2, {{"W2", 1900, {1.0, 99.996}, {}}}, " not written, value too wide W2  1901"},
        {"keyword length field", 1, {{"L1", 1, std::vector<double>(10000, 1.0), {}}},
         " not written, too many rings L1 10000"},
        {"Tucson year field", 0, {{"Y1", 9998, {1.0, 1.0, 1.0}, {}}}, " not written, year out of range Y1 10000"},
        {"Tucson blank name", 0, {{"A", 1900, {1.0}, {}}, {"", 1900, {1.0}, {}}}, " not written, blank name   1900"},
        {"compact blank name", 2, {{"", 1900, {1.0}, {}}}, " not written, blank name   1900"},
        {"Tucson name continuing the series before", 0,
         {{"SAME", 1700, {1.0, 1.0}, {}}, {"SAME", 1710, {1.0}, {}}},
         " not written, name joins the series before SAME  1710"},
    };
}

TEST_F(RingWritersTest, DataSetsTheFormatCannotHoldAreNotWritten) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.what);
        load_store(r.series);
        // Stored order matters for the two SAME series: the one from 1710 must come second to be
        // the one reported.
        for (int i = 1; i <= dd.nc; ++i) dd.tre(i) = i;
        const std::string file = path("old.raw");
        {
            // The inner block closes the stream, so the old text is on disk before the writer
            // runs.
            std::ofstream old(file);
            old << "old\n";
        }
        Outcome o = run([&] {
            if (r.writer == 0) library::write_raw(file, dd.x);
            if (r.writer == 1) library::write_heidel(file, dd.x);
            if (r.writer == 2) library::write_compact(file, dd.x);
        });
        EXPECT_FALSE(o.stopped);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], file + r.message + readers_test::hit);
        // The old content must survive, which shows that the check comes before the file is opened
        // for writing.
        EXPECT_EQ(lines_of(file), std::vector<std::string>{"old"});
    }
}

TEST_F(RingWritersTest, OpenFailureIsShownAndNothingIsWritten) {
    load_store({{"A", 1900, {1.0}, {}}});
    const std::string file = path("no/such/folder/a.raw");
    // One run for four calls works only because a failed open returns to the caller; a stop in the
    // first would leave fewer than four messages.
    Outcome o = run([&] {
        library::write_raw(file, dd.x);
        library::write_heidel(file, dd.x);
        library::write_compact(file, dd.x);
        library::write_pith(file);
    });
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 4u);
    // Compares the start of the message only, leaving the error number open.
    for (const std::string& m : o.messages) EXPECT_EQ(m.rfind("Open" + file + " fail err =", 0), 0u) << m;
}

TEST_F(RingWritersTest, WriteFailureReturnsOrStopsAsTheFormatSays) {
    // On Linux this device opens normally and fails each write with "no space left", error 28,
    // which is the number expected below.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    load_store({{"A", 1900, {1.0, 2.0}, {}}});
    struct Case {
        const char* what;
        std::function<void()> write;
        // The wording differs by writer, in capital letter and trailing blank, and is compared
        // exactly.
        const char* operation;
        bool stops;
    };
    const Case cases[] = {
        {"Tucson", [] { library::write_raw("/dev/full", dd.x); }, "Write", false},
        {"pith", [] { library::write_pith("/dev/full"); }, "Write", false},
        {"keyword", [] { library::write_heidel("/dev/full", dd.x); }, "Write ", true},
        {"compact", [] { library::write_compact("/dev/full", dd.x); }, "write", true},
    };
    // Each writer has its own run, since one that stops would keep the following ones from being
    // called.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = run(c.write);
        EXPECT_EQ(o.stopped, c.stops);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], std::string(c.operation) + "/dev/full fail err =    28");
    }
}

TEST_F(RingWritersTest, SaveDataWritesTheHighlightedArraysAndThePithFile) {
    load_store({{"S1", 1800, {1.0, 2.0}, {}}, {"S2", 1801, {3.0}, {}}});
    // Gives ax the values 0.5, 1.0 and 1.5 against widths of 1.0, 2.0 and 3.0, so the two saved
    // files can be told apart.
    for (int p = 1; p <= 3; ++p) dd.ax(p) = 0.5 * p;
    dd.dirr = dir_.string();
    dd.namr = "out";
    dd.rft = 2;
    // The two highlighted entries lead to the .res and .rww files; the four other extensions
    // checked below must not appear.
    dd.b(219).high = 1;
    dd.b(224).high = 1;
    Outcome o = run([] { library::save_data(); });
    ASSERT_TRUE(o.messages.empty());
    const std::string base = (dir_ / "out").string();
    for (const char* ext : {".trn", ".sfm", ".crv", ".ind"}) EXPECT_FALSE(std::filesystem::exists(base + ext)) << ext;
    ASSERT_TRUE(std::filesystem::exists(base + ".pth"));
    dd.nc = 0;
    ASSERT_FALSE(load(base + ".res").stopped);
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.nam(1).trim(), "S2");  // sort order
    EXPECT_NEAR(dd.x(1), 1.5, 1e-12);
    // S2 has one ring, so entry 2 is the first ring of S1, whose ax value was 0.5.
    EXPECT_NEAR(dd.x(2), 0.5, 1e-12);
    EXPECT_NEAR(dd.pthr(1), 23.0, 1e-9);  // the pith file beside it was read
    dd.nc = 0;
    ASSERT_FALSE(load(base + ".rww").stopped);
    // The same place in the .rww file holds the measured width of S1, not the ax value.
    EXPECT_NEAR(dd.x(2), 1.0, 1e-12);

    dd.rft = 4;  // no format: nothing written
    // Removed first, because the earlier save left it there and its presence would prove nothing.
    std::filesystem::remove(base + ".res");
    run([] { library::save_data(); });
    EXPECT_FALSE(std::filesystem::exists(base + ".res"));
}

}  // namespace
