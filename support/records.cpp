// Edit-descriptor records: parsing of descriptor strings, reading and writing of
// fields, free-format records and exact decimal rounding.
#include "support/records.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <ostream>

#include "support/file_status.h"

namespace rcs {

namespace {

// ---------------------------------------------------------------------------
// Parsed descriptors. A descriptor string is expanded once into a flat list of
// operations (repeat counts and groups unrolled) and cached by its text.

enum class OpKind : std::uint8_t { I, F, A, L, X, Lit };

struct Op {
    OpKind kind = OpKind::X;
    int w = 0;             // field width (A without width: -1); columns for X
    int d = 0;             // decimals of F
    std::uint32_t lit = 0;  // offset of a quoted text in Program::texts
    std::uint32_t len = 0;  // its length
};

struct Program {
    std::vector<Op> ops;
    std::string texts;
    std::size_t revert = 0;         // where format reversion restarts
    bool has_data = false;          // any I, F, A or L at all
    bool revert_has_data = false;   // any of them from `revert` on
};

constexpr int max_number = 100000;        // largest width or repeat count accepted
constexpr std::size_t max_ops = 100000;   // largest unrolled descriptor
constexpr int max_depth = 64;             // deepest nesting of groups

bool is_data(OpKind k) { return k == OpKind::I || k == OpKind::F || k == OpKind::A || k == OpKind::L; }

class Parser {
public:
    explicit Parser(std::string_view fmt) : s_(fmt) {}

