// Records read and written through edit descriptors such as "(A8,I4,10I6)".
//
// Every record layout of the system is given as a descriptor string; this module
// interprets it. Targets and values are passed as typed fields: int (I and L
// descriptors; L stores 0/1), double (F), fixed texts and std::string (A), and
// spans of int or double for repeated descriptors such as 10I6.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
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
// Free-format output: one blank, integers in 11 columns, reals with 17 significant
// digits in 25 columns, texts as they stand.
std::string format_free_values(std::span<const OutValue> values);
// Free-format input: blank- or comma-separated values; returns ios_ok or
// ios_bad_record (ios_eof for a line without values, when fields remain).
int read_free_fields(std::string_view line, std::span<const Field> fields);

template <class... A>
int read_record(std::string_view line, std::string_view fmt, A&&... targets) {
    std::vector<Field> f;
    (add_fields(f, targets), ...);
    return read_fields(line, fmt, f);
}

template <class... A>
int read_record(std::istream& in, std::string_view fmt, A&&... targets) {
    std::vector<Field> f;
    (add_fields(f, targets), ...);
    return read_fields(in, fmt, f);
}

template <class... A>
int read_free(std::string_view line, A&&... targets) {
    std::vector<Field> f;
    (add_fields(f, targets), ...);
    return read_free_fields(line, f);
}

template <class... A>
std::string format_record(std::string_view fmt, const A&... values) {
    std::vector<OutValue> v;
    (add_values(v, values), ...);
    return format_values(fmt, v);
}

// Writes the record and its line feed.
void write_line(std::ostream& out, std::string_view text);

template <class... A>
void write_record(std::ostream& out, std::string_view fmt, const A&... values) {
    write_line(out, format_record(fmt, values...));
}

template <class... A>
std::string format_free(const A&... values) {
    std::vector<OutValue> v;
    (add_values(v, values), ...);
    return format_free_values(v);
}

template <class... A>
void write_free(std::ostream& out, const A&... values) {
    write_line(out, format_free(values...));
}

// Rounds to the nearest integer, halves away from zero.
long long round_half_away(double v);

}  // namespace rcs
