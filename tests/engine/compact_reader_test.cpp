// The compact reader, through read_rft.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/reader_test_support.h"

namespace readers_test {
namespace {

class CompactTest : public ReaderTest {};

// A header line laid out as "(I8,"=N",I8,"=I ",A12,35X,A3,A8)".
std::string header(int n, int fy, const std::string& name, const std::string& expo, const std::string& layout) {
    // The longest line this is meant for has 8+2+8+3+12+35+3+8 = 79 characters, a line feed and
    // the closing null, so 128 bytes leave room even when a number outgrows its 8 columns.
    char buf[128];
    // The precision in %-12.12s, %3.3s and %-8.8s cuts a long text and the width pads a short one,
    // so the exponent and layout stay in their columns whatever the name.
    std::snprintf(buf, sizeof buf, "%8d=N%8d=I %-12.12s%35s%3.3s%-8.8s\n", n, fy, name.c_str(), "", expo.c_str(), layout.c_str());
    return buf;
}

// Values in `per_line` fields of `w` columns.
std::string values(const std::vector<int>& v, int per_line, int w) {
    std::string out;
    char buf[16];
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%*d", w, v[k]);
        out += buf;
        // The second condition ends a short last line: 25 values at 19 per line give lines of 19
        // and 6. A last line that is exactly full meets both conditions but still gets one line
        // feed, and an empty vector gives no line at all.
        if ((k + 1) % static_cast<std::size_t>(per_line) == 0 || k + 1 == v.size()) out += "\n";
    }
    return out;
}

// The three series lie end to end in the ring arrays at positions 1 to 25, 26 to 28 and 29 to 30.
// Exponent -2 turns 100 into 1.00, -3 turns 1234 into 1.234, and 1 turns 7 into 70.
TEST_F(CompactTest, SeriesScaledByTheirOwnExponents) {
    std::string text = header(25, 1801, "FIRST", " -2", "(19F4.0)") + values(ramp(25), 19, 4) +
                       header(3, -40, "SECOND", " -3", "(19F4.0)") + values({1234, -999, 0}, 19, 4) +
                       header(2, 1950, "THIRD", "  1", "(10F6.0)") + values({7, 8}, 10, 6);
    Outcome o = load(write("c.cmp", text));
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.nc, 3);
    EXPECT_EQ(dd.nam(1).str(), "FIRST       ");
    EXPECT_EQ(dd.fy(1), 1801);
    EXPECT_EQ(dd.ly(1), 1825);
    EXPECT_EQ(dd.yr(1), 25);
    for (int k = 1; k <= 25; ++k) EXPECT_NEAR(dd.x(k), (99 + k) * 0.01, 1e-12);
    EXPECT_EQ(dd.fy(2), -40);
    // The last year is first year plus count less one, straight through negative years: -40 + 3 -
    // 1 = -38.
    EXPECT_EQ(dd.ly(2), -38);
    EXPECT_NEAR(dd.x(26), 1.234, 1e-12);
    // The value -999 marks a ring as missing, while the 0 after it counts as a measured ring.
    EXPECT_EQ(dd.xok(27), 0);
    EXPECT_EQ(dd.xok(28), 1);
    EXPECT_NEAR(dd.x(29), 70.0, 1e-12);
    EXPECT_NEAR(dd.x(30), 80.0, 1e-12);
    // The entry after the last series holds the next free position, here 25 + 3 + 2 + 1 = 31.
    EXPECT_EQ(dd.ad(4), 31);
    expect_consistent();
}

struct ScaleCase {
    const char* expo;
    const char* layout;
    double factor;
};
// A non-zero exponent gives its power of ten whatever the field width. A zero or blank one leaves
// the factor to the width: 0.01 for 3 columns, 0.001 for 4 or 5.
const ScaleCase scale_cases[] = {
    {" -2", "(19F4.0)", 0.01},  {" -2", "(10F5.0)", 0.01}, {" -3", "(19F3.0)", 0.001},
    {"  0", "(19F3.0)", 0.01},  {"  0", "(19F4.0)", 0.001}, {"   ", "(19F5.0)", 0.001},
    {" -1", "(19F4.0)", 0.1},
};

TEST_F(CompactTest, ExponentsAndValueWidths) {
    for (const ScaleCase& c : scale_cases) {
        SCOPED_TRACE(std::string(c.expo) + c.layout);
        // Each case looks for a single series with its values from x(1), so the count left by the
        // case before has to go.
        dd.nc = 0;
        // The digits are picked by position, which needs a layout with a two-digit repeat and a
        // one-digit width: "(19F4.0)" gives w = 4 and per = 19.
        int w = c.layout[4] - '0';
        int per = (c.layout[1] - '0') * 10 + (c.layout[2] - '0');
        std::string text = header(3, 1900, "S", c.expo, c.layout) + values({12, 34, 56}, per, w);
        Outcome o = load(write("s.cmp", text));
        ASSERT_FALSE(o.stopped);
        ASSERT_EQ(dd.nc, 1);
        EXPECT_NEAR(dd.x(1), 12 * c.factor, 1e-12);
        EXPECT_NEAR(dd.x(3), 56 * c.factor, 1e-12);
    }
}