    Program parse() {
        skip_blanks();
        if (!eat('(')) fail("does not start with '('");
        parse_list(p_.ops, 1);
        skip_blanks();
        if (i_ != s_.size()) fail("text after the closing ')'");
        for (std::size_t k = 0; k < p_.ops.size(); ++k) {
            if (!is_data(p_.ops[k].kind)) continue;
            p_.has_data = true;
            if (k >= p_.revert) p_.revert_has_data = true;
        }
        return std::move(p_);
    }

private:
    [[noreturn]] void fail(const char* why) const {
        throw BadDescriptor("edit descriptor \"" + std::string(s_) + "\": " + why);
    }
    void skip_blanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    bool eat(char c) {
        skip_blanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    char peek() {
        skip_blanks();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // Digits (blanks between them ignored, as in every descriptor); -1 when none.
    int number() {
        if (!digit(peek())) return -1;
        long v = 0;
        while (digit(peek())) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > max_number) fail("number too large");
        }
        return static_cast<int>(v);
    }
    void push(std::vector<Op>& out, const Op& op) {
        if (out.size() >= max_ops) fail("too many fields");
        out.push_back(op);
    }
    void literal(std::vector<Op>& out) {
        char q = s_[i_++];
        Op op;
        op.kind = OpKind::Lit;
        op.lit = static_cast<std::uint32_t>(p_.texts.size());
        for (;;) {
            if (i_ >= s_.size()) fail("unterminated quoted text");
            char c = s_[i_++];
            if (c == q) {
                if (i_ < s_.size() && s_[i_] == q) {
                    ++i_;
                } else {
                    break;
                }
            }
            p_.texts.push_back(c);
        }
        op.len = static_cast<std::uint32_t>(p_.texts.size() - op.lit);
        push(out, op);
    }
    // Items up to and including the closing ')'. depth 1 is the outer list.
    void parse_list(std::vector<Op>& out, int depth) {
        if (eat(')')) return;  // empty list
        bool last_literal = false;
        for (;;) {
            char c = peek();
            if (c == '\'' || c == '"') {
                literal(out);
                last_literal = true;
            } else {
                item(out, depth);
                last_literal = false;
            }
            if (eat(')')) return;
            if (eat(',')) continue;
            c = peek();
            // A comma may be left out next to a quoted text.
            if (c == '\'' || c == '"' || (last_literal && c != '\0')) continue;
            if (c == '\0') fail("missing ')'");
            fail("unexpected character");
        }
    }
    void item(std::vector<Op>& out, int depth) {
        int r = number();
        if (r == 0) fail("zero repeat count");
        char c = peek();
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '(') {
            ++i_;
            if (depth >= max_depth) fail("groups nested too deep");
            std::vector<Op> sub;
            parse_list(sub, depth + 1);
            if (depth == 1) p_.revert = out.size();
            int n = r < 0 ? 1 : r;
            for (int k = 0; k < n; ++k)
                for (const Op& op : sub) push(out, op);
            return;
        }
        if (c == '\0') fail("missing ')'");
        ++i_;
        Op op;
        switch (c) {
            case 'I':
            case 'L':
                op.kind = c == 'I' ? OpKind::I : OpKind::L;
                op.w = number();
                if (op.w <= 0) fail("I and L need a width");
                break;
            case 'F':
                op.kind = OpKind::F;
                op.w = number();
                if (op.w <= 0 || !eat('.')) fail("F needs a width and decimals");
                op.d = number();
                if (op.d < 0) fail("F needs decimals");
                break;
            case 'A':
                op.kind = OpKind::A;
                op.w = number();
                if (op.w == 0) fail("A width zero");
                break;
            case 'X':
                op.kind = OpKind::X;
                op.w = r < 0 ? 1 : r;
                push(out, op);
                return;
            default:
                fail("unknown descriptor");
        }
        if (peek() == '.') fail("unexpected '.'");
        int n = r < 0 ? 1 : r;
        for (int k = 0; k < n; ++k) push(out, op);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Program p_;
};

// The descriptors seen so far, by text. Bounded so that formats read from data
// files cannot make it grow without end.
// A reader alternates among a few formats line by line, so the last few found
// are looked at first.
const Program& program_for(std::string_view fmt) {
    struct Recent {
        std::string key;
        const Program* program = nullptr;
    };
    constexpr std::size_t n_recent = 8;
    thread_local std::map<std::string, Program, std::less<>> cache;
    thread_local std::array<Recent, n_recent> recent;
    thread_local std::size_t next_slot = 0;
    for (const Recent& r : recent)
        if (r.program != nullptr && r.key.size() == fmt.size() && r.key == fmt) return *r.program;
    auto it = cache.find(fmt);
    if (it == cache.end()) {
        Program p = Parser(fmt).parse();
        if (cache.size() >= 512) {
            cache.clear();
            for (Recent& r : recent) r.program = nullptr;
        }
        it = cache.emplace(std::string(fmt), std::move(p)).first;
    }
    Recent& r = recent[next_slot];
    next_slot = (next_slot + 1) % n_recent;
    r.key.assign(fmt);
    r.program = &it->second;
    return *r.program;
}

[[noreturn]] void mismatch(const char* what) { throw BadDescriptor(what); }

// ---------------------------------------------------------------------------
// Field conversions on input. A field is the part of the line under it; columns
// beyond the end of the line read as blanks.

bool parse_int_field(std::string_view f, long long& out) {
    bool neg = false, sign = false, any = false;
    long long v = 0;
    for (char c : f) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && !sign && !any) {
            sign = true;
            neg = c == '-';
        } else if (c >= '0' && c <= '9') {
            any = true;
            v = v * 10 + (c - '0');
            if (v > 2147483648LL) return false;
        } else {
            return false;
        }
    }
    if (sign && !any) return false;
    if (neg) v = -v;
    if (v > std::numeric_limits<int>::max()) return false;
    out = v;
    return true;
}

// A real in a field: optional sign, digits with at most one point, an optional
// exponent (E, D or a bare sign after the digits). Without a point the last d
// digits are the decimals.
bool parse_real_field(std::string_view f, int d, double& out) {
    char small[128];
    std::string big;
    char* buf = small;
    if (f.size() + 16 > sizeof small) {
        big.resize(f.size() + 16);
        buf = big.data();
    }
    std::size_t n = 0;
    bool sign = false, point = false, expo = false, exp_sign = false;
    int mant_digits = 0, exp_digits = 0;
    long e = 0;
    bool eneg = false;
    // Decimal magnitude of the digits: they lie in [10^(mag-1), 10^mag) before
    // the exponent, so an out-of-range result is an overflow when mag + e > 0.
    long mag = 0;
    bool nonzero = false;
    for (char c : f) {
        if (c == ' ') continue;
        if (!expo) {
            if ((c == '+' || c == '-') && !sign && mant_digits == 0 && !point) {
                sign = true;
                if (c == '-') buf[n++] = '-';
            } else if (c >= '0' && c <= '9') {
                ++mant_digits;
                buf[n++] = c;
                if (!point) {
                    if (nonzero || c != '0') {
                        nonzero = true;
                        ++mag;
                    }
                } else if (!nonzero) {
                    if (c == '0')
                        --mag;
                    else
                        nonzero = true;
                }
            } else if (c == '.' && !point) {
                point = true;
                buf[n++] = '.';
            } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && mant_digits > 0) {
                expo = true;
            } else if ((c == '+' || c == '-') && mant_digits > 0) {
                expo = true;
                exp_sign = true;
                eneg = c == '-';
            } else {
                return false;
            }
        } else {
            if ((c == '+' || c == '-') && !exp_sign && exp_digits == 0) {
                exp_sign = true;
                eneg = c == '-';
            } else if (c >= '0' && c <= '9') {
                ++exp_digits;
                if (e < 100000) e = e * 10 + (c - '0');
            } else {
                return false;
            }
        }
    }
    if (mant_digits == 0) {
        if (sign || point || expo) return false;
        out = 0.0;  // an all-blank field
        return true;
    }
    if (expo && exp_digits == 0) return false;
    if (eneg) e = -e;
    if (!point) e -= d;
    buf[n++] = 'e';
    auto r = std::to_chars(buf + n, buf + n + 12, e);
    n = static_cast<std::size_t>(r.ptr - buf);
    double v = 0.0;
    auto res = std::from_chars(buf, buf + n, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero; too large is no number.
        if (mag + e > 0) return false;
        v = 0.0;
    } else if (res.ec != std::errc() || res.ptr != buf + n) {
        return false;
    }
    out = v;
    return true;
}

