// Chronology index and save files: what the chronology writer writes reads back
// into the slots, the block reader's ends of file, the slot limit, the chronology
// save file, and the index save file with its reader.
#include "library/index_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/chronology_files.h"
#include "shell/settings.h"
#include "tests/library/chronology_fixture.h"

using namespace crntest;
namespace fs = std::filesystem;

namespace {

// One chronology to write, together with what must come back. The values and counts run in step,
// one per year from first, and a count of 0 marks a year without data.
struct Series {
    const char* what;
    int first;
    std::vector<double> values;
    std::vector<int> counts;
    int read_first;  // what the reader gives back
    int read_last;
    double unit;     // the value read back per value written: 1, or 0.1 for hundredths
};

// n values 0.8 + 0.01 k with counts 1 + k % 5.
Series ramp(const char* what, int first, int n) {
    // The expected span starts out as the whole span written: 5 years from 1623 end in 1627, with
    // values 0.80 to 0.84 and counts 1 to 5. Cases that read back differently change the fields
    // afterwards.
    Series s{what, first, {}, {}, first, first + n - 1, 1.0};
    for (int k = 0; k < n; ++k) {
        s.values.push_back(0.8 + 0.01 * k);
        s.counts.push_back(1 + k % 5);
    }
    return s;
}

// The spans vary where the first and last decade lines are cut: 1669 fills its last line, 1668
// leaves one place in it open, and 1623 starts three places into its first line.
std::vector<Series> round_trip_series() {
    std::vector<Series> s;
    s.push_back(ramp("within one decade: a single decade line", 1623, 5));
    s.push_back(ramp("1623 to 1665", 1623, 43));
    s.push_back(ramp("from a decade year, ending 1669", 1620, 50));
    s.push_back(ramp("ending 1668", 1641, 28));
    Series inner = ramp("a year inside without data", 1700, 25);
    // Index 7 is the year 1707. A gap inside the span does not shorten it, so the expected first
    // and last years stay as they are.
    inner.counts[7] = 0;
    s.push_back(inner);
    Series lead = ramp("the first year without data", 1623, 20);
    lead.counts[0] = 0;
    // A gap at the start does shorten the span: the reader begins at the first year with data.
    lead.read_first = 1624;
    s.push_back(lead);
    Series neg = ramp("negative values: hundredths", 1812, 30);
    // A single negative value puts the whole series into hundredths, not just its own year, so
    // 0.83 is written as 83 and comes back as 0.083.
    neg.values[3] = -0.35;
    neg.unit = 0.1;
    s.push_back(neg);
    Series filler = ramp("9.990 is kept", 1900, 12);
    // This is a real value with a count of 5, in the year 1904, although its field would be 9990,
    // the mark of a year without data.
    filler.values[4] = 9.99;
    s.push_back(filler);
    s.push_back(ramp("before AD 1", -25, 37));
    // The last year is -984, so the block passes from five-column years to four-column ones.
    s.push_back(ramp("across the decade -1000: five-column years", -1013, 30));
    s.push_back(ramp("from the decade -1000", -1000, 12));
    return s;
}

// The value a reader must give back for a written value: its integer field in
// thousandths (hundredths for a series in hundredths), read as thousandths.
double read_back(double v, double unit) {
    const double scale = unit == 1.0 ? 1000.0 : 100.0;
    double field = std::round(v * scale);
    // A real 9.99 has to stay apart from the filler 9990, so it is stored one thousandth lower and
    // comes back as 9.989.
    if (field == 9990.0) field = 9989.0;
    // The reader divides by 1000 whatever the unit was: -0.35 in hundredths is the field -35 and
    // returns as -0.035.
    return field / 1000.0;
}

// Rows of a slot count from 1, so the value at index 0 goes to row 1. Neither the okc flags nor
// the name are set here; a test that needs a name sets it itself.
void put_slot(int s, const Series& c) {
    dd.cfy(s) = c.first;
    dd.cyr(s) = static_cast<int>(c.values.size());
    dd.cly(s) = c.first + dd.cyr(s) - 1;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
        dd.crn(static_cast<long>(k) + 1, s) = c.values[k];
        dd.num(static_cast<long>(k) + 1, s) = c.counts[k];
    }
}

class IndexFilesTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        dd.idt = -2;
        shell::det_default();
    }
};

TEST_F(IndexFilesTest, ChronologiesWrittenReadBackIntoSlots) {
    const auto series = round_trip_series();
    const std::string f = path("all.crn");
    // With append on, each call adds its block to the same file instead of replacing it.
    dd.append = 1;
    for (std::size_t i = 0; i < series.size(); ++i) {
        // The sources sit from slot 100 upwards, clear of slots 1 to 11 that the reader fills, so
        // a match cannot come from data that was there before.
        const int s = 100 + static_cast<int>(i);
        put_slot(s, series[i]);
        dd.cf = s;
        dd.wnam(s) = "chron" + std::to_string(i);
        ASSERT_FALSE(run([&] { library::write_index(f); }).stopped);
    }
    // The reader adds behind slot icf, so 0 makes it start at slot 1.
    dd.icf = 0;
    const Outcome o = run([&] { library::read_index(f); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.icf, static_cast<int>(series.size()));
    // Reading also resets the selection to the first slot alone.
    EXPECT_EQ(dd.chs, 1);
    EXPECT_EQ(dd.chc(1), 1);

    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& c = series[i];
        SCOPED_TRACE(c.what);
        const int t = static_cast<int>(i) + 1;
        EXPECT_EQ(dd.wnam(t).trim(), "chron" + std::to_string(i));
        EXPECT_EQ(dd.cfy(t), c.read_first);
        EXPECT_EQ(dd.cly(t), c.read_last);
        EXPECT_EQ(dd.cyr(t), c.read_last - c.read_first + 1);
        for (int y = c.read_first; y <= c.read_last; ++y) {
            // k counts from the first year written and r from the first year read. They part when
            // the leading year is dropped: for 1624 in the series from 1623, k is 1 and r is 1.
            const std::size_t k = static_cast<std::size_t>(y - c.first);
            const long r = y - c.read_first + 1;
            if (c.counts[k] > 0) {
                EXPECT_NEAR(dd.crn(r, t), read_back(c.values[k], c.unit), 1e-12) << y;
                EXPECT_EQ(dd.num(r, t), c.counts[k]) << y;
                EXPECT_EQ(dd.okc(r, t), 1) << y;
            } else {
                // A gap comes back as 9.99 with count 0 and flag 0. The flag, not the value alone,
                // tells it from data.
                EXPECT_NEAR(dd.crn(r, t), 9.99, 1e-12) << y;
                EXPECT_EQ(dd.num(r, t), 0) << y;
                EXPECT_EQ(dd.okc(r, t), 0) << y;
            }
        }
    }
}

// Blocks written by hand: a title, the header lines, the decade lines.
std::string block(const std::string& title, const std::vector<std::string>& decade_lines, int headers = 2) {
    // The title starts after 20 blanks, which is how the decade lines, beginning with a label,
    // differ from it. The number of header lines can vary, as the layouts below use 0, 1 and 2.
    std::string s = std::string(20, ' ') + title + "\n";
    for (int h = 0; h < headers; ++h) s += "Processing, labels\n";
    for (const auto& l : decade_lines) s += l + "\n";
    return s;
}

// Pairs of a value in thousandths and its count, here 3 throughout.
std::vector<std::pair<int, int>> vals(std::initializer_list<int> v) {
    std::vector<std::pair<int, int>> p;
    for (int x : v) p.push_back({x, 3});
    return p;
}

