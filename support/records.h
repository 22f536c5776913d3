// Records read and written through edit descriptors such as "(A8,I4,10I6)".
//
// Every record layout of the system is given as a descriptor string; this module
// interprets it. Targets and values are passed as typed fields: int (I and L
// descriptors; L stores 0/1), double (F; an I field may also be read into a
// double and an int value written through F), fixed texts and std::string (A),
// and spans of int or double for repeated descriptors such as 10I6.
//
// Descriptors: Iw, Fw.d, Aw, A, Lw, nX (X alone is 1X), quoted text in single or
// double quotes (a doubled quote stands for one), repeat counts before a
// descriptor or a parenthesised group, commas between items (they may be left out
// next to quoted text), blanks anywhere outside quotes, upper or lower case.
// Anything else, or a target or value of the wrong kind, throws BadDescriptor.
// Each descriptor string is parsed once and kept.
//
// Input: a field is the columns under it, a short line reads as if padded with
// blanks. I: blanks ignored, optional sign, digits; all blank reads 0; outside
// the 32-bit range, a lone sign or any other character is a bad record. F: the
// same with at most one point (it overrides d; without one the last d digits
// are decimals) and an optional exponent (1.5E3, 1.5D3, 1.5+3); "NaN" and "Inf"
// are no numbers here, a value beyond the range of a double is a bad record and
// one too small for it reads as 0. L: the first
// non-blank letter after an optional point, T or F (a blank field is false).
// A into a fixed text of n characters: a field wider than n keeps its rightmost
// n characters, a narrower one is left-justified and padded; A alone takes n
// columns. A into a std::string: the w columns (blank-padded); A alone the rest
// of the line. Quoted text and nX skip their columns.
//
// Output: I right-justified; F rounded half away from zero on the exact value of
// the double, always with a point (F6.0 of 12 gives "   12."), a leading zero
// before the point when there is room for it, no minus sign on a value that
// rounds to zero (" 0.00"), "NaN", "Inf", "-Inf" right-justified; a value too
// wide for its field is w asterisks. A cut to its first w characters or right-
// justified; A alone the text as it stands; L w-1 blanks then T or F; nX blanks.
// After the last value the quoted texts and blanks up to the next data
// descriptor are still written. When the values outlast the descriptor a new
// line starts (joined by '\n') at the last top-level parenthesised group, or at
// the start when there is none; the stream reader reads a new line likewise.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fixed_text.h"