// L: the first non-blank letter after an optional point; a blank field is false.
bool parse_logical_field(std::string_view f, int& out) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i < f.size() && f[i] == '.') ++i;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i >= f.size()) {  // only blanks (after an optional point)
        out = 0;
        return true;
    }
    char c = f[i];
    if (c == 'T' || c == 't') {
        out = 1;
    } else if (c == 'F' || c == 'f') {
        out = 0;
    } else {
        return false;
    }
    return true;
}

// Aw into a fixed text of n characters: a wider field keeps its rightmost n
// characters, a narrower one is left-justified and padded.
void store_chars(char* dst, std::size_t n, std::string_view field, std::size_t w) {
    // field holds the first field.size() <= w columns; the rest are blanks.
    // A wider field keeps its last n columns; a narrower one is padded with blanks.
    const std::size_t from = w >= n ? w - n : 0;
    const std::size_t have = field.size() > from ? std::min(field.size() - from, n) : 0;
    if (have > 0) std::memcpy(dst, field.data() + from, have);
    std::memset(dst + have, ' ', n - have);
}

// Outcome of reading one line against the descriptor.
enum class LineEnd { Done, Bad, NeedRecord };

// Reads fields from `line` starting at operation k; fi is the next field.
LineEnd read_line_fields(const Program& p, std::string_view line, std::span<const Field> fields,
                         std::size_t& fi, std::size_t k) {
    std::size_t pos = 0;
    for (; k < p.ops.size(); ++k) {
        const Op& op = p.ops[k];
        if (op.kind == OpKind::X) {
            pos += static_cast<std::size_t>(op.w);
            continue;
        }
        if (op.kind == OpKind::Lit) {
            pos += op.len;
            continue;
        }
        if (fi == fields.size()) return LineEnd::Done;
        const Field& t = fields[fi];
        std::size_t w;
        if (op.kind == OpKind::A && op.w < 0) {
            if (t.kind == Field::Kind::Chars)
                w = t.count;
            else
                w = pos < line.size() ? line.size() - pos : 0;  // the rest of the line
        } else {
            w = static_cast<std::size_t>(op.w);
        }
        std::string_view field;
        if (pos < line.size()) field = line.substr(pos, std::min(w, line.size() - pos));
        pos += w;
        switch (op.kind) {
            case OpKind::I: {
                long long v = 0;
                if (t.kind != Field::Kind::Int && t.kind != Field::Kind::Double)
                    mismatch("I edit descriptor needs a number target");
                if (!parse_int_field(field, v)) return LineEnd::Bad;
                if (t.kind == Field::Kind::Int)
                    *static_cast<int*>(t.ptr) = static_cast<int>(v);
                else
                    *static_cast<double*>(t.ptr) = static_cast<double>(v);
                break;
            }
            case OpKind::F: {
                if (t.kind != Field::Kind::Double) mismatch("F edit descriptor needs a real target");
                double v = 0.0;
                if (!parse_real_field(field, op.d, v)) return LineEnd::Bad;
                *static_cast<double*>(t.ptr) = v;
                break;
            }
            case OpKind::L: {
                if (t.kind != Field::Kind::Int) mismatch("L edit descriptor needs an int target");
                int v = 0;
                if (!parse_logical_field(field, v)) return LineEnd::Bad;
                *static_cast<int*>(t.ptr) = v;
                break;
            }
            case OpKind::A: {
                if (t.kind == Field::Kind::Chars) {
                    store_chars(static_cast<char*>(t.ptr), t.count, field, w);
                } else if (t.kind == Field::Kind::String) {
                    auto* s = static_cast<std::string*>(t.ptr);
                    s->assign(field);
                    s->append(w - field.size(), ' ');
                } else {
                    mismatch("A edit descriptor needs a text target");
                }
                break;
            }
            default:
                break;
        }
        ++fi;
    }
    return fi == fields.size() ? LineEnd::Done : LineEnd::NeedRecord;
}