// The series after the blank name is well formed, so a count of 1 shows that reading ended there
// and did not just skip one entry.
TEST_F(CompactTest, BlankNameEndsTheFile) {
    std::string text = header(2, 1900, "A", " -2", "(19F4.0)") + values({1, 2}, 19, 4) + header(2, 1900, "", " -2", "(19F4.0)") +
                       values({3, 4}, 19, 4) + header(2, 1900, "C", " -2", "(19F4.0)") + values({5, 6}, 19, 4);
    Outcome o = load(write("b.cmp", text));
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(dd.nc, 1);
}

// Readc1 reports a fault in the header line, including an exponent with no finite factor, and
// Readc3 one met while reading values. The number is 5010 for content that cannot be used and -1
// when the file ends too early, as with 30 values promised and 19 given.
TEST_F(CompactTest, FailureMessages) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // A sound series stands ahead of each fault, so a final count of 0 shows that series already
    // read are given up too.
    const std::string first = header(2, 1900, "A", " -2", "(19F4.0)") + values({1, 2}, 19, 4);
    std::string bad_count = header(2, 1900, "B", " -2", "(19F4.0)");
    // The count field "       2" becomes "   x1  2", which is no integer, while the line keeps its
    // length and its other columns.
    bad_count.replace(3, 2, "x1");
    // The two large exponents fail at different stages. 10^400 is already beyond a double, so the
    // header is refused; 10^305 is finite, but 9999 times it passes the largest double, about 1.8
    // * 10^308, so the failure comes with the values.
    const std::vector<Case> cases = {
        {"unreadable header", first + bad_count + values({1, 2}, 19, 4), "Readc1%f fail err =  5010"},
        {"negative count", first + header(-3, 1900, "B", " -2", "(19F4.0)"), "Readc1%f fail err =  5010"},
        {"exponent without a finite factor", first + header(2, 1900, "B", "400", "(19F4.0)") + values({1, 2}, 19, 4),
         "Readc1%f fail err =  5010"},
        {"exponent that makes a width infinite", first + header(2, 1900, "B", "305", "(19F4.0)") + values({1, 9999}, 19, 4),
         "Readc3%f fail err =  5010"},
        {"unreadable value", first + header(2, 1900, "B", " -2", "(19F4.0)") + "   1 abc\n", "Readc3%f fail err =  5010"},
        {"values missing", first + header(30, 1900, "B", " -2", "(19F4.0)") + values(ramp(19), 19, 4), "Readc3%f fail err =    -1"},
        {"layout that is no descriptor", first + header(2, 1900, "B", " -2", "(19Q4.0)") + values({1, 2}, 19, 4),
         "Readc3%f fail err =  5010"},
        {"layout of texts", first + header(2, 1900, "B", " -2", "(19A4)  ") + values({1, 2}, 19, 4), "Readc3%f fail err =  5010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dd.nc = 0;
        std::string f = write("bad.cmp", c.text);
        Outcome o = load(f);
        EXPECT_TRUE(o.stopped);
        ASSERT_EQ(o.messages.size(), 1u);
        std::string m = c.message;
        // The message holds the file's path, known only after write, so %f keeps its place in the
        // table.
        m.replace(m.find("%f"), 2, f);
        EXPECT_EQ(o.messages[0], m);
        EXPECT_EQ(dd.nc, 0);  // nothing of the reading is kept
    }
}

// Filling the last of the 6000 places raises the message even though no further series follows,
// and it does not stop the reading. With one ring per series, x(i) belongs to series i: 5999 % 500
// = 499 gives 4.99, and 6000 % 500 = 0 gives 0.
TEST_F(CompactTest, ExactlySixThousandSeries) {
    std::string text;
    for (int i = 1; i <= 6000; ++i) text += header(1, 1900, "T" + std::to_string(i), " -2", "(19F4.0)") + values({i % 500}, 19, 4);
    Outcome o = load(write("six.cmp", text));
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many trees - Last tree read T6000       " + std::string(hit));
    EXPECT_EQ(dd.nc, 6000);
    EXPECT_NEAR(dd.x(6000), 0.0, 1e-12);
    EXPECT_NEAR(dd.x(5999), 4.99, 1e-12);
    expect_consistent();
}

// Both limits give a message without stopping, but differ in what is kept: a series with too many
// rings is cut to the capacity and reading ends, while a series that stretches the common span too
// far is dropped whole.
TEST_F(CompactTest, CountBeyondTheCapacities) {
    const int most = stand::max_series_rings;
    std::string f = write("long.cmp", header(most + 1, 1000, "LONG", " -2", "(19F4.0)") + values(ramp(most + 1), 19, 4) +
                                          header(2, 1000, "NEXT", " -2", "(19F4.0)") + values({1, 2}, 19, 4));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many rings in series " + f + "LONG   4699" + hit);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.yr(1), most);
    expect_consistent();

    dd.nc = 0;
    // The years run from -6000 to 4005, which is 10,006 rows, although each series has only 5
    // rings.
    f = write("span.cmp", header(5, -6000, "OLD", " -2", "(19F4.0)") + values(ramp(5), 19, 4) + header(5, 4001, "NEW", " -2", "(19F4.0)") +
                              values(ramp(5), 19, 4));
    o = load(f);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many years " + f + "NEW  10000" + hit);
    EXPECT_EQ(dd.nc, 1);
    expect_consistent();
}


