// The Tucson decadal reader and the format recognition of read_rft.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/parallel.h"
#include "engine/reader_test_support.h"

namespace readers_test {
namespace {

class TucsonTest : public ReaderTest {};

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST_F(TucsonTest, TwoSeriesInHundredthsAndThousandths) {
    std::string f = write("set.raw", tseries("ABC01", 1905, {120, 0, 345, 18}, 999) +
                                         tseries("ABC02", 1898, {1500, 2250, 3}, -9999));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.nam(1).str(), "ABC01       ");
    EXPECT_EQ(dd.fy(1), 1905);
    EXPECT_EQ(dd.ly(1), 1908);
    EXPECT_EQ(dd.yr(1), 4);
    EXPECT_EQ(dd.ad(1), 1);
    EXPECT_EQ(dd.ad(2), 5);
    EXPECT_EQ(dd.ad(3), 8);
    EXPECT_EQ(dd.fy(2), 1898);
    EXPECT_EQ(dd.ly(2), 1900);
    const double want[] = {1.20, 0.0, 3.45, 0.18, 1.5, 2.25, 0.003};
    for (int k = 1; k <= 7; ++k) {
        EXPECT_NEAR(dd.x(k), want[k - 1], 1e-12) << k;
        EXPECT_EQ(dd.xok(k), 1) << k;  // a zero width is a present ring
    }
    EXPECT_EQ(dd.pth(1), 1904);
    EXPECT_DOUBLE_EQ(dd.pthr(1), 0.1);
    EXPECT_EQ(dd.pth(2), 1897);
    EXPECT_EQ(dd.cc, 1);
    expect_consistent();
}

// Values on a series' first line: the rest of its decade, for years on both sides of 0.
struct DecadeCase {
    int fy;
    int first_line;
};
const DecadeCase decade_cases[] = {
    {1623, 7}, {1620, 10}, {1629, 1}, {0, 10}, {-1, 1}, {-123, 3}, {-120, 10}, {-121, 1}, {-1234, 4}, {-9, 9},
};

TEST_F(TucsonTest, FirstLineCarriesTheRestOfItsDecade) {
    for (const DecadeCase& c : decade_cases) {
        SCOPED_TRACE(c.fy);
        dd.nc = 0;
        std::vector<int> w = ramp(25);
        std::string text = tseries("TREE", c.fy, w, -9999);
        // The first line holds exactly the decade's rest: 12 + 6 n columns.
        std::string first = text.substr(0, text.find('\n'));
        ASSERT_EQ(first.size(), 12u + 6u * static_cast<unsigned>(c.first_line));
        std::string f = write("d.raw", text);
        Outcome o = load(f);
        ASSERT_FALSE(o.stopped);
        ASSERT_EQ(dd.nc, 1);
        EXPECT_EQ(dd.fy(1), c.fy);
        EXPECT_EQ(dd.yr(1), 25);
        EXPECT_EQ(dd.ly(1), c.fy + 24);
        for (int k = 1; k <= 25; ++k) EXPECT_NEAR(dd.x(k), (99 + k) / 1000.0, 1e-12);
    }
}

TEST_F(TucsonTest, MinusInColumnEightAcrossYearZero) {
    // -5 .. 4: the first line "ABC    -   5" (year -5), then year 0 without the "-".
    std::string text = tline("ABC    -", 5, {11, 12, 13, 14, 15}) + tline("ABC", 0, {16, 17, 18, 19, 20, 999});
    // A series wholly before year 0, last in the file: keeps its "-".
    text += tline("XYZ    -", 30, {31, 32, 33, 34, 35, 36, 37, 38, 39, 40}) + tline("XYZ    -", 20, {41, -9999});
    std::string f = write("zero.raw", text);
    Outcome o = load(f);
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.nam(1).str(), "ABC         ");
    EXPECT_EQ(dd.fy(1), -5);
    EXPECT_EQ(dd.ly(1), 4);
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(dd.x(k), (10 + k) / 100.0, 1e-12);
    EXPECT_EQ(dd.nam(2).str(), "XYZ    -    ");
    EXPECT_EQ(dd.fy(2), -30);
    EXPECT_EQ(dd.yr(2), 11);
    EXPECT_EQ(dd.ly(2), -20);
    EXPECT_NEAR(dd.x(21), 0.041, 1e-12);
    expect_consistent();
}