// ---------------------------------------------------------------------------
// Exact decimal expansion of a finite non-negative double: v = digits * 10^-frac,
// digits without leading zeros ("0" for zero). Done in base 1e9 big integers, so
// rounding decides on the exact value of the double.

void decimal_expand(double v, std::string& digits, int& frac) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    int be = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e;
    if (be == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        e = be - 1075;
    }
    digits.clear();
    frac = 0;
    if (m == 0) {
        digits = "0";
        return;
    }
    while (e < 0 && (m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    std::array<std::uint32_t, 96> limb{};  // little-endian, base 1e9
    std::size_t n = 0;
    while (m > 0) {
        limb[n++] = static_cast<std::uint32_t>(m % 1000000000u);
        m /= 1000000000u;
    }
    auto mul = [&](std::uint32_t f) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t t = std::uint64_t{limb[i]} * f + carry;
            limb[i] = static_cast<std::uint32_t>(t % 1000000000u);
            carry = t / 1000000000u;
        }
        while (carry > 0) {
            limb[n++] = static_cast<std::uint32_t>(carry % 1000000000u);
            carry /= 1000000000u;
        }
    };
    if (e > 0) {
        for (int k = e; k > 0; k -= 29) mul(std::uint32_t{1} << std::min(k, 29));
    } else if (e < 0) {
        frac = -e;  // m * 2^e = m * 5^-e / 10^-e
        for (int k = -e; k > 0; k -= 13) {
            std::uint32_t f = 1;
            for (int j = 0; j < std::min(k, 13); ++j) f *= 5;
            mul(f);
        }
    }
    char tmp[16];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, limb[n - 1]);
    digits.append(tmp, r.ptr);
    for (std::size_t i = n - 1; i-- > 0;) {
        std::uint32_t x = limb[i];
        char b[9];
        for (int j = 8; j >= 0; --j) {
            b[j] = static_cast<char>('0' + x % 10);
            x /= 10;
        }
        digits.append(b, 9);
    }
}

// Adds one unit in the last place of a decimal digit string; true when a new
// leading digit appears.
bool increment(std::string& s) {
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] == '9') {
            s[i] = '0';
        } else {
            ++s[i];
            return false;
        }
    }
    s.insert(s.begin(), '1');
    return true;
}

bool all_zero(std::string_view s) {
    for (char c : s)
        if (c != '0') return false;
    return true;
}

void put_right(std::string& out, std::string_view s, std::size_t w) {
    if (s.size() > w) {
        out.append(w, '*');
    } else {
        out.append(w - s.size(), ' ');
        out.append(s);
    }
}

// NaN and infinities as words; false for a finite value.
bool special_word(double v, std::string_view& word) {
    if (std::isnan(v)) {
        word = "NaN";
    } else if (std::isinf(v)) {
        word = v < 0 ? "-Inf" : "Inf";
    } else {
        return false;
    }
    return true;
}