namespace rcs {

// One target (reading) or value (writing) of a record.
struct Field {
    enum class Kind { Int, Double, Chars, String };
    Kind kind = Kind::Int;
    void* ptr = nullptr;    // int*, double*, char* (fixed text) or std::string*
    std::size_t count = 1;  // number of ints or doubles; width of a fixed text
};

inline void add_fields(std::vector<Field>& f, int& v) { f.push_back({Field::Kind::Int, &v, 1}); }
inline void add_fields(std::vector<Field>& f, double& v) { f.push_back({Field::Kind::Double, &v, 1}); }
inline void add_fields(std::vector<Field>& f, std::string& v) { f.push_back({Field::Kind::String, &v, 1}); }
template <std::size_t N>
void add_fields(std::vector<Field>& f, Text<N>& v) {
    f.push_back({Field::Kind::Chars, v.data(), N});
}
inline void add_fields(std::vector<Field>& f, std::span<int> v) {
    for (int& e : v) add_fields(f, e);
}
inline void add_fields(std::vector<Field>& f, std::span<double> v) {
    for (double& e : v) add_fields(f, e);
}

// Values for writing are copied, so literals and expressions can be passed.
struct OutValue {
    Field::Kind kind = Field::Kind::Int;
    long long i = 0;
    double d = 0.0;
    std::string s;
};

inline void add_values(std::vector<OutValue>& v, int x) { v.push_back({Field::Kind::Int, x, 0.0, {}}); }
inline void add_values(std::vector<OutValue>& v, long x) { v.push_back({Field::Kind::Int, x, 0.0, {}}); }
inline void add_values(std::vector<OutValue>& v, long long x) { v.push_back({Field::Kind::Int, x, 0.0, {}}); }
inline void add_values(std::vector<OutValue>& v, double x) { v.push_back({Field::Kind::Double, 0, x, {}}); }
inline void add_values(std::vector<OutValue>& v, std::string_view x) {
    v.push_back({Field::Kind::String, 0, 0.0, std::string(x)});
}
inline void add_values(std::vector<OutValue>& v, const std::string& x) { add_values(v, std::string_view(x)); }
inline void add_values(std::vector<OutValue>& v, const char* x) { add_values(v, std::string_view(x)); }
template <std::size_t N>
void add_values(std::vector<OutValue>& v, const Text<N>& x) {
    add_values(v, x.view());
}
inline void add_values(std::vector<OutValue>& v, std::span<const int> x) {
    for (int e : x) add_values(v, e);
}
inline void add_values(std::vector<OutValue>& v, std::span<const double> x) {
    for (double e : x) add_values(v, e);
}

// Thrown for a descriptor string the module does not understand: a programming error.
struct BadDescriptor : std::exception {
    std::string text;
    explicit BadDescriptor(std::string t) : text(std::move(t)) {}
    const char* what() const noexcept override { return text.c_str(); }
};

// Core interpreters (records.cpp).
// Reads one line; returns ios_ok or ios_bad_record. When the descriptor runs out
// before the fields, reading stops there (the remaining fields are untouched).
int read_fields(std::string_view line, std::string_view fmt, std::span<const Field> fields);
// Reads as many lines from `in` as the descriptor needs (format reversion starts a
// new line); returns ios_ok, ios_eof, or ios_bad_record.
int read_fields(std::istream& in, std::string_view fmt, std::span<const Field> fields);
// Formats the values; format reversion starts a new line, lines joined by '\n'
// without a final one.
std::string format_values(std::string_view fmt, std::span<const OutValue> values);
// Free-format output: one blank, then integers right-justified in 11 columns, reals
// with 17 significant digits right-justified in 25 columns, texts as they stand.
// A real of magnitude 0.1 up to 1e16 is written in fixed form with as many
// decimals as the 17 digits leave ("3.1415926535897931", "0.10000000000000001");
// zero as "0.0000000000000000"; other magnitudes as one digit, 16 decimals and an
// exponent of at least two digits ("1.0000000000000000E-02", "1.7976931348623157E+308").
// Rounding is half away from zero on the exact value; NaN and infinities as in F.
std::string format_free_values(std::span<const OutValue> values);
// Free-format input: values separated by blanks, tabs or a comma, as list-directed
// input reads them; a text is a bare token or one in single or double quotes (a
// doubled quote inside stands for one); an empty value between two commas leaves
// its target as it was. Returns ios_ok, ios_bad_record for a value that does not
// read as its target's kind, or ios_eof when the line ends while fields remain
// (those before keep the values read).
int read_free_fields(std::string_view line, std::span<const Field> fields);

namespace detail {
// Reused lists of targets and values, so a record costs no allocation once the
// lists have grown (the readers call read_record for every line of a data set).
inline std::vector<Field>& field_scratch() {
    thread_local std::vector<Field> f;
    f.clear();
    return f;
}
inline std::vector<OutValue>& value_scratch() {
    thread_local std::vector<OutValue> v;
    v.clear();
    return v;
}
}  // namespace detail

template <class... A>
int read_record(std::string_view line, std::string_view fmt, A&&... targets) {
    std::vector<Field>& f = detail::field_scratch();
    (add_fields(f, targets), ...);
    return read_fields(line, fmt, f);
}

template <class... A>
int read_record(std::istream& in, std::string_view fmt, A&&... targets) {
    std::vector<Field>& f = detail::field_scratch();
    (add_fields(f, targets), ...);
    return read_fields(in, fmt, f);
}

template <class... A>
int read_free(std::string_view line, A&&... targets) {
    std::vector<Field>& f = detail::field_scratch();
    (add_fields(f, targets), ...);
    return read_free_fields(line, f);
}

template <class... A>
std::string format_record(std::string_view fmt, const A&... values) {
    std::vector<OutValue>& v = detail::value_scratch();
    (add_values(v, values), ...);
    return format_values(fmt, v);
}

// An I field read into an int exactly as a record reads it; false for a field that
// does not read (v is then untouched).
bool read_int_field(std::string_view field, int& v);

namespace detail {

// Per byte of w, 0x80 where the byte is below n (n at most 0x80), else 0.
constexpr std::uint64_t bytes_below(std::uint64_t w, std::uint64_t n) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    return ~(w | ((w | highs) - n * ones)) & highs;
}
// Per byte of w, 0x80 where the byte is c, else 0.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
    return bytes_below(w ^ (0x0101010101010101u * c), 1);
}

}  // namespace detail

