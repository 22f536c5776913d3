// Fixed-length texts, blank-padded, as the records and the store hold them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace rcs {

// The text without its trailing blanks.
inline std::string_view trim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

template <std::size_t N>
class Text {
public:
    Text() { std::fill(c_, c_ + N, ' '); }
    Text(std::string_view s) { assign(s); }  // NOLINT: texts convert like the records do
    Text(const char* s) { assign(std::string_view(s)); }  // NOLINT

    // Keeps the first N characters, pads with blanks.
    Text& assign(std::string_view s) {
        std::size_t n = std::min(N, s.size());
        std::copy(s.data(), s.data() + n, c_);
        std::fill(c_ + n, c_ + N, ' ');
        return *this;
    }
    Text& operator=(std::string_view s) { return assign(s); }
    Text& operator=(const char* s) { return assign(std::string_view(s)); }

    static constexpr std::size_t size() { return N; }
    char* data() { return c_; }
    const char* data() const { return c_; }

    std::string_view view() const { return std::string_view(c_, N); }
    std::string_view trim() const { return rcs::trim(view()); }
    std::string str() const { return std::string(c_, N); }
    bool blank() const { return trim().empty(); }

    // Character at 1-based column pos (pos outside 1..N reads as a blank).
    char at(std::size_t pos) const { return (pos >= 1 && pos <= N) ? c_[pos - 1] : ' '; }
    void set(std::size_t pos, char ch) {
        if (pos >= 1 && pos <= N) c_[pos - 1] = ch;
    }
    // Columns first..last, 1-based inclusive, clipped to the text.
    std::string_view sub(std::size_t first, std::size_t last) const {
        if (first < 1) first = 1;
        if (last > N) last = N;
        if (first > last) return {};
        return std::string_view(c_ + first - 1, last - first + 1);
    }

    friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
    friend bool operator==(const Text& a, std::string_view b) { return a.trim() == rcs::trim(b); }

private:
    char c_[N];
};

}  // namespace rcs