// Fw.d: rounded half away from zero on the exact value; the leading zero of a
// value below one is dropped only when the field has no room for it; a value
// that rounds to zero is written without a minus sign.
void put_fixed(std::string& out, double v, int w, int d) {
    std::size_t uw = static_cast<std::size_t>(w);
    std::string_view word;
    if (special_word(v, word)) {
        put_right(out, word, uw);
        return;
    }
    thread_local std::string digits, ip, fp, text;
    int frac = 0;
    decimal_expand(std::fabs(v), digits, frac);
    std::size_t ud = static_cast<std::size_t>(d);
    std::size_t uf = static_cast<std::size_t>(frac);
    long intlen = static_cast<long>(digits.size()) - frac;
    if (intlen <= 0) {
        ip = "0";
        fp.assign(static_cast<std::size_t>(-intlen), '0');
        fp += digits;
    } else {
        ip.assign(digits, 0, static_cast<std::size_t>(intlen));
        fp.assign(digits, static_cast<std::size_t>(intlen));
    }
    bool up = false;
    if (uf > ud) {
        up = fp[ud] >= '5';
        fp.resize(ud);
    } else {
        fp.append(ud - uf, '0');
    }
    if (up) {  // carried through the decimals into the integer digits, in place
        bool carry = true;
        for (std::size_t i = fp.size(); carry && i-- > 0;) {
            if (fp[i] == '9') {
                fp[i] = '0';
            } else {
                ++fp[i];
                carry = false;
            }
        }
        if (carry) increment(ip);
    }
    bool neg = std::signbit(v) && !(all_zero(ip) && all_zero(fp));
    text.clear();
    if (neg) text += '-';
    std::size_t full = text.size() + ip.size() + 1 + ud;
    if (!(full > uw && ip == "0" && ud > 0)) text += ip;  // the zero goes only for lack of room
    text += '.';
    text += fp;
    put_right(out, text, uw);
}

// 17 significant digits: fixed form for 0.1 <= |v| < 1e16, otherwise
// d.ddddddddddddddddE+xx (at least two exponent digits).
void put_significant(std::string& out, double v) {
    std::string_view word;
    thread_local std::string digits, text;
    text.clear();
    if (special_word(v, word)) {
        text = word;
    } else {
        int frac = 0;
        decimal_expand(std::fabs(v), digits, frac);
        int e10 = 0;
        if (digits == "0") {
            digits.assign(17, '0');
        } else {
            e10 = static_cast<int>(digits.size()) - 1 - frac;
            if (digits.size() > 17) {
                bool up = digits[17] >= '5';
                digits.resize(17);
                if (up && increment(digits)) {
                    digits.resize(17);
                    ++e10;
                }
            } else {
                digits.append(17 - digits.size(), '0');
            }
        }
        if (std::signbit(v) && !all_zero(digits)) text += '-';
        if (e10 >= -1 && e10 <= 15) {
            if (e10 == -1) {
                text += "0.";
                text += digits;
            } else {
                std::size_t il = static_cast<std::size_t>(e10 + 1);
                text.append(digits, 0, il);
                text += '.';
                text.append(digits, il);
            }
        } else {
            text += digits[0];
            text += '.';
            text.append(digits, 1);
            text += 'E';
            text += e10 < 0 ? '-' : '+';
            int ae = std::abs(e10);
            if (ae < 10) text += '0';
            text += std::to_string(ae);
        }
    }
    put_right(out, text, 25);
}

void put_int(std::string& out, long long v, std::size_t w) {
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, v);
    put_right(out, std::string_view(b, static_cast<std::size_t>(r.ptr - b)), w);
}

