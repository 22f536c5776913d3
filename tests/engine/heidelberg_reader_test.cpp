// The keyword ("HEADER:") reader, through read_rft.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/reader_test_support.h"

namespace readers_test {
namespace {

// Adds nothing to ReaderTest; it only gives these tests a suite name of their own.
class HeidelbergTest : public ReaderTest {};

// The value lines of a block: "(10I6)", ten to a line, the last filled with zeros.
std::string values(const std::vector<int>& v) {
    std::string out;
    char buf[16];
    for (std::size_t k = 0; k < v.size(); k += 10) {
        for (std::size_t j = k; j < k + 10; ++j) {
            // Columns are six wide, so a number of more than six characters would shift the rest
            // of its line. Twelve values give one full line and one with two values and eight
            // zeros; an empty list gives no line.
            std::snprintf(buf, sizeof buf, "%6d", j < v.size() ? v[j] : 0);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

TEST_F(HeidelbergTest, BlocksWithEitherDate) {
    std::string text = "HEADER:\nKeyCode=TREE0001XYZW\nDateBegin=1850\nLength=12\nUnit=1/100 mm\nSpecies=PCAB\nDATA:Tree\n" +
                       values(ramp(12)) +
                       "HEADER:\nKeyCode=SECOND\nDateEnd=1990\nLength=100\nDateOfSampling=2001\nDATA:Tree\n" +
                       values(ramp(100, 1000));
    Outcome o = load(write("k.fh", text));
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.nam(1).str(), "TREE0001XYZW");
    // The first block has its first year and a length, so the last year is 1850 + 12 - 1 = 1861.
    EXPECT_EQ(dd.fy(1), 1850);
    EXPECT_EQ(dd.ly(1), 1861);
    EXPECT_EQ(dd.yr(1), 12);
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(dd.x(k), (99 + k) / 100.0, 1e-12);
    EXPECT_EQ(dd.nam(2).str(), "SECOND      ");
    EXPECT_EQ(dd.fy(2), 1891);  // from the last year and the length
    EXPECT_EQ(dd.ly(2), 1990);
    // ad holds the position in x of a series' first ring: 12 rings put series 2 at 13, and its 100
    // rings put the next free place at 113.
    EXPECT_EQ(dd.ad(2), 13);
    EXPECT_EQ(dd.ad(3), 113);
    EXPECT_NEAR(dd.x(13), 1.0, 1e-12);  // no "Unit=" line: thousandths
    EXPECT_NEAR(dd.x(112), 1.099, 1e-12);
    EXPECT_EQ(dd.pth(2), 1890);
    EXPECT_DOUBLE_EQ(dd.pthr(2), 0.1);
    expect_consistent();
}

TEST_F(HeidelbergTest, LengthBeforeTheDate) {
    // The length comes before the date here, so the missing year has to be worked out whichever
    // line is read first: -5 - 3 + 1 = -7 and -5 + 2 - 1 = -4. The data line also lacks ":Tree".
    std::string text = "HEADER:\nKeyCode=A\nLength=3\nDateEnd=-5\nDATA\n" + values({1, 2, 3}) +
                       "HEADER:\nKeyCode=B\nLength=2\nDateBegin=-5\nDATA\n" + values({4, 5});
    Outcome o = load(write("k.fh", text));
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.fy(1), -7);
    EXPECT_EQ(dd.ly(1), -5);
    EXPECT_EQ(dd.fy(2), -5);
    EXPECT_EQ(dd.ly(2), -4);
    expect_consistent();
}

struct UnitCase {
    const char* line;  // "" for a block without one
    double divisor;
};
// Of these spellings only "1/100 mm" gives hundredths. "0.01mm" and "100" are read like a block
// without a unit, in thousandths.
const UnitCase unit_cases[] = {
    {"Unit=1/100 mm\n", 100.0}, {"Unit=1/1000 mm\n", 1000.0}, {"", 1000.0}, {"Unit=0.01mm\n", 1000.0}, {"Unit=100 \n", 1000.0},
};

TEST_F(HeidelbergTest, UnitVariants) {
    for (const UnitCase& c : unit_cases) {
        SCOPED_TRACE(c.line);
        // A load adds to the series already held, so the count goes back to 0 before each case.
        dd.nc = 0;
        // The value 250 tells the units apart: 2.5 in hundredths, 0.25 in thousandths.
        std::string text = std::string("HEADER:\nKeyCode=U\n") + c.line + "DateBegin=1900\nLength=2\nDATA\n" + values({250, 5});
        Outcome o = load(write("u.fh", text));
        ASSERT_EQ(dd.nc, 1);
        EXPECT_NEAR(dd.x(1), 250 / c.divisor, 1e-12);
        EXPECT_NEAR(dd.x(2), 5 / c.divisor, 1e-12);
    }
}

TEST_F(HeidelbergTest, MissingAndZeroValues) {
    // Series N covers the same four years without a gap, which gives the estimate for the missing
    // ring of 1901 something to rest on.
    std::string text = "HEADER:\nKeyCode=M\nDateBegin=1900\nLength=4\nUnit=1/100 mm\nDATA\n" + values({100, -999, 0, 120}) +
                       "HEADER:\nKeyCode=N\nDateBegin=1900\nLength=4\nDATA\n" + values({1000, 1100, 1200, 1300});
    Outcome o = load(write("m.fh", text));
    ASSERT_EQ(dd.nc, 2);
    EXPECT_EQ(dd.xok(1), 1);
    EXPECT_EQ(dd.xok(2), 0);
    EXPECT_EQ(dd.xok(3), 1);  // zero width: present
    EXPECT_EQ(dd.x(3), 0.0);
    // Estimated from the other series' ring of that year.
    EXPECT_GT(dd.x(2), 0.0);
}

// n lines that are no keyword line.
std::string filler(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "Comment=line " + std::to_string(i) + "\n";
    return out;
}

std::string block(const std::string& name, const std::string& length_line, int n) {
    // length_line is passed whole so that a case can spell it wrongly, and n, the number of values
    // really written, need not agree with it.
    return "HEADER:\nKeyCode=" + name + "\nDateBegin=1900\n" + length_line + "\nDATA\n" + values(ramp(n));
}

TEST_F(HeidelbergTest, FailureMessages) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // "%f" for the file name
    };
    // The digit after "Readh" tells what failed: 2 first year, 3 last year, 4 length, 6 values, 7
    // the block's lines. Code -1 goes with the end of the file, 5010 with the other failures.
    // Numbers 2 to 4 quote the line being read, which is the DATA line if the item never came; 6
    // and 7 name the file.
    const std::vector<Case> cases = {
        {"unreadable first year", "HEADER:\nKeyCode=A\nDateBegin=19x0\nLength=2\nDATA\n" + values({1, 2}),
         "Readh2 DateBegin=19x0 fail err =  5010"},
        {"unreadable last year", "HEADER:\nDateEnd=abc\n", "Readh3 DateEnd=abc fail err =  5010"},
        {"unreadable length", "HEADER:\nLength=1.5\n", "Readh4 Length=1.5 fail err =  5010"},
        {"negative length", block("NEG", "Length=-5", 0), "Readh4 Length=-5 fail err =  5010"},
        {"no length", "HEADER:\nDateBegin=1900\nDATA\n", "Readh4 DATA fail err =  5010"},
        {"no date", "HEADER:\nKeyCode=A\nLength=2\nDATA\n" + values({1, 2}), "Readh2 DATA fail err =  5010"},
        {"no DATA line within 200 lines", "HEADER:\nDateBegin=1900\nLength=2\n" + filler(197) + "DATA\n" + values({1, 2}),
         "Readh7 %f fail err =  5010"},
        {"file ends in a block after a blank line", block("A", "Length=2", 2) + "\nHEADER:\n", "Readh7 %f fail err =    -1"},
        {"file ends in the block", "HEADER:\nKeyCode=A\nDateBegin=1900\n", "Readh7 %f fail err =    -1"},
        {"file ends in the values", "HEADER:\nKeyCode=A\nDateBegin=1900\nLength=12\nDATA\n" + values(ramp(5)),
         "Readh6 %f fail err =    -1"},
        {"unreadable value", "HEADER:\nKeyCode=A\nDateBegin=1900\nLength=2\nDATA\n   1.0   abc\n", "Readh6 %f fail err =  5010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dd.nc = 0;
        std::string f = write("bad.fh", c.text);
        Outcome o = load(f);
        EXPECT_TRUE(o.stopped);
        ASSERT_EQ(o.messages.size(), 1u);
        std::string m = c.message;
        // The file name is known only after writing, so it is put in here; messages that quote a
        // line have no "%f".
        if (auto at = m.find("%f"); at != std::string::npos) m.replace(at, 2, f);
        EXPECT_EQ(o.messages[0], m);
        // No series may be kept after a failure, not even the complete first block in the case
        // with the blank line.
        EXPECT_EQ(dd.nc, 0);
    }
}

// Blank lines at the end of a file are no further series: the file loads whole.
TEST_F(HeidelbergTest, BlankLinesAtTheEndOfTheFile) {
    const std::string two = block("A", "Length=2", 2) + block("B", "Length=3", 3);
    const std::string endings[] = {"\n", "\n\n   \n", "\r\n", "  "};
    for (const std::string& end : endings) {
        SCOPED_TRACE(testing::PrintToString(end));
        dd.nc = 0;
        std::string text = two + end;
        if (end == "\r\n") {  // the whole file with Windows line ends
            text.clear();
            for (char c : two + end) {
                // The ending itself already contains "\r", so a second one must not be put before
                // its "\n".
                if (c == '\n' && (text.empty() || text.back() != '\r')) text += '\r';
                text += c;
            }
        }
        Outcome o = load(write("end.fh", text));
        EXPECT_FALSE(o.stopped);
        EXPECT_TRUE(o.messages.empty());
        ASSERT_EQ(dd.nc, 2);
        EXPECT_EQ(dd.nam(2).str(), "B           ");
        EXPECT_EQ(dd.yr(2), 3);
        expect_consistent();
    }
    // The block lines may run to the 200th line, its "DATA" line.
    dd.nc = 0;
    Outcome o = load(write("long.fh", "HEADER:\nDateBegin=1900\nLength=2\n" + filler(196) + "DATA\n" + values({1, 2})));
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(dd.nc, 1);
}

// A ring is present when its width rounded to thousandths (halves away from zero)
// is not negative: -0.0005 mm is missing, -0.0004 mm present.
TEST_F(HeidelbergTest, PresentWhenRoundedWidthNotNegative) {
    const double widths[] = {-0.5, -0.4, -0.6, 0.0, 0.49, -1.0, 2.0};  // thousandths
    std::string vals;
    char buf[16];
    for (double w : widths) {
        // Two decimals in six columns keep the fields in step with the reader's width while
        // allowing fractions of a thousandth.
        std::snprintf(buf, sizeof buf, "%6.2f", w);
        vals += buf;
    }
    Outcome o = load(write("r.fh", "HEADER:\nKeyCode=R\nDateBegin=1900\nLength=7\nDATA\n" + vals + "\n"));
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 1);
    const int want[] = {0, 1, 0, 1, 1, 0, 1};
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(dd.xok(k), want[k - 1]) << k;
}

TEST_F(HeidelbergTest, EmptyFileStops) {
    std::string f = write("empty.fh", "");
    // Calls the keyword reader itself instead of going through load. The end of the file at the
    // very first line gives number 1 and code -1.
    Outcome o = run([&] { stand::read_heidel(f); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Readh1 " + f + " fail err =    -1");
}

TEST_F(HeidelbergTest, TooLongSeriesIsCutAndEndsTheReading) {
    const int most = stand::max_series_rings;
    // The first block has ten rings more than a series may hold, and NEXT is there to show that
    // nothing after it is read.
    std::string f = write("long.fh", block("LONG", "Length=" + std::to_string(most + 10), most + 10) + block("NEXT", "Length=3", 3));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    // The lengths follow max_series_rings but 4699 is fixed text, so a change of the constant may
    // need a change here.
    EXPECT_EQ(o.messages[0], "Too many rings in series " + f + "LONG   4699" + hit);
    ASSERT_EQ(dd.nc, 1);
    EXPECT_EQ(dd.yr(1), most);
    EXPECT_NEAR(dd.x(most), (100 + most - 1) / 1000.0, 1e-12);
    expect_consistent();
}

TEST_F(HeidelbergTest, RingAndSeriesCapacities) {
    // 5999 series held: the first of the file becomes series 6000, then the reading ends.
    dd.nc = 5999;
    // Builds a consistent store by hand: 250 rings from 1900 to 2149 per series, with ad as the
    // running start. ad(6000) becomes 1 + 5999 * 250 = 1,499,751.
    dd.ad(1) = 1;
    for (int i = 1; i <= 5999; ++i) {
        dd.fy(i) = 1900;
        dd.yr(i) = 250;
        dd.ly(i) = 2149;
        dd.pth(i) = 1899;
        dd.ad(i + 1) = dd.ad(i) + 250;
    }
    // 1,499,750 rings held: 250 more fit.
    std::string f = write("cap.fh", block("S6000", "Length=300", 300) + block("S6001", "Length=3", 3));
    Outcome o = load(f);
    EXPECT_FALSE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many rings " + f + "S6000" + "1500000" + hit);
    EXPECT_EQ(dd.nc, 6000);
    // The block offers 300 rings but only 250 places are left, so it is cut and the next free
    // place is 1,500,001.
    EXPECT_EQ(dd.yr(6000), 250);
    EXPECT_EQ(dd.ad(6001), 1500001);
    expect_consistent();

    dd.nc = 5999;  // now with rings to spare: series 6000 is kept whole
    for (int i = 1; i <= 5999; ++i) dd.yr(i) = 0;
    // Runs one further than the other loops, because ad(6000) is where the next series will start.
    // With no rings held, all starts are 1.
    for (int i = 1; i <= 6000; ++i) dd.ad(i) = 1;
    // A series without rings ends the year before it begins: 1900 + 0 - 1 = 1899.
    for (int i = 1; i <= 5999; ++i) dd.ly(i) = 1899;
    // The same file now meets the limit on series instead of rings: S6000 fits with all 300 rings,
    // and S6001 finds no place.
    o = load(f);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Too many trees - Last tree read S6000       " + std::string(hit));
    EXPECT_EQ(dd.nc, 6000);
    EXPECT_EQ(dd.yr(6000), 300);
    expect_consistent();
}

}  // namespace
}  // namespace readers_test