TEST_F(IndexFilesTest, BlocksOfOtherLayoutsRead) {
    // The first line carrying the decade year with leading fillers reads as the one
    // carrying the first year; a full last line keeps its tenth value; no header
    // lines, and a line ending a block that is the next title.
    const std::string text =
        block("decade", {dline("ab    ", 1620, cat(fill(3), vals({1, 2, 3, 4, 5, 6, 7})), "STD"),
                         dline("ab    ", 1630, vals({11, 12, 13, 14, 15, 16, 17, 18, 19, 20}), "STD")}) +
        block("first", {dline("ab    ", 1623, cat(fill(3), vals({1, 2, 3, 4, 5, 6, 7})), "STD"),
                        dline("ab    ", 1630, cat(vals({11, 12}), fill(8)), "STD")},
              0) +
        block("early", {dline("ab   ", -1005, cat(fill(5), vals({1, 2, 3, 4, 5})), "STD", 5),
                        dline("ab   ", -1000, cat(vals({9}), fill(9)), "STD", 5)},
              1);
    const std::string f = write("other.crn", text);
    dd.icf = 0;
    ASSERT_FALSE(run([&] { library::read_index(f); }).stopped);
    ASSERT_EQ(dd.icf, 3);
    EXPECT_EQ(dd.cfy(1), 1623);
    EXPECT_EQ(dd.cly(1), 1639);
    // Seven values for 1623 to 1629 and ten for 1630 to 1639 make 17 rows, so row 17 holds the 20
    // of the full last line.
    EXPECT_NEAR(dd.crn(1, 1), 0.001, 1e-12);
    EXPECT_NEAR(dd.crn(17, 1), 0.020, 1e-12);
    EXPECT_EQ(dd.cfy(2), 1623);
    EXPECT_EQ(dd.cly(2), 1631);
    // Seven values and then two end the second block at 1631; its eight trailing fillers add no
    // years.
    EXPECT_NEAR(dd.crn(9, 2), 0.012, 1e-12);
    // -1005 lies in the decade -1010: five leading fillers put the first value at -1005.
    EXPECT_EQ(dd.cfy(3), -1005);
    // Five values from -1005 to -1001 come first, so the single 9 of the next line is row 6, the
    // year -1000.
    EXPECT_EQ(dd.cly(3), -1000);
    EXPECT_NEAR(dd.crn(6, 3), 0.009, 1e-12);
}

struct EndCase {
    const char* what;
    std::string text;
    bool stopped;
    const char* message;  // after the file name; "" when none
    int slots;
};

TEST_F(IndexFilesTest, EndsOfFile) {
    const std::string one = dline("ab    ", 1620, cat(vals({1, 2}), fill(8)), "STD");
    const std::string two = dline("ab    ", 1630, cat(vals({1, 2}), fill(8)), "STD");
    const std::string title = std::string(20, ' ') + "t\n";
    // Only a file without a first line is an error. Once a title has been read, running out of
    // lines ends the reading quietly, and a block takes up a slot only if it has a decade line.
    const std::vector<EndCase> cases = {
        {"an empty file", "", true, "Read3", 0},
        {"a title alone", title, false, "", 0},
        {"a title and its header lines", title + "RCS method, Ratios\nAge RCS, STD Chron\n", false, "", 0},
        {"a block that ends with the file", title + one + "\n" + two + "\n", false, "", 1},
        {"a second block that ends during its headers", title + one + "\n" + two + "\n" + title + "RCS method, Ratios\n", false, "", 1},
        {"a block of a single decade line", title + one + "\n", false, "", 1},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = write("end.crn", c.text);
        dd.icf = 0;
        const Outcome o = run([&] { library::read_index(f); });
        EXPECT_EQ(o.stopped, c.stopped);
        // The number of slots is compared only for cases that end without a message.
        if (*c.message == '\0') {
            EXPECT_TRUE(o.messages.empty());
            EXPECT_EQ(dd.icf, c.slots);
        } else {
            ASSERT_EQ(o.messages.size(), 1u);
            // The message names the file when the read of the very first line fails; -1 is the
            // code for end of file.
            const std::string shown = std::string(c.message) == "Read3" ? f : "t";
            EXPECT_EQ(o.messages[0], std::string(c.message) + shown + " fail err =    -1");
        }
    }
    // A single-line block ends at the next title line, whose block follows.
    const std::string f = write("end.crn", title + one + "\n" + std::string(20, ' ') + "second title\n" + one + "\n" + two + "\n");
    dd.icf = 0;
    const Outcome o = run([&] { library::read_index(f); });
    EXPECT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_EQ(dd.icf, 2);
    // The eight fillers after 1621 are dropped, as they end the block.
    EXPECT_EQ(dd.cfy(1), 1620);
    EXPECT_EQ(dd.cly(1), 1621);
    EXPECT_NEAR(dd.crn(2, 1), 0.002, 1e-12);
    EXPECT_EQ(dd.wnam(2).trim(), "second title");
    EXPECT_EQ(dd.cfy(2), 1620);
    EXPECT_EQ(dd.cly(2), 1631);
    // In the second block the same fillers lie inside the span and keep their rows, so row 12 is
    // 1631, the second value of the second line.
    EXPECT_NEAR(dd.crn(12, 2), 0.002, 1e-12);

    // A missing index file stops the program, unlike a missing index save file, which is only
    // reported.
    const Outcome missing = run([&] { library::read_index(path("none.crn")); });
    EXPECT_TRUE(missing.stopped);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0], "'" + path("none.crn") + "' - Does not exist" + hit);
}

