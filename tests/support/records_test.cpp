// Edit-descriptor records: reading, writing, reversion, free format, rounding,
// descriptor errors and robustness against arbitrary lines.
#include "support/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_status.h"

namespace {

using rcs::Field;
using rcs::OutValue;

// Targets for a table row: kinds 'i' int, 'd' double, 's' std::string, 't' a
// 6-character fixed text. Untouched targets keep their start value (-99, "?").
struct Targets {
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<rcs::Text<6>> texts;
    std::vector<Field> fields;
    std::string kinds;

    explicit Targets(const std::string& k) : kinds(k) {
        ints.assign(k.size(), -99);
        doubles.assign(k.size(), -99.0);
        strings.assign(k.size(), "?");
        texts.assign(k.size(), rcs::Text<6>("?"));
        for (std::size_t n = 0; n < k.size(); ++n) {
            switch (k[n]) {
                case 'i': fields.push_back({Field::Kind::Int, &ints[n], 1}); break;
                case 'd': fields.push_back({Field::Kind::Double, &doubles[n], 1}); break;
                case 's': fields.push_back({Field::Kind::String, &strings[n], 1}); break;
                default: fields.push_back({Field::Kind::Chars, texts[n].data(), 6}); break;
            }
        }
    }
    // The value of target n as text: ints and texts as they stand, doubles
    // compared exactly against the expected decimal (both correctly rounded).
    void expect(const std::vector<std::string>& want, const std::string& where) const {
        ASSERT_EQ(want.size(), kinds.size()) << where;
        for (std::size_t n = 0; n < kinds.size(); ++n) {
            switch (kinds[n]) {
                case 'i': EXPECT_EQ(std::to_string(ints[n]), want[n]) << where << " target " << n; break;
                case 'd': EXPECT_EQ(doubles[n], std::stod(want[n])) << where << " target " << n; break;
                case 's': EXPECT_EQ(strings[n], want[n]) << where << " target " << n; break;
                default: EXPECT_EQ(texts[n].str(), want[n]) << where << " target " << n; break;
            }
        }
    }
};

constexpr int ok = rcs::ios_ok;
constexpr int bad = rcs::ios_bad_record;

// Runs one read through `read` on fresh targets and checks status and values.
template <class Read>
void check_read(const char* kinds, int status, const std::vector<std::string>& want, const std::string& where,
                Read read) {
    Targets t(kinds);
    EXPECT_EQ(read(t.fields), status) << where;
    t.expect(want, where);
}

struct ReadCase {
    const char* line;
    const char* fmt;
    const char* kinds;
    int status;
    std::vector<std::string> want;
};

TEST(RecordRead, Table) {
    const std::vector<ReadCase> cases = {
        // I: right-justified integers, blanks ignored, all blank reads 0, short lines padded.
        {"  12  345", "(I4,I5)", "ii", ok, {"12", "345"}},
        {" 1 2", "(I4)", "i", ok, {"12"}},
        {"    ", "(I4)", "i", ok, {"0"}},
        {"", "(I4,F6.2)", "id", ok, {"0", "0"}},
        {"  12", "(I4,I4)", "ii", ok, {"12", "0"}},
        {"  -7+7", "(I4,I2)", "ii", ok, {"-7", "7"}},
        {"-  7", "(I4)", "i", ok, {"-7"}},
        {"  42", "(I4)", "d", ok, {"42"}},
        {"2147483647", "(I10)", "i", ok, {"2147483647"}},
        {"-2147483648", "(I11)", "i", ok, {"-2147483648"}},
        // I fields that do not read as integers.
        {"12a4", "(I4)", "i", bad, {"-99"}},
        {"1-2", "(I3)", "i", bad, {"-99"}},
        {"  - ", "(I4)", "i", bad, {"-99"}},
        {"1.5", "(I3)", "i", bad, {"-99"}},
        {"--5", "(I3)", "i", bad, {"-99"}},
        {"2147483648", "(I10)", "i", bad, {"-99"}},
        {"-2147483649", "(I11)", "i", bad, {"-99"}},
        {"99999999999999999999", "(I20)", "i", bad, {"-99"}},
        // A bad field stops the read; earlier targets keep what they read.
        {"  1  x  3", "(3I3)", "iii", bad, {"1", "-99", "-99"}},
        // F: no point means the last d digits are decimals; a point overrides d.
        {"  1234", "(F6.2)", "d", ok, {"12.34"}},
        {"  12.5", "(F6.2)", "d", ok, {"12.5"}},
        {"  -123", "(F6.3)", "d", ok, {"-0.123"}},
        {" 1 2 . 5", "(F8.0)", "d", ok, {"12.5"}},
        {"-.25", "(F4.0)", "d", ok, {"-0.25"}},
        {" 1.5E3", "(F6.1)", "d", ok, {"1500"}},
        {" 1.5D3", "(F6.1)", "d", ok, {"1500"}},
        {"1.5e-2", "(F6.1)", "d", ok, {"0.015"}},
        {"  1.5-2", "(F7.0)", "d", ok, {"0.015"}},
        {"  12E2", "(F6.1)", "d", ok, {"120"}},
        {"      ", "(F6.2)", "d", ok, {"0"}},
        {"    0.1234567890123456789", "(F25.0)", "d", ok, {"0.1234567890123456789"}},
        {"1.2.3", "(F5.0)", "d", bad, {"-99"}},
        {"abc", "(F3.0)", "d", bad, {"-99"}},
        {"  1E", "(F4.0)", "d", bad, {"-99"}},
        {"  E5", "(F4.0)", "d", bad, {"-99"}},
        {"   .", "(F4.0)", "d", bad, {"-99"}},
        {"1E999", "(F5.0)", "d", bad, {"-99"}},
        {" NaN", "(F4.0)", "d", bad, {"-99"}},
        // L: first non-blank letter after an optional point.
        {"  T .F", "(L3,L3)", "ii", ok, {"1", "0"}},
        {".true.", "(L6)", "i", ok, {"1"}},
        {"  f", "(L3)", "i", ok, {"0"}},
        {"   ", "(L3)", "i", ok, {"0"}},
        {"  X", "(L3)", "i", bad, {"-99"}},
        {". T", "(L3)", "i", ok, {"1"}},
        {" . f", "(L4)", "i", ok, {"0"}},
        {"..T", "(L3)", "i", bad, {"-99"}},
        {". 1", "(L3)", "i", bad, {"-99"}},
        // A into a 6-character text: rightmost characters of a wider field,
        // left-justified and padded from a narrower one; A alone takes 6 columns.
        {"abcdefgh", "(A8)", "t", ok, {"cdefgh"}},
        {"abc", "(A3)", "t", ok, {"abc   "}},
        {"abcdefgh", "(A)", "t", ok, {"abcdef"}},
        {"ab", "(A4)", "t", ok, {"ab    "}},
        {"ab", "(2X,A4)", "t", ok, {"      "}},
        // A into a std::string: the w columns (padded), A alone the rest of the line.
        {"ab", "(A4)", "s", ok, {"ab  "}},
        {"hello world", "(A)", "s", ok, {"hello world"}},
        {"hello", "(2X,A)", "s", ok, {"llo"}},
        {"hello", "(9X,A)", "s", ok, {""}},
        // nX, quoted text (its columns skipped), repeat counts and groups, case.
        {"xxxx  12", "(4X,I4)", "i", ok, {"12"}},
        {"abc  5", "('abc',I3)", "i", ok, {"5"}},
        {"   1   2   3   4", "(4I4)", "iiii", ok, {"1", "2", "3", "4"}},
        {" 1  2 3  4", "(2(I2,I3))", "iiii", ok, {"1", "2", "3", "4"}},
        {"  12  3.50", "(i4,f6.2)", "id", ok, {"12", "3.5"}},
        {"  12  3.50", "( I 4 , F 6 . 2 )", "id", ok, {"12", "3.5"}},
        // A Tucson decadal line; the 6-character target keeps the name's rightmost 6.
        {"YML01   1990   123   456  -999", "(A8,I4,10I6)", "tiiiiii",
         ok, {"L01   ", "1990", "123", "456", "-999", "0", "0"}},
        // Fewer targets than descriptors: the rest of the line is ignored.
        {"  12  34", "(I4,I4)", "i", ok, {"12"}},
        // More targets than descriptors on one line: the rest stay untouched.
        {"  12  34", "(I4)", "ii", ok, {"12", "-99"}},
    };
    for (const ReadCase& c : cases)
        check_read(c.kinds, c.status, c.want, std::string("line \"") + c.line + "\" fmt " + c.fmt,
                   [&](const std::vector<Field>& f) { return rcs::read_fields(c.line, c.fmt, f); });
}

TEST(RecordRead, RealOverflowByMagnitudeUnderflowToZero) {
    // Whether a real is too large depends on its digits and its exponent together:
    // 1 followed by 400 zeros is 1e400 even without an exponent letter.
    const std::string z300(300, '0'), z310(310, '0'), z400(400, '0');
    struct Case {
        std::string line;
        std::string fmt;
        int status;
        double want;
    };
    const std::vector<Case> cases = {
        {"1" + z400, "(F401.0)", bad, -99.0},                         // 1e400
        {"1" + z300 + "E10", "(F304.0)", bad, -99.0},                 // 1e310
        {"1" + z310, "(F311.5)", ok, 1e305},                          // d = 5 shifts 1e310 down
        {"1" + z400 + "E-300", "(F406.0)", ok, 1e100},                // large digits, small exponent
        {"0." + z400 + "1", "(F403.0)", ok, 0.0},                     // 1e-401 underflows
        {"0." + z400 + "1E700", "(F408.0)", ok, 1e299},               // small digits, large exponent
        {"1E-400", "(F6.0)", ok, 0.0},
        {"-1E-400", "(F7.0)", ok, 0.0},
        {"-1E400", "(F6.0)", bad, -99.0},
    };
    for (const Case& c : cases) {
        double v = -99.0;
        EXPECT_EQ(rcs::read_record(c.line, c.fmt, v), c.status) << c.fmt;
        EXPECT_EQ(v, c.want) << c.fmt;
    }
}

TEST(RecordRead, TemplatesAndSpans) {
    rcs::Text<8> name;
    int year = 0;
    int v[10];
    std::fill(v, v + 10, -1);
    ASSERT_EQ(rcs::read_record("ABC01   1990   123   456", "(A8,I4,10I6)", name, year, std::span<int>(v, 10)),
              rcs::ios_ok);
    EXPECT_EQ(name.str(), "ABC01   ");
    EXPECT_EQ(year, 1990);
    EXPECT_EQ(v[0], 123);
    EXPECT_EQ(v[1], 456);
    EXPECT_EQ(v[9], 0);  // beyond the line: blanks read as 0
}

TEST(RecordRead, StreamReadsFurtherLinesOnReversion) {
    {
        std::istringstream in("  1  2  3\r\n  4  5\n  6\n");
        int a[5];
        ASSERT_EQ(rcs::read_record(in, "(3I3)", std::span<int>(a, 5)), rcs::ios_ok);
        EXPECT_EQ(std::vector<int>(a, a + 5), (std::vector<int>{1, 2, 3, 4, 5}));
        // The second line was used up by that record; the next read starts at "  6".
        int b = -1;
        ASSERT_EQ(rcs::read_record(in, "(I3)", b), rcs::ios_ok);
        EXPECT_EQ(b, 6);
        EXPECT_EQ(rcs::read_record(in, "(I3)", b), rcs::ios_eof);
    }
    {
        // Reversion restarts at the last top-level group: each further line holds one I3.
        std::istringstream in(" 1  2\n  3\n  4\n");
        int a[4];
        ASSERT_EQ(rcs::read_record(in, "(I2,(I3))", std::span<int>(a, 4)), rcs::ios_ok);
        EXPECT_EQ(std::vector<int>(a, a + 4), (std::vector<int>{1, 2, 3, 4}));
    }
    {
        // Twelve values of a compact series in "(10F6.0)".
        std::istringstream in("   100   200   300   400   500   600   700   800   900  1000\n  1100  1.25\n");
        double x[12];
        ASSERT_EQ(rcs::read_record(in, "(10F6.0)", std::span<double>(x, 12)), rcs::ios_ok);
        EXPECT_EQ(x[0], 100.0);
        EXPECT_EQ(x[9], 1000.0);
        EXPECT_EQ(x[10], 1100.0);
        EXPECT_EQ(x[11], 1.25);
    }
    {
        std::istringstream in("  1  2\n");
        int a[3];
        EXPECT_EQ(rcs::read_record(in, "(2I3)", std::span<int>(a, 3)), rcs::ios_eof);
    }
    {
        std::istringstream in("  1  2\n  x\n");
        int a[3];
        EXPECT_EQ(rcs::read_record(in, "(2I3)", std::span<int>(a, 3)), rcs::ios_bad_record);
    }
    {
        std::istringstream in("");
        int a = 0;
        EXPECT_EQ(rcs::read_record(in, "(I3)", a), rcs::ios_eof);
    }
}

OutValue iv(long long x) { return {Field::Kind::Int, x, 0.0, {}}; }
OutValue dv(double x) { return {Field::Kind::Double, 0, x, {}}; }
OutValue sv(const char* x) { return {Field::Kind::String, 0, 0.0, x}; }

struct WriteCase {
    const char* fmt;
    std::vector<OutValue> values;
    const char* want;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(RecordWrite, Table) {
    // Expected F texts follow from the exact decimal value of each double
    // (e.g. 2.675 is 2.67499999999999982236..., 4.45 is 4.45000000000000017763...,
    // -0.005 is -0.00500000000000000010408..., 99.96 is 99.959999999999993747...).
    const std::vector<WriteCase> cases = {
        {"(I6)", {iv(42)}, "    42"},
        {"(I6)", {iv(-42)}, "   -42"},
        {"(I3)", {iv(1234)}, "***"},
        {"(I3)", {iv(-99)}, "-99"},
        {"(I2)", {iv(-99)}, "**"},
        {"(F8.3)", {dv(3.14159)}, "   3.142"},
        {"(F6.2)", {dv(0.125)}, "  0.13"},
        {"(F6.2)", {dv(-0.125)}, " -0.13"},
        {"(F6.2)", {dv(2.675)}, "  2.67"},
        {"(F5.2)", {dv(1.005)}, " 1.00"},
        {"(F4.1)", {dv(4.35)}, " 4.3"},
        {"(F4.1)", {dv(4.45)}, " 4.5"},
        {"(F3.0)", {dv(0.5)}, " 1."},
        {"(F3.0)", {dv(-0.5)}, "-1."},
        {"(F3.0)", {dv(2.5)}, " 3."},
        {"(F4.0)", {dv(-2.5)}, " -3."},
        {"(F3.0)", {dv(0.4)}, " 0."},
        {"(F3.0)", {dv(-0.4)}, " 0."},
        {"(F5.2)", {dv(-0.0)}, " 0.00"},
        {"(F5.2)", {dv(-0.001)}, " 0.00"},
        {"(F5.2)", {dv(-0.005)}, "-0.01"},
        {"(F3.2)", {dv(0.5)}, ".50"},
        {"(F4.2)", {dv(-0.5)}, "-.50"},
        {"(F4.2)", {dv(0.5)}, "0.50"},
        {"(F6.1)", {dv(12345.6)}, "******"},
        {"(F5.1)", {dv(99.96)}, "100.0"},
        {"(F4.1)", {dv(99.96)}, "****"},
        {"(F6.1)", {iv(3)}, "   3.0"},
        {"(F25.0)", {dv(1e20)}, "   100000000000000000000."},
        {"(F8.3)", {dv(1e-300)}, "   0.000"},
        {"(F25.20)", {dv(0.1)}, "   0.10000000000000000555"},
        {"(F8.3)", {dv(nan)}, "     NaN"},
        {"(F3.1)", {dv(nan)}, "NaN"},
        {"(F2.0)", {dv(nan)}, "**"},
        {"(F5.1)", {dv(inf)}, "  Inf"},
        {"(F5.1)", {dv(-inf)}, " -Inf"},
        {"(F3.1)", {dv(-inf)}, "***"},
        {"(A5)", {sv("abc")}, "  abc"},
        {"(A2)", {sv("abc")}, "ab"},
        {"(A)", {sv("abc")}, "abc"},
        {"(L3,L1)", {iv(1), iv(0)}, "  TF"},
        {"(I2,3X,I2)", {iv(1), iv(2)}, " 1    2"},
        {"('Col ',I2,' = x')", {iv(5)}, "Col  5 = x"},
        {"('it''s')", {}, "it's"},
        {"(\"say \"\"hi\"\"\")", {}, "say \"hi\""},
        {"(I3,\"=N\",I3,'=I ',A3)", {iv(10), iv(1990), sv("ab")}, " 10=N***=I  ab"},
        {"(1X'a'I2)", {iv(7)}, " a 7"},
        {"('Title')", {}, "Title"},
        {"()", {}, ""},
        {"(I6)", {}, ""},
        // After the last value, texts up to the next data descriptor are written.
        {"(I2,' a',I2,' b')", {iv(1)}, " 1 a"},
        {"(I2,2(I2,F4.1))", {iv(1), iv(2), dv(0.5), iv(3), dv(1.5)}, " 1 2 0.5 3 1.5"},
        // Reversion: a new line at the last top-level group, or at the start.
        {"(2I3)", {iv(1), iv(2), iv(3), iv(4), iv(5)}, "  1  2\n  3  4\n  5"},
        {"(I4,2(I2,I1))", {iv(1000), iv(1), iv(2), iv(3), iv(4), iv(5), iv(6), iv(7)}, "1000 12 34\n 56 7"},
        {"(I1,(I1,(I1)),I1)", {iv(1), iv(2), iv(3), iv(4), iv(5), iv(6), iv(7)}, "1234\n567"},
        {"(I1,2(I1),3(I1))", {iv(1), iv(2), iv(3), iv(4), iv(5), iv(6), iv(7), iv(8), iv(9)}, "123456\n789"},
        {"(A4,2I3)", {sv("ab"), iv(1), iv(2), sv("cd"), iv(3)}, "  ab  1  2\n  cd  3"},
    };
    for (const WriteCase& c : cases) EXPECT_EQ(rcs::format_values(c.fmt, c.values), c.want) << c.fmt;
}

TEST(RecordWrite, TemplatesAndStream) {
    rcs::Text<6> t("ab");
    const int v[3] = {1, 2, 3};
    EXPECT_EQ(rcs::format_record("(A,3I2,F5.1)", t, std::span<const int>(v, 3), 2.25), "ab     1 2 3  2.3");
    std::ostringstream out;
    rcs::write_record(out, "(I2)", 5);
    rcs::write_free(out, 5);
    EXPECT_EQ(out.str(), " 5\n           5\n");
}

TEST(RecordWrite, FreeFormat) {
    // Expected digits from the exact decimal value of each double, cut to 17
    // significant digits and rounded half away from zero.
    auto r25 = [](const std::string& s) { return std::string(25 - s.size(), ' ') + s; };
    const std::vector<std::pair<double, std::string>> reals = {
        {1.0, "1.0000000000000000"},
        {0.1, "0.10000000000000001"},
        {1.0 / 3.0, "0.33333333333333331"},
        {-2.5, "-2.5000000000000000"},
        {123456.789, "123456.78900000000"},
        {0.0, "0.0000000000000000"},
        {-0.0, "0.0000000000000000"},
        {0.01, "1.0000000000000000E-02"},
        {1e20, "1.0000000000000000E+20"},
        {1e16, "1.0000000000000000E+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {-5e-324, "-4.9406564584124654E-324"},
        {2.2250738585072009e-308, "2.2250738585072009E-308"},  // largest subnormal: the longest expansion
        {nan, "NaN"},
        {-inf, "-Inf"},
    };
    for (const auto& [x, s] : reals) EXPECT_EQ(rcs::format_free(x), " " + r25(s)) << s;
    EXPECT_EQ(rcs::format_free(5), "           5");
    EXPECT_EQ(rcs::format_free(-1234567890), " -1234567890");
    EXPECT_EQ(rcs::format_free("Series", 3, 2.0), " Series          3" + r25("2.0000000000000000"));
}

TEST(RecordRead, FreeFormat) {
    struct FreeCase {
        const char* line;
        const char* kinds;
        int status;
        std::vector<std::string> want;
    };
    const std::vector<FreeCase> cases = {
        {"1 2.5 abc", "ids", ok, {"1", "2.5", "abc"}},
        {"  1,2, ,4", "iiii", ok, {"1", "2", "-99", "4"}},
        {"1,,3", "iii", ok, {"1", "-99", "3"}},
        {"'it''s a' 3", "si", ok, {"it's a", "3"}},
        {"\"x y\",abcdefgh", "st", ok, {"x y", "abcdef"}},
        {"1\t2 1e3 -1.5D-1", "iidd", ok, {"1", "2", "1000", "-0.15"}},
        {"7 8 9", "ii", ok, {"7", "8"}},
        {"1 2", "iii", rcs::ios_eof, {"1", "2", "-99"}},
        {"   ", "i", rcs::ios_eof, {"-99"}},
        {"1 x", "ii", bad, {"1", "-99"}},
        {"1.5", "i", bad, {"-99"}},
        {"'5'", "i", bad, {"-99"}},
        {"'abc", "s", bad, {"?"}},
        {"99999999999", "i", bad, {"-99"}},
    };
    for (const FreeCase& c : cases)
        check_read(c.kinds, c.status, c.want, std::string("free line \"") + c.line + "\"",
                   [&](const std::vector<Field>& f) { return rcs::read_free_fields(c.line, f); });
    int a = 0;
    double b = 0;
    std::string s;
    EXPECT_EQ(rcs::read_free(" 12 , 0.5 name", a, b, s), rcs::ios_ok);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(s, "name");
}

TEST(RoundHalfAway, ExactOnHalvesAndNearHalves) {
    const std::vector<std::pair<double, long long>> cases = {
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {2.5, 3},
        {-2.5, -3},
        {2.4999999999999996, 2},
        {0.49999999999999994, 0},  // adding 0.5 in floating point would give 1
        {-0.49999999999999994, 0},
        {4503599627370497.0, 4503599627370497LL},  // 2^52 + 1: x + 0.5 rounds to 2^52 + 2
        {-4503599627370497.0, -4503599627370497LL},
        {nan, 0},
        {1e300, std::numeric_limits<long long>::max()},
        {-1e300, std::numeric_limits<long long>::min()},
    };
    for (const auto& [x, want] : cases) EXPECT_EQ(rcs::round_half_away(x), want) << x;
}

TEST(Descriptor, UnknownOrMalformedThrows) {
    const char* fmts[] = {
        "I4",     "(I4",     "(I4))",  "(Q4)",    "(E10.3)",  "(F8)",      "(I)",    "(I4.2)",
        "(0I4)",  "(L)",     "('abc)", "(I4 I4)", "(/)",      "(I4,)",     "(,I4)",  "()x",
        "(A0)",   "(F8.)",   "(3'ab')", "(G12.4)", "(1000000I4)", "(1000(1000I4))", "", "(T5,I2)",
    };
    for (const char* f : fmts) EXPECT_THROW((void)rcs::format_values(f, {}), rcs::BadDescriptor) << f;
    // Groups nested without end are refused, not followed down the stack.
    const std::string deep = "(" + std::string(200000, '(') + "I4" + std::string(200000, ')') + ")";
    EXPECT_THROW((void)rcs::format_values(deep, {}), rcs::BadDescriptor);
    EXPECT_EQ(rcs::format_record("(((((I2)))))", 7), " 7");
    int i = 0;
    double d = 0;
    EXPECT_THROW((void)rcs::format_record("(I4)", 1.5), rcs::BadDescriptor);
    EXPECT_THROW((void)rcs::format_record("(A4)", 1), rcs::BadDescriptor);
    EXPECT_THROW((void)rcs::format_record("(F4.1)", "x"), rcs::BadDescriptor);
    EXPECT_THROW((void)rcs::read_record("  12", "(F4.1)", i), rcs::BadDescriptor);
    EXPECT_THROW((void)rcs::read_record("  12", "(A4)", d), rcs::BadDescriptor);
    // Values that no descriptor could ever take would loop for ever.
    EXPECT_THROW((void)rcs::format_record("('x')", 1), rcs::BadDescriptor);
    EXPECT_THROW((void)rcs::format_record("(I2,(' x'))", 1, 2), rcs::BadDescriptor);
    std::istringstream in("1\n2\n");
    EXPECT_THROW((void)rcs::read_record(in, "(I1,('x'))", i, i), rcs::BadDescriptor);
}

TEST(Descriptor, ManyDistinctDescriptorsStayCorrect) {
    // More descriptors than the cache keeps: each still reads by its own layout.
    for (int w = 1; w <= 700; ++w) {
        std::string fmt = "(" + std::to_string(w) + "X,I3)";
        std::string line = std::string(static_cast<std::size_t>(w), 'z') + "  7";
        int v = 0;
        ASSERT_EQ(rcs::read_record(line, fmt, v), rcs::ios_ok) << fmt;
        ASSERT_EQ(v, 7) << fmt;
        ASSERT_EQ(rcs::read_record("  4  5", "(I3,I3)", v, v), rcs::ios_ok);
        ASSERT_EQ(v, 5);
    }
}

TEST(Robustness, ArbitraryLinesAndDescriptors) {
    std::mt19937 gen(20261221);
    rcs::Text<30> t;
    rcs::Text<12> name;
    rcs::Text<8> vf;
    std::string s;
    int iv10[10];
    double dv10[10];
    int a = 0, b = 0, c = 0, e = 0;
    auto okay = [](int st) { return st == rcs::ios_ok || st == rcs::ios_bad_record; };
    for (int round = 0; round < 300; ++round) {
        std::size_t n = round % 10 == 0 ? 100000 : gen() % 200;
        std::string line(n, ' ');
        for (char& ch : line) ch = static_cast<char>(round % 2 ? 32 + gen() % 95 : gen() % 256);
        if (round % 3 == 0)  // mostly digits and blanks, so that fields often read
            for (char& ch : line) ch = " 0123456789.-+E"[gen() % 15];
        EXPECT_TRUE(okay(rcs::read_record(line, "(A8,I4,10I6)", t, a, std::span<int>(iv10, 10))));
        EXPECT_TRUE(okay(rcs::read_record(line, "(6X,I4,10(I4,I3))", a, std::span<int>(iv10, 10))));
        EXPECT_TRUE(okay(rcs::read_record(line, "(L2,3I3,2X,A30)", a, b, c, e, t)));
        EXPECT_TRUE(okay(rcs::read_record(line, "(1X,I7,2X,I8,3X,A12,35X,I3,A8)", a, b, name, c, vf)));
        (void)rcs::read_record(line, "(A)", s);
        (void)rcs::read_record(line, "(10F8.3)", std::span<double>(dv10, 10));
        (void)rcs::read_free(line, s, iv10[0], dv10[0], t);
    }
    // Arbitrary descriptor strings either parse or throw BadDescriptor.
    const std::string alphabet = "()IFALXE0123456789.,' \"";
    for (int round = 0; round < 3000; ++round) {
        std::string f;
        std::size_t n = 1 + gen() % 16;
        f += '(';
        for (std::size_t k = 0; k < n; ++k) f += alphabet[gen() % alphabet.size()];
        f += ')';
        try {
            double d = 0;
            (void)rcs::read_record("  12 3.5 T abc 999999 1.5E3", f, a, d, s);
            (void)rcs::format_record(f, 1, 2.5);
        } catch (const rcs::BadDescriptor&) {
        }
    }
}

// The fixed-column fast path reads an I field exactly as the general interpreter
// does, whether the line has columns before the field (the field is loaded as one
// word with them) or not, and whether the line ends inside the field.
struct IntAtCase {
    const char* field;  // the field's columns; a line may end inside it
    bool reads;
    int value;
};
const IntAtCase int_at_cases[] = {
    {"   123", true, 123},     {"  -123", true, -123},      {"123456", true, 123456}, {"      ", true, 0},
    {"", true, 0},             {"  12", true, 12},          {" 1 2  ", true, 12},     {"   +12", true, 12},
    {"  - 12", true, -12},     {"    -0", true, 0},         {"   -  ", false, 0},     {"  1-2 ", false, 0},
    {"  12x ", false, 0},      {"  --1 ", false, 0},        {"  +-1 ", false, 0},     {"  12- ", false, 0},
    {"   1.0", false, 0},      {"-99999", true, -99999},    {"999999", true, 999999}, {"  \t 1", false, 0},
    {"0000 7", true, 7},       {"  -999", true, -999},
};

TEST(RecordRead, IntFieldAtFixedColumns) {
    for (const IntAtCase& c : int_at_cases) {
        for (const std::string& before : {std::string(), std::string("X"), std::string("ABCDEFGHIJ")}) {
            const std::string line = before + c.field;
            SCOPED_TRACE("[" + line + "]");
            int v = -77;
            EXPECT_EQ(rcs::read_int_at<6>(line, before.size(), v), c.reads);
            EXPECT_EQ(v, c.reads ? c.value : -77);  // untouched when it does not read
            // The general interpreter agrees.
            int g = -77;
            const std::string fmt = before.empty() ? "(I6)" : "(" + std::to_string(before.size()) + "X,I6)";
            EXPECT_EQ(rcs::read_record(line, fmt, g), c.reads ? rcs::ios_ok : rcs::ios_bad_record);
            if (c.reads) {
                EXPECT_EQ(g, c.value);
            }
        }
    }
    // A NUL byte is no digit, and the fields of other widths keep to their columns.
    int v = -77;
    EXPECT_FALSE(rcs::read_int_at<6>(std::string_view("ABCD  \0 12", 10), 4, v));
    EXPECT_TRUE(rcs::read_int_at<4>("ABC     1905   123", 8, v));
    EXPECT_EQ(v, 1905);
    EXPECT_TRUE(rcs::read_int_at<8>("-1234567", 0, v));
    EXPECT_EQ(v, -1234567);
    EXPECT_TRUE(rcs::read_int_at<8>("xx99999999", 2, v));
    EXPECT_EQ(v, 99999999);
    EXPECT_TRUE(rcs::read_int_at<1>("x7", 1, v));
    EXPECT_EQ(v, 7);
}

}  // namespace