TEST_F(TucsonTest, EarlierSeriesLosesItsMinusWhenTheNextStarts) {
    std::string text = tseries("OLD1", -1233, ramp(3), 999) + tseries("OLD2", -1233, ramp(3), 999);
    std::string f = write("m.raw", text);
    Outcome o = load(f);
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.nam(1).str(), "OLD1        ");
    EXPECT_EQ(dd.nam(2).str(), "OLD2   -    ");
    EXPECT_EQ(dd.fy(1), -1233);
    EXPECT_EQ(dd.fy(2), -1233);
}

TEST_F(TucsonTest, SameNameSeriesKeptApartByTheirYears) {
    std::string text = tseries("SAME", 1901, ramp(12), 999) + tseries("SAME", 1950, ramp(4, 300), 999) +
                       tseries("SAME", 1954, ramp(2, 500), 999);
    Outcome o = load(write("s.raw", text));
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 3);
    EXPECT_EQ(dd.fy(1), 1901);
    EXPECT_EQ(dd.yr(1), 12);
    EXPECT_EQ(dd.fy(2), 1950);
    EXPECT_EQ(dd.yr(2), 4);
    // 1954 is not the year the second series' next line would start (1960).
    EXPECT_EQ(dd.fy(3), 1954);
    EXPECT_EQ(dd.yr(3), 2);
    EXPECT_NEAR(dd.x(dd.ad(3)), 5.0, 1e-12);
}

TEST_F(TucsonTest, MissingValueInHundredthsFileIsNegativeAndFlagged) {
    std::string text = tseries("A", 1907, {100, -999, 120}, 999);
    std::string f = write("miss.raw", text);
    Outcome o = run([&] { stand::read_raw(f, 0); });
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_NEAR(dd.x(2), -9.99, 1e-12);
    // Through read_rft the ring is flagged missing (and then estimated).
    dd.nc = 0;
    o = load(f);
    EXPECT_EQ(dd.xok(1), 1);
    EXPECT_EQ(dd.xok(2), 0);
    EXPECT_EQ(dd.xok(3), 1);
    EXPECT_GE(dd.x(2), 0.0);
}

TEST_F(TucsonTest, HeaderLines) {
    const std::string data = tseries("H1", 1623, ramp(20), 999);
    for (int nhead = 0; nhead <= 4; ++nhead) {
        SCOPED_TRACE(nhead);
        dd.nc = 0;
        std::string text;
        for (int h = 0; h < nhead; ++h) text += "Header line " + std::to_string(h + 1) + " of a site description\n";
        std::string f = write("h.raw", text + data);
        Outcome o = load(f);
        if (nhead <= 3) {
            EXPECT_FALSE(o.stopped);
            EXPECT_EQ(dd.nc, 1);
            EXPECT_EQ(dd.yr(1), 20);
        } else {
            EXPECT_TRUE(o.stopped);
            ASSERT_EQ(o.messages.size(), 1u);
            EXPECT_EQ(o.messages[0], "File type unknown " + f + hit);
            EXPECT_EQ(dd.nc, 0);
        }
    }
}

// Files the recognition or the reader refuses: the message shown and whether the
// program stops.
struct FailCase {
    const char* what;
    std::string text;
    std::string message;  // "%f" stands for the file name
    bool stops;
};

std::string with_file(std::string m, const std::string& f) {
    for (std::size_t at; (at = m.find("%f")) != std::string::npos;) m.replace(at, 2, f);
    return m;
}