TEST_F(IndexFilesTest, ReadingStopsAtTheLastSlot) {
    const std::string b = block("t", {dline("ab    ", 1620, cat(vals({1, 2}), fill(8)), "STD"),
                                      dline("ab    ", 1630, cat(vals({1, 2}), fill(8)), "STD")});
    const std::string f = write("many.crn", b + b + b);
    const std::string limit = std::string("Max CRN limit reached   600") + hit;

    // Two slots are free for three blocks: the first two are read, the third brings the message,
    // and the program goes on.
    dd.icf = 598;
    Outcome o = run([&] { library::read_index(f); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{limit});
    EXPECT_EQ(dd.icf, 600);
    EXPECT_EQ(dd.cfy(600), 1620);
    EXPECT_EQ(dd.cyr(600), 12);

    // The cleared year would be set again if a full table still let a block overwrite the last
    // slot.
    dd.cfy(600) = 0;
    o = run([&] { library::read_index(f); });
    EXPECT_EQ(o.messages, std::vector<std::string>{limit});
    EXPECT_EQ(dd.icf, 600);
    EXPECT_EQ(dd.cfy(600), 0);  // nothing read

    dd.icf = 0;
    o = run([&] { library::read_index(f); });
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(dd.icf, 3);
    o = run([&] { library::read_index(f); });  // appends behind the slots read
    EXPECT_EQ(dd.icf, 6);
}

TEST_F(IndexFilesTest, BlockLongerThanASlotKeepsItsFirst10000Years) {
    // 1000 to 11009: 10010 years, the last line full.
    std::vector<std::string> lines;
    for (int y = 1000; y <= 9990; y += 10) lines.push_back(dline("ab    ", y, vals({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), "STD"));
    std::string text = block("long", lines, 0);
    // Years of five digits take one column from the label: 5 + 5 instead of 6 + 4, so the values
    // still begin after column 10. The four characters cut off are the year field of the helper
    // line.
    for (int y = 10000; y <= 11000; y += 10) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%5d", y);
        text += "ab   " + std::string(buf) + dline("", 0, vals({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), "STD").substr(4) + "\n";
    }
    const std::string f = write("long.crn", text);
    dd.icf = 0;
    const Outcome o = run([&] { library::read_index(f); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("Too many years long  10000") + hit});
    EXPECT_EQ(dd.icf, 1);
    EXPECT_EQ(dd.cfy(1), 1000);
    EXPECT_EQ(dd.cyr(1), 10000);
    // 1000 + 10000 - 1 = 10999, so the ten values of the line for 11000 are left out. Row 10000
    // falls in the lines written with value 2.
    EXPECT_EQ(dd.cly(1), 10999);
    EXPECT_NEAR(dd.crn(10000, 1), 0.002, 1e-12);
}

TEST_F(IndexFilesTest, ChronologySaveFileReadsBackAsAnIndexFile) {
    put_slot(7, ramp("", 1750, 31));
    put_slot(9, ramp("", 1601, 12));
    dd.wnam(7) = "seven";
    dd.wnam(9) = "nine";
    dd.cyr(11) = 0;  // an empty slot in the selection writes no block
    dd.namc = "crns";
    // The selection is deliberately not in slot order: the blocks must follow chc, so slot 9 comes
    // before slot 7.
    dd.chs = 3;
    dd.chc(1) = 9;
    dd.chc(2) = 11;
    dd.chc(3) = 7;
    const std::string f = path("save.crn");
    ASSERT_FALSE(run([&] { library::write_crnsav(f); }).stopped);
    const auto lines = lines_of(slurp(f));
    // A title and two decade lines for 1601 to 1612, then a title and four lines for 1750 to 1780.
    // No header lines are written between them.
    ASSERT_EQ(lines.size(), 1u + 2u + 1u + 4u);
    EXPECT_EQ(lines[0], std::string(20, ' ') + "nine                ");
    EXPECT_EQ(lines[1].substr(0, 10), "crns  1601");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "CRN");

    dd.icf = 0;
    ASSERT_FALSE(run([&] { library::read_index(f); }).stopped);
    ASSERT_EQ(dd.icf, 2);
    EXPECT_EQ(dd.wnam(1).trim(), "nine");
    EXPECT_EQ(dd.wnam(2).trim(), "seven");
    EXPECT_EQ(dd.cfy(1), 1601);
    EXPECT_EQ(dd.cly(1), 1612);
    EXPECT_EQ(dd.cfy(2), 1750);
    EXPECT_EQ(dd.cly(2), 1780);
    // The ramp's counts run 1 to 5 and start again; row r holds index r - 1.
    for (int r = 1; r <= 31; ++r) EXPECT_EQ(dd.num(r, 2), 1 + (r - 1) % 5);

    // Error 2 is "no such file or directory". A failed open is shown without stopping the program.
    const Outcome o = run([&] { library::write_crnsav(path("no/dir/save.crn")); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Open" + path("no/dir/save.crn") + " fail err =     2"});
}

// Slots 3 (1600-1990) and 5 (1700-2000) with values 1 + (y - 1500) / 1000 and
// 2 - (y - 1500) / 1000.
void two_spans() {
    dd.cfy(3) = 1600;
    dd.cly(3) = 1990;
    dd.cyr(3) = 391;
    dd.cfy(5) = 1700;
    dd.cly(5) = 2000;
    dd.cyr(5) = 301;
    dd.wnam(3) = "early";
    dd.wnam(5) = "late";
    for (int y = 1600; y <= 1990; ++y) dd.crn(y - 1599, 3) = 1.0 + (y - 1500) / 1000.0;
    for (int y = 1700; y <= 2000; ++y) dd.crn(y - 1699, 5) = 2.0 - (y - 1500) / 1000.0;
    dd.chs = 2;
    dd.chc(1) = 3;
    dd.chc(2) = 5;
}

TEST_F(IndexFilesTest, IndexSaveFileRoundTrip) {
    two_spans();
    dd.namc = "crns";
    const std::string f = path("index.sav");
    ASSERT_FALSE(run([&] { library::write_indsav(f); }).stopped);
    EXPECT_EQ(dd.namc.trim(), "crns");
    const auto lines = lines_of(slurp(f));
    // Two entry lines, one summary line and a row for each year from 1600 to 2000.
    ASSERT_EQ(lines.size(), 3u + 401u);
    EXPECT_EQ(lines[0], "   1  1600  1990  early               ");
    EXPECT_EQ(lines[1], "   2  1700  2000  late                ");
    // The summary gives the number of entries and the earliest first and latest last year over all
    // of them, which sets how many rows follow.
    EXPECT_EQ(lines[2], "   2  1600  2000                      ");
    // A slot without data in a year is written as -9.999.
    EXPECT_EQ(lines[3], "  1600  1.100 -9.999");
    EXPECT_EQ(lines[3 + 100], "  1700  1.200  1.800");
    EXPECT_EQ(lines[3 + 400], "  2000 -9.999  1.500");

    dd.cfy(3) = dd.cfy(5) = 0;
    // Rows 500 and 501 lie beyond the 301 years that slot 2 receives. Their values stay, and the
    // flags follow from them: 1 for 1.5, 0 for -9.99.
    dd.crn(500, 2) = 1.5;  // a slot the file does not fill still gets its flags
    dd.crn(501, 2) = -9.99;
    // The count is replaced here, not added to as in read_index, so the 17 must give way to 2.
    dd.icf = 17;
    ASSERT_FALSE(run([&] { library::read_indsav(f); }).stopped);
    EXPECT_EQ(dd.icf, 2);
    EXPECT_EQ(dd.chs, 1);
    EXPECT_EQ(dd.chc(1), 1);
    EXPECT_EQ(dd.cfy(1), 1600);
    EXPECT_EQ(dd.cly(1), 1990);
    EXPECT_EQ(dd.cyr(1), 391);
    EXPECT_EQ(dd.cfy(2), 1700);
    EXPECT_EQ(dd.cly(2), 2000);
    EXPECT_EQ(dd.cyr(2), 301);
    EXPECT_EQ(dd.wnam(2).trim(), "late");
    for (int y = 1600; y <= 1990; ++y) {
        // The file keeps three decimals, so half a unit of the last one is allowed.
        EXPECT_NEAR(dd.crn(y - 1599, 1), 1.0 + (y - 1500) / 1000.0, 5e-4) << y;
        EXPECT_EQ(dd.okc(y - 1599, 1), 1);
    }
    for (int y = 1700; y <= 2000; ++y) {
        EXPECT_NEAR(dd.crn(y - 1699, 2), 2.0 - (y - 1500) / 1000.0, 5e-4) << y;
        EXPECT_EQ(dd.okc(y - 1699, 2), 1);
    }
    EXPECT_EQ(dd.okc(500, 2), 1);
    EXPECT_EQ(dd.okc(501, 2), 0);
}

TEST_F(IndexFilesTest, IndexSaveFileOfMoreThan600Slots) {
    for (int s = 1; s <= 600; ++s) {
        // First years cycle through 1901, 1902 and 1900, so neighbouring slots differ and a value
        // read into the wrong slot would show.
        dd.cfy(s) = 1900 + s % 3;
        dd.cly(s) = dd.cfy(s) + 1;
        dd.cyr(s) = 2;
        dd.crn(1, s) = s / 1000.0;
        dd.crn(2, s) = 0.5;
        dd.chc(s) = s;
    }
    // The selection may be longer than the slot table. The writer puts out all 601 entries, and
    // the reader keeps the first 600 and reports the limit.
    dd.chc(601) = 600;  // one slot twice
    dd.chs = 601;
    const std::string f = path("big.sav");
    ASSERT_FALSE(run([&] { library::write_indsav(f); }).stopped);
    // Slot 1 is spoiled after writing, so its values below can only come from the file.
    dd.cfy(1) = 0;
    dd.crn(1, 1) = 0.0;
    const Outcome o = run([&] { library::read_indsav(f); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{std::string("Max CRN limit reached   600") + hit});
    EXPECT_EQ(dd.icf, 600);
    EXPECT_EQ(dd.cfy(1), 1901);
    EXPECT_NEAR(dd.crn(1, 1), 0.001, 1e-12);
    EXPECT_NEAR(dd.crn(1, 599), 0.599, 1e-12);
    EXPECT_EQ(dd.cfy(600), 1900);
    EXPECT_NEAR(dd.crn(2, 600), 0.5, 1e-12);
}

TEST_F(IndexFilesTest, IndexSaveFileFailures) {
    // A span longer than a slot: refused, the slots as they were.
    const std::string longer = write("long.sav", "   1  1000 11000  far\n   1  1000 11000\n");
    dd.cfy(1) = 1234;
    Outcome o = run([&] { library::read_indsav(longer); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Too many years " + longer + " far  10000" + hit});
    EXPECT_EQ(dd.cfy(1), 1234);

    // Fewer rows than years.
    const std::string short_rows = write("short.sav", "   1  1900  1902  a\n   1  1900  1902\n  1900  1.000\n  1901  1.000\n");
    o = run([&] { library::read_indsav(short_rows); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Read2" + short_rows + " fail err =    -1"});

    // A summary that does not count the entries, and an entry ending before it starts.
    for (const char* text : {"   1  1900  1902  a\n   5  1900  1902\n", "   1  1900  1800  a\n   1  1900  1800\n"}) {
        const std::string f = write("bad.sav", text);
        o = run([&] { library::read_indsav(f); });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.messages, std::vector<std::string>{"Read1" + f + " fail err =  5010"});
    }

    // No file: the open is shown and the program goes on.
    o = run([&] { library::read_indsav(path("none.sav")); });
    EXPECT_FALSE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"Open" + path("none.sav") + " fail err =     2"});

    two_spans();
    // On Linux /dev/full can be opened but refuses every write with error 28, no space left. A
    // failed write stops the program, where a failed open does not.
    o = run([&] { library::write_indsav("/dev/full"); });
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.messages, std::vector<std::string>{"write1/dev/full fail err =    28"});
}

}  // namespace