void put_value(std::string& out, const Program& p, const Op& op, const OutValue& v) {
    std::size_t w = static_cast<std::size_t>(op.w);
    switch (op.kind) {
        case OpKind::I:
            if (v.kind != Field::Kind::Int) mismatch("I edit descriptor needs an integer value");
            put_int(out, v.i, w);
            break;
        case OpKind::F:
            if (v.kind == Field::Kind::Double)
                put_fixed(out, v.d, op.w, op.d);
            else if (v.kind == Field::Kind::Int)
                put_fixed(out, static_cast<double>(v.i), op.w, op.d);
            else
                mismatch("F edit descriptor needs a number value");
            break;
        case OpKind::L:
            if (v.kind != Field::Kind::Int) mismatch("L edit descriptor needs an int value");
            out.append(w - 1, ' ');
            out += v.i != 0 ? 'T' : 'F';
            break;
        case OpKind::A:
            if (v.kind != Field::Kind::String) mismatch("A edit descriptor needs a text value");
            if (op.w < 0)
                out += v.s;
            else if (v.s.size() >= w)
                out.append(v.s, 0, w);
            else
                put_right(out, v.s, w);
            break;
        case OpKind::X:
            out.append(w, ' ');
            break;
        case OpKind::Lit:
            out.append(p.texts, op.lit, op.len);
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

int read_fields(std::string_view line, std::string_view fmt, std::span<const Field> fields) {
    const Program& p = program_for(fmt);
    std::size_t fi = 0;
    return read_line_fields(p, line, fields, fi, 0) == LineEnd::Bad ? ios_bad_record : ios_ok;
}

int read_fields(std::istream& in, std::string_view fmt, std::span<const Field> fields) {
    const Program& p = program_for(fmt);
    if (!fields.empty() && !p.revert_has_data)
        throw BadDescriptor("edit descriptor \"" + std::string(fmt) + "\" has no field to read into");
    thread_local std::string line;
    std::size_t fi = 0;
    std::size_t k = 0;
    for (;;) {
        int st = read_line(in, line);
        if (st != ios_ok) return st;
        LineEnd r = read_line_fields(p, line, fields, fi, k);
        if (r == LineEnd::Bad) return ios_bad_record;
        if (r == LineEnd::Done) return ios_ok;
        k = p.revert;
    }
}

std::string format_values(std::string_view fmt, std::span<const OutValue> values) {
    const Program& p = program_for(fmt);
    if (!values.empty() && !p.revert_has_data)
        throw BadDescriptor("edit descriptor \"" + std::string(fmt) + "\" has no field for the values");
    std::string out;
    std::size_t vi = 0;
    std::size_t k = 0;
    for (;;) {
        if (k == p.ops.size()) {
            if (vi == values.size()) break;
            out += '\n';
            k = p.revert;
            continue;
        }
        const Op& op = p.ops[k];
        if (is_data(op.kind)) {
            if (vi == values.size()) break;
            put_value(out, p, op, values[vi++]);
        } else {
            put_value(out, p, op, OutValue{});
        }
        ++k;
    }
    return out;
}

std::string format_free_values(std::span<const OutValue> values) {
    std::string out = " ";
    for (const OutValue& v : values) {
        switch (v.kind) {
            case Field::Kind::Int:
                put_int(out, v.i, 11);
                break;
            case Field::Kind::Double:
                put_significant(out, v.d);
                break;
            default:
                out += v.s;
                break;
        }
    }
    return out;
}

int read_free_fields(std::string_view line, std::span<const Field> fields) {
    std::size_t p = 0;
    auto blank = [&](char c) { return c == ' ' || c == '\t'; };
    auto skip = [&] {
        while (p < line.size() && blank(line[p])) ++p;
    };
    thread_local std::string quoted;
    for (const Field& t : fields) {
        skip();
        if (p >= line.size()) return ios_eof;
        if (line[p] == ',') {  // a null value leaves its target as it was
            ++p;
            continue;
        }
        std::string_view tok;
        bool is_quoted = false;
        if (line[p] == '\'' || line[p] == '"') {
            char q = line[p++];
            quoted.clear();
            for (;;) {
                if (p >= line.size()) return ios_bad_record;
                char c = line[p++];
                if (c == q) {
                    if (p < line.size() && line[p] == q) {
                        ++p;
                    } else {
                        break;
                    }
                }
                quoted.push_back(c);
            }
            tok = quoted;
            is_quoted = true;
        } else {
            std::size_t b = p;
            while (p < line.size() && !blank(line[p]) && line[p] != ',') ++p;
            tok = line.substr(b, p - b);
        }
        skip();
        if (p < line.size() && line[p] == ',') ++p;
        switch (t.kind) {
            case Field::Kind::Int: {
                long long v = 0;
                if (is_quoted || !parse_int_field(tok, v)) return ios_bad_record;
                *static_cast<int*>(t.ptr) = static_cast<int>(v);
                break;
            }
            case Field::Kind::Double: {
                double v = 0.0;
                if (is_quoted || !parse_real_field(tok, 0, v)) return ios_bad_record;
                *static_cast<double*>(t.ptr) = v;
                break;
            }
            case Field::Kind::Chars:
                store_chars(static_cast<char*>(t.ptr), t.count, tok.substr(0, std::min(tok.size(), t.count)),
                            0);
                break;
            case Field::Kind::String:
                static_cast<std::string*>(t.ptr)->assign(tok);
                break;
        }
    }
    return ios_ok;
}

bool read_int_field(std::string_view field, int& v) {
    long long x = 0;
    if (!parse_int_field(field, x)) return false;
    v = static_cast<int>(x);
    return true;
}

void write_line(std::ostream& out, std::string_view text) {
    out << text << '\n';
}

long long round_half_away(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);  // exact: halves go away from zero
    if (r >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

}  // namespace rcs