TEST_F(TucsonTest, FailureMessages) {
    const std::string good = tseries("GOOD", 1905, ramp(5), 999);
    std::string compact_line(85, ' ');
    compact_line.replace(71, 8, "(19F7.0)");
    const std::vector<FailCase> cases = {
        {"empty file", "", "Read %f fail err =    -1", true},
        {"no data line", "just some text\nmore text that is no data\n", "File type unknown %f" + std::string(hit), true},
        {"no end marker", tline("BAD", 1900, ramp(10)) + tline("BAD", 1910, {1, 2}),
         "%fBad end  " + pad("BAD", 8) + " 1910 1908" + pad("BAD", 12) + hit, true},
        {"unreadable later line", good + "GOOD2   1900   abc\n", "Read2%f GOOD2GOOD fail err =  5010", true},
        {"compact of unknown type", compact_line + "\n", "Compact file unknown type %f" + std::string(hit), false},
        // The file's edges: nothing but line ends, a NUL byte in a value, the end of
        // the file right after a line's year (the values read as blanks).
        {"only carriage returns", "\r\r\r", "File type unknown %f" + std::string(hit), true},
        {"only line feeds", "\n\n\n\n\n", "File type unknown %f" + std::string(hit), true},
        {"NUL in a value", tline("NUL", 1900, ramp(10)) + std::string("NUL     1910     1\0   2", 24) + "\n",
         "Read2%f NULNUL fail err =  5010", true},
        {"ends after the year", tline("SHORT", 1900, ramp(10)) + "SHORT   1910",
         "%fBad end  " + pad("SHORT", 8) + " 1910 1908" + pad("SHORT", 12) + hit, true},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        dd.nc = 0;
        std::string f = write("fail.raw", c.text);
        Outcome o = load(f);
        EXPECT_EQ(o.stopped, c.stops);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], with_file(c.message, f));
        EXPECT_EQ(dd.nc, 0);
    }
}

TEST_F(TucsonTest, HeaderAndFirstLineReadFailuresStop) {
    std::string f = write("short.raw", "one header line\n");
    Outcome o = run([&] { stand::read_raw(f, 2); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Read Headers " + f + " fail err =    -1");
    f = write("first.raw", "ABC     19x0   100\n");
    o = run([&] { stand::read_raw(f, 0); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Read First " + f + " fail err =  5010");
    EXPECT_EQ(dd.nc, 0);
}

TEST_F(TucsonTest, MissingFileStops) {
    Outcome o = load(path("nothere.raw"));
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "'" + path("nothere.raw") + "' - Does not exist" + hit);
}

TEST_F(TucsonTest, NullNameEndsTheReadingAfterTheCurrentSeries) {
    std::string text = tseries("FIRST", 1900, ramp(12), 999) + "\n" + tseries("LATER", 1900, ramp(3), 999);
    std::string f = write("null.raw", text);
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    // The expected year of the blank line is fy + p - 1 = 1900 + 20 (p after two lines).
    EXPECT_EQ(o.messages[0], f + "Null name  " + pad("FIRST", 12) + " 1920" + hit);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.yr(1), 12);
}

TEST_F(TucsonTest, CarriageReturnsAndNoFinalLineFeed) {
    std::string text = tseries("CR", 1900, ramp(12), -9999);
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    crlf.pop_back();  // no line feed after the last line
    crlf.pop_back();
    Outcome o = load(write("crlf.raw", crlf));
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.yr(1), 12);
    EXPECT_NEAR(dd.x(12), 0.111, 1e-12);
}

TEST_F(TucsonTest, SecondLoadAppendsOrReplaces) {
    std::string a = write("a.raw", tseries("A1", 1907, {100, -999, 120}, 999) + tseries("A2", 1907, {200, 210, 220}, 999));
    std::string b = write("b.raw", tseries("B1", 1958, {50, 60}, 999));
    load(a);
    ASSERT_EQ(dd.nc, 2);
    ASSERT_EQ(dd.xok(2), 0);
    const double estimated = dd.x(2);
    EXPECT_GT(estimated, 0.0);
    load(b);  // nc not reset: appended
    ASSERT_EQ(dd.nc, 3);
    EXPECT_EQ(dd.nam(3).str(), "B1          ");
    EXPECT_EQ(dd.ad(3), 7);
    EXPECT_EQ(dd.ad(4), 9);
    EXPECT_NEAR(dd.x(7), 0.5, 1e-12);
    EXPECT_EQ(dd.xok(2), 0);  // estimated in the first load: still missing
    EXPECT_EQ(dd.xok(7), 1);
    expect_consistent();
    dd.nc = 0;  // a fresh load replaces
    load(b);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.ad(1), 1);
    EXPECT_EQ(dd.ad(2), 3);
    EXPECT_EQ(dd.fy(1), 1958);
    EXPECT_NEAR(dd.x(1), 0.5, 1e-12);
    EXPECT_EQ(dd.xok(1), 1);
    expect_consistent();
}