// read_rft reads a keyword or compact file once and gives the reader its lines from
// memory; reading the file itself (the readers' own entry points) must give the same
// store and the same messages, whatever the line endings or where the file stops.
struct SameAsFileCase {
    const char* what;
    // Chooses both the file extension that read_rft is given and the reader called directly for
    // the comparison.
    bool keyword;
    std::string text;
};

std::string crlf(std::string s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST_F(CompactTest, LinesFromMemoryReadAsTheFile) {
    const std::string kw = "HEADER:\nKeyCode=KW1\nDateBegin=1900\nLength=12\nUnit=1/100 mm\nDATA\n"
                           "   101   102   103   104   105   106   107   108   109   110\n   111   112\n"
                           "HEADER:\nKeyCode=KW2\nDateEnd=1950\nLength=3\nDATA\n     7     8     9\n";
    const std::string cp = header(25, 1801, "FIRST", " -2", "(19F4.0)") + values(ramp(25), 19, 4) +
                           header(3, 1700, "SECOND", " -3", "(10F6.0)") + values({1234, 5, 0}, 10, 6);
    // The cuts fall inside the data on purpose. Taking 12 characters off kw leaves only the 7 of
    // its last line, and taking 8 off cp leaves 1234 and blanks from the next field. The first
    // "DATA" starts at offset 59, so the search from 60 finds the second one and cuts the file
    // before it.
    const SameAsFileCase cases[] = {
        {"keyword", true, kw},
        {"keyword, CR LF", true, crlf(kw)},
        {"keyword, no last line feed", true, kw.substr(0, kw.size() - 1)},
        {"keyword, blank lines after", true, kw + "\n   \n\n"},
        {"keyword, cut in its values", true, kw.substr(0, kw.size() - 12)},
        {"keyword, cut in a block", true, kw.substr(0, kw.find("DATA\n", 60))},
        {"compact", false, cp},
        {"compact, CR LF", false, crlf(cp)},
        {"compact, no last line feed", false, cp.substr(0, cp.size() - 1)},
        {"compact, cut in its values", false, cp.substr(0, cp.size() - 8)},
        {"compact, bad layout", false, header(2, 1900, "BAD", " -2", "(19Q4.0)") + values({1, 2}, 19, 4)},
    };
    // The store is one global object that the second reading overwrites, so the first result has
    // to be copied out before the two can be compared.
    struct Store {
        Outcome o;
        int nc = 0;
        std::vector<std::string> nam;
        std::vector<int> fy, ly, yr, ad, pth;
        std::vector<double> pthr, x;
    };
    const auto held = [](Outcome o) {
        Store s;
        s.o = std::move(o);
        s.nc = dd.nc;
        for (int i = 1; i <= dd.nc; ++i) {
            s.nam.push_back(dd.nam(i).str());
            s.fy.push_back(dd.fy(i));
            s.ly.push_back(dd.ly(i));
            s.yr.push_back(dd.yr(i));
            // Taking entry i + 1 records where each series ends and, for the last one, the next
            // free position that bounds the loop over x below.
            s.ad.push_back(dd.ad(i + 1));
            s.pth.push_back(dd.pth(i));
            s.pthr.push_back(dd.pthr(i));
        }
        for (int k = 1; k < dd.ad(dd.nc + 1); ++k) s.x.push_back(dd.x(k));
        return s;
    };
    for (const SameAsFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = write(c.keyword ? "same.fh" : "same.cmp", c.text);
        // Clearing before both readings keeps values left by one from making the other look right.
        detdata::reset_store();
        const Store from_memory = held(load(f));
        detdata::reset_store();
        const Store from_file = held(run([&] {
            if (c.keyword)
                stand::read_heidel(f);
            else
                stand::read_compact(f);
        }));
        EXPECT_EQ(from_memory.o.stopped, from_file.o.stopped);
        EXPECT_EQ(from_memory.o.messages, from_file.o.messages);
        EXPECT_EQ(from_memory.nc, from_file.nc);
        EXPECT_EQ(from_memory.nam, from_file.nam);
        EXPECT_EQ(from_memory.fy, from_file.fy);
        EXPECT_EQ(from_memory.ly, from_file.ly);
        EXPECT_EQ(from_memory.yr, from_file.yr);
        EXPECT_EQ(from_memory.ad, from_file.ad);
        EXPECT_EQ(from_memory.pth, from_file.pth);
        EXPECT_EQ(from_memory.pthr, from_file.pthr);
        // The measurements are compared exactly, without a tolerance, because both ways have to
        // turn the same text into the same doubles.
        EXPECT_EQ(from_memory.x, from_file.x);
    }
}

}  // namespace
}  // namespace readers_test
