// 1-based tables of fixed capacity, column-major, as the shared store keeps them.
// Indexing is bounds-checked when RCS_BOUNDS_CHECK is defined (debug and test builds).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace rcs {

// Reports an index outside a table and aborts: an out-of-range index is a program fault.
[[noreturn]] void index_out_of_range(long index, long lo, long hi);

namespace detail {

// Large tables are obtained zeroed from calloc, so untouched pages cost nothing.
template <class T>
struct BlockDeleter {
    long n = 0;
    void operator()(T* p) const noexcept {
        if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>) {
            std::free(p);
        } else {
            delete[] p;
        }
    }
};

template <class T>
std::unique_ptr<T[], BlockDeleter<T>> make_block(long n) {
    if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>) {
        void* p = std::calloc(static_cast<std::size_t>(n), sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return std::unique_ptr<T[], BlockDeleter<T>>(static_cast<T*>(p), BlockDeleter<T>{n});
    } else {
        return std::unique_ptr<T[], BlockDeleter<T>>(new T[static_cast<std::size_t>(n)](), BlockDeleter<T>{n});
    }
}

}  // namespace detail

inline void check_index([[maybe_unused]] long i, [[maybe_unused]] long lo, [[maybe_unused]] long hi) {
#ifdef RCS_BOUNDS_CHECK
    if (i < lo || i > hi) index_out_of_range(i, lo, hi);
#endif
}

// Vector of N entries indexed Lo .. Lo+N-1 (default 1 .. N).
template <class T, long N, long Lo = 1>
class Vec {
public:
    Vec() : p_(detail::make_block<T>(N)) {}
    Vec(Vec&&) noexcept = default;
    Vec& operator=(Vec&&) noexcept = default;

    T& operator()(long i) {
        check_index(i, Lo, Lo + N - 1);
        return p_.get()[i - Lo];
    }
    const T& operator()(long i) const {
        check_index(i, Lo, Lo + N - 1);
        return p_.get()[i - Lo];
    }

    static constexpr long size() { return N; }
    static constexpr long lo() { return Lo; }
    static constexpr long hi() { return Lo + N - 1; }

    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }
    T* begin() { return p_.get(); }
    T* end() { return p_.get() + N; }
    const T* begin() const { return p_.get(); }
    const T* end() const { return p_.get() + N; }

    void fill(const T& v) { std::fill(begin(), end(), v); }

private:
    std::unique_ptr<T[], detail::BlockDeleter<T>> p_;
};

// Matrix of R rows by C columns, 1-based, column-major: a column is contiguous,
// so col(c) (or &m(r, c)) can be passed where a routine takes part of a column.
template <class T, long R, long C>
class Mat {
public:
    Mat() : p_(detail::make_block<T>(R * C)) {}
    Mat(Mat&&) noexcept = default;
    Mat& operator=(Mat&&) noexcept = default;

    T& operator()(long r, long c) {
        check_index(r, 1, R);
        check_index(c, 1, C);
        return p_.get()[(c - 1) * R + (r - 1)];
    }
    const T& operator()(long r, long c) const {
        check_index(r, 1, R);
        check_index(c, 1, C);
        return p_.get()[(c - 1) * R + (r - 1)];
    }

    // First entry of column c; the column holds R contiguous entries.
    T* col(long c) {
        check_index(c, 1, C);
        return p_.get() + (c - 1) * R;
    }
    const T* col(long c) const {
        check_index(c, 1, C);
        return p_.get() + (c - 1) * R;
    }

    static constexpr long rows() { return R; }
    static constexpr long cols() { return C; }

    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }
    void fill(const T& v) { std::fill(p_.get(), p_.get() + R * C, v); }

private:
    std::unique_ptr<T[], detail::BlockDeleter<T>> p_;
};

}  // namespace rcs