// ---- Capacities -------------------------------------------------------------------

// Fills the store with `n` series of `rings` rings each, all from year 1000.
void preload(int n, int rings) {
    dd.nc = n;
    dd.ad(1) = 1;
    for (int i = 1; i <= n; ++i) {
        dd.nam(i) = "PRE" + std::to_string(i);
        dd.fy(i) = 1000;
        dd.yr(i) = rings;
        dd.ly(i) = 1000 + rings - 1;
        dd.pth(i) = 999;
        dd.ad(i + 1) = dd.ad(i) + rings;
    }
    for (int k = 1; k < dd.ad(n + 1); ++k) {
        dd.x(k) = 1.0;
        dd.xok(k) = 1;
    }
}

TEST_F(TucsonTest, MoreThan6000Series) {
    preload(5999, 2);
    std::string f = write("many.raw", tseries("N1", 1009, {1, 2}, 999) + tseries("N2", 1009, {3, 4}, 999));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many trees - Last tree read " + pad("N1", 12) + hit);
    EXPECT_EQ(dd.nc, 6000);
    EXPECT_EQ(dd.nam(6000).str(), "N1          ");
    expect_consistent();
    // A full table takes nothing more.
    o = load(f);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many trees - Last tree read " + pad("N1", 12) + hit);
    EXPECT_EQ(dd.nc, 6000);
    expect_consistent();
}

TEST_F(TucsonTest, MoreThan1500000Rings) {
    preload(400, 3749);  // 1,499,600 rings
    std::string f = write("rings.raw", tseries("R1", 1000, ramp(300), 999) + tseries("R2", 1000, ramp(300), 999) +
                                           tseries("R3", 1000, ramp(3), 999));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    // The first series fits whole; the second is cut at the capacity and the reading ends.
    EXPECT_EQ(o.messages[0], f + "Too many rings R3      1500000" + hit);
    EXPECT_EQ(dd.nc, 402);
    EXPECT_EQ(dd.yr(401), 300);
    EXPECT_EQ(dd.yr(402), 100);
    EXPECT_EQ(dd.ad(403), 1500001);
    EXPECT_NEAR(dd.x(1500000), 1.99, 1e-12);
    expect_consistent();
    // With the ring arrays full a further series is not kept.
    o = load(f);
    EXPECT_EQ(dd.nc, 402);
    EXPECT_EQ(o.messages[0], f + "Too many rings R2      1500000" + hit);
    expect_consistent();
}

TEST_F(TucsonTest, SeriesLongerThanTheRegionalCurves) {
    const int most = stand::max_series_rings;
    std::string f = write("long.raw", tseries("L1", 1000, ramp(most, 1, 0), 999) + tseries("L2", 1000, ramp(most + 1, 1, 0), 999) +
                                          tseries("L3", 1000, ramp(5), 999));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], f + "Too many rings in series " + pad("L2", 8) + "   4699" + hit);
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.yr(1), most);
    EXPECT_EQ(dd.yr(2), most);  // cut, and the reading ends
    EXPECT_NEAR(dd.x(dd.ad(2) + most - 1), 0.01, 1e-12);
    expect_consistent();
}

TEST_F(TucsonTest, SpanOfMoreThan10000Years) {
    std::string f = write("span.raw", tseries("EARLY", -5000, ramp(20), 999) + tseries("LATE", 4990, ramp(20), 999) +
                                          tseries("AFTER", 1900, ramp(3), 999));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], f + "Too many years " + pad("LATE", 8) + "  10000" + hit);
    ASSERT_EQ(dd.nc, 1);  // the series that would pass the span is not kept
    expect_consistent();
    // Exactly 10000 years fit.
    dd.nc = 0;
    f = write("span2.raw", tseries("EARLY", -5000, ramp(20), 999) + tseries("LATE", 4980, ramp(20), 999));
    o = load(f);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.nc, 2);
}

// A last line far longer than its record, with no line feed after it: its record
// is its first 72 columns, and the series reads whole.
TEST_F(TucsonTest, LongLastLineWithoutLineFeed) {
    std::string text = tseries("LONG", 1900, ramp(12), 999);
    text.pop_back();
    text = pad(text, text.size() + 72 - (text.size() - text.rfind('\n') - 1)) + std::string(100000, 'x');
    Outcome o = load(write("long.raw", text));
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.yr(1), 12);
    EXPECT_NEAR(dd.x(12), 1.11, 1e-12);
}