// The fast path of a reader with fixed columns: the I field of W columns (at most
// eight) that starts at 0-based position `pos` of `line` (columns past its end
// read as blanks), read into an int exactly as a record reads it. False for a field
// that does not read; v is then untouched. A whole field in the usual form, blanks
// then an optional minus then digits, is read as one 8-byte word; any other goes
// the general way.
template <std::size_t W>
inline bool read_int_at(std::string_view line, std::size_t pos, int& v) {
    static_assert(W >= 1 && W <= 8);
    if (pos + W > line.size())
        return read_int_field(pos < line.size() ? line.substr(pos) : std::string_view(), v);
    const std::string_view field = line.substr(pos, W);
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t highs = 0x8080808080808080u;
        // The field right-aligned in the word behind leading blanks: the first
        // column is the lowest byte in use. The word is loaded whole, ending with the
        // field, where the line has the columns before it.
        std::uint64_t w = 0;
        if (pos + W >= 8) {
            std::memcpy(&w, field.data() + W - 8, 8);
        } else {
            std::memcpy(&w, field.data(), W);
            if constexpr (W < 8) w <<= 8 * (8 - W);
        }
        if constexpr (W < 8) {
            constexpr std::uint64_t before = ~std::uint64_t{0} >> (8 * W);
            w = (w & ~before) | (0x2020202020202020u & before);
        }
        const std::uint64_t t = w ^ 0x3030303030303030u;
        const std::uint64_t digit = detail::bytes_below(t, 10);
        const std::uint64_t other = highs & ~digit;
        const std::uint64_t lowest_digit = digit & (~digit + 1);
        const std::uint64_t minus = detail::bytes_equal(w, '-');
        const std::uint64_t blank = detail::bytes_equal(w, ' ');
        // Digits up to the last column, before them only blanks and at most a
        // minus just before the first digit.
        if (digit != 0 && other < lowest_digit && (other & ~blank & ~minus) == 0 &&
            (minus == 0 || minus == lowest_digit >> 8)) {
            std::uint64_t d = t & ((digit >> 7) * 0xFF);
            d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFu;
            d = (d * ((std::uint64_t{100} << 16) + 1) >> 16) & 0x0000FFFF0000FFFFu;
            d = (d * ((std::uint64_t{10000} << 32) + 1)) >> 32;
            const int u = static_cast<int>(d);
            v = minus != 0 ? -u : u;
            return true;
        }
    }
    return read_int_field(field, v);
}

// Writes the record and its line feed.
void write_line(std::ostream& out, std::string_view text);

template <class... A>
void write_record(std::ostream& out, std::string_view fmt, const A&... values) {
    write_line(out, format_record(fmt, values...));
}

template <class... A>
std::string format_free(const A&... values) {
    std::vector<OutValue>& v = detail::value_scratch();
    (add_values(v, values), ...);
    return format_free_values(v);
}

template <class... A>
void write_free(std::ostream& out, const A&... values) {
    write_line(out, format_free(values...));
}

// Rounds to the nearest integer, halves away from zero (exactly, also for negative
// halves); NaN gives 0 and values beyond the range of long long its nearest end.
long long round_half_away(double v);

}  // namespace rcs