// A data set of more lines than the reader takes at once: read with one thread and
// with many it shows the same messages, stops at the same line and leaves the same
// store, also when the line that ends the reading comes late in the file.
class TucsonLargeTest : public TucsonTest {
protected:
    static constexpr int series = 5000;
    static constexpr int rings = 140;
    // Ring k (1-based) of series s, in hundredths.
    static int width(int s, int k) { return 100 + (7 * s + 13 * k) % 900; }

    static std::vector<std::string> lines() {
        std::string text;
        for (int s = 1; s <= series; ++s) {
            std::vector<int> w;
            for (int k = 1; k <= rings; ++k) w.push_back(width(s, k));
            char name[16];
            std::snprintf(name, sizeof name, "S%05d", s);
            text += tseries(name, 1001 + s % 50, w, 999);
        }
        std::vector<std::string> out;
        for (std::size_t b = 0, e; b < text.size(); b = e + 1) {
            e = text.find('\n', b);
            out.push_back(text.substr(b, e - b));
        }
        return out;
    }

    struct Store {
        Outcome outcome;
        int nc = 0;
        std::vector<std::string> names;
        std::vector<int> fy, yr, ad;
        std::vector<double> x;
    };
    // Loads the file with `threads` threads; the series table up to the last series
    // begun and the rings before the first free position.
    Store load_with(const std::string& f, int threads) {
        dd.nc = 0;
        stand::set_thread_count(threads);
        Store st;
        st.outcome = load(f);
        stand::set_thread_count(0);
        st.nc = dd.nc;
        for (int s = 1; s <= series; ++s) {
            st.names.push_back(dd.nam(s).str());
            st.fy.push_back(dd.fy(s));
            st.yr.push_back(dd.yr(s));
            st.ad.push_back(dd.ad(s));
        }
        for (int k = 1; k <= series * rings; ++k) st.x.push_back(dd.x(k));
        detdata::reset_store();
        return st;
    }
};

TEST_F(TucsonLargeTest, ManyThreadsReadAsOne) {
    const std::vector<std::string> all = lines();
    ASSERT_GT(all.size(), 70001u);
    struct Change {
        const char* what;
        std::size_t line;  // 0-based
        std::size_t col;   // 0-based
        const char* text;
        bool stops;
    };
    const Change changes[] = {
        {"none", 0, 0, "S00001", false},
        {"unreadable value late", 70000, 12, "  12x ", true},
        {"blank name inside a series late", 70000, 0, "        ", true},
        {"unreadable value early", 20, 30, "-+", true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> ls = all;
        ls[c.line].replace(c.col, std::strlen(c.text), c.text);
        std::string text;
        for (const std::string& l : ls) text += l + "\n";
        const std::string f = write("large.raw", text);
        const Store one = load_with(f, 1);
        const Store many = load_with(f, 8);
        EXPECT_EQ(one.outcome.stopped, c.stops);
        EXPECT_EQ(many.outcome.stopped, one.outcome.stopped);
        EXPECT_EQ(many.outcome.messages, one.outcome.messages);
        EXPECT_EQ(one.outcome.messages.empty(), std::string(c.what) == "none");
        EXPECT_EQ(many.nc, one.nc);
        EXPECT_EQ(many.names, one.names);
        EXPECT_EQ(many.fy, one.fy);
        EXPECT_EQ(many.yr, one.yr);
        EXPECT_EQ(many.ad, one.ad);
        EXPECT_TRUE(many.x == one.x);
        // The series before the one with the changed line are in the store as
        // written, also when the reading stopped.
        const int changed = std::string(c.what) == "none" ? series + 1 : std::stoi(all[c.line].substr(1, 5));
        if (changed > series) {
            EXPECT_EQ(one.nc, series);
        }
        int wrong = 0;  // the first series with a ring not as written
        for (int s = 1; s < changed && wrong == 0; ++s)
            for (int k = 1; k <= rings; ++k)
                if (std::abs(one.x[static_cast<std::size_t>(one.ad[s - 1] - 1 + k - 1)] - width(s, k) / 100.0) > 1e-12)
                    wrong = s;
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace readers_test
