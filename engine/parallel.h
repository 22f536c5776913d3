// Work that is independent per series (or per row, per pair block) spread over the
// machine's cores. Every routine that uses it gives the same results, to the last
// bit, with one thread as with many: each item is computed by itself, and whatever
// crosses items is summed afterwards, or in the callers' own fixed order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/detdata.h"

namespace stand {

// Threads the engine works with: the setting QUENDARY_THREADS when it is a positive
// whole number (1 forces one thread), otherwise every core of the machine.
int thread_count();

// Overrides the thread count for the rest of the run (0 returns to the setting or
// the machine's cores); for tests that compare one thread with many.
void set_thread_count(int n);

namespace detail {

// Runs task(b) for b = 0 .. blocks-1 on the worker threads, each block once.
void run_blocks(int blocks, void (*task)(void*, int), void* context);

// Screen messages raised on a worker thread are held in `into` instead of being
// shown; nullptr shows them at once again. Returns the list held before.
std::vector<std::string>* hold_messages(std::vector<std::string>* into);

// Holds the messages of the current thread for the life of the object.
struct HeldMessages {
    explicit HeldMessages(std::vector<std::string>* into) : before(hold_messages(into)) {}
    ~HeldMessages() { hold_messages(before); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
    std::vector<std::string>* before;
};

// Keeps `text` when the current thread holds its messages; false when it does not
// (the message is to be shown now).
bool message_held(std::string_view text);

// Shows held messages in their order.
void show_messages(const std::vector<std::string>& held);

// Runs work(b) for b = 0 .. blocks-1 on the worker threads and then(b) for each
// block once its work is done, one block at a time in ascending order.
void run_blocks_in_order(int blocks, void (*work)(void*, int), void (*then)(void*, int), void* context);

}  // namespace detail

// Calls body(lo, hi) over consecutive blocks of first..last (at most `grain` items
// each; blocks in ascending order, all blocks before the call returns). The blocks
// run on the worker threads; messages that the body raises on the screen are shown
// afterwards, in the order of the items, exactly as one thread would have shown
// them; a block that stops the program (throws) stops it after the messages of the
// blocks before it and its own. With one thread, or one block, the body runs here
// in order.
template <class Body>
void for_blocks(int first, int last, int grain, Body&& body) {
    if (last < first) return;
    if (grain < 1) grain = 1;
    const long count = static_cast<long>(last) - first + 1;
    const int blocks = static_cast<int>((count + grain - 1) / grain);
    if (blocks == 1 || thread_count() == 1) {
        body(first, last);
        return;
    }
    const auto nb = static_cast<std::size_t>(blocks);
    struct Context {
        std::remove_reference_t<Body>* body;
        int first, last, grain;
        std::vector<std::vector<std::string>> held;
        std::vector<std::exception_ptr> failed;
    } ctx{&body, first, last, grain, std::vector<std::vector<std::string>>(nb), std::vector<std::exception_ptr>(nb)};
    detail::run_blocks(blocks, [](void* p, int b) {
        auto& c = *static_cast<Context*>(p);
        const auto k = static_cast<std::size_t>(b);
        const int lo = c.first + b * c.grain;
        const int hi = static_cast<int>(std::min<long>(static_cast<long>(lo) + c.grain - 1, c.last));
        const detail::HeldMessages hold(&c.held[k]);
        try {
            (*c.body)(lo, hi);
        } catch (...) {
            c.failed[k] = std::current_exception();
        }
    }, &ctx);
    // The messages up to the first block that stopped (the program stops there, as
    // it would have with one thread), then that block's stop.
    for (std::size_t k = 0; k < nb; ++k) {
        detail::show_messages(ctx.held[k]);
        if (ctx.failed[k]) std::rethrow_exception(ctx.failed[k]);
    }
}

// Calls f(i) for every i in first..last, in blocks as above.
template <class F>
void for_each_item(int first, int last, int grain, F&& f) {
    for_blocks(first, last, grain, [&f](int lo, int hi) {
        for (int i = lo; i <= hi; ++i) f(i);
    });
}

// Whether every series' rings lie at positions of their own (each series after the
// one before, none overlapping): only then can series be worked on at once. In a
// damaged table where series share rings, the series are taken one after another,
// so the later series' values win, as with one thread.
bool series_apart();

// Calls f(i) for every series i = 1 .. `nc` (within capacity), in blocks of series
// on the worker threads when their rings lie apart; f(i) writes only the rings and
// table entries of series i.
template <class F>
void for_each_series(F&& f) {
    constexpr int grain = 32;
    const int n = detdata::series_count();
    if (!series_apart()) {
        for (int i = 1; i <= n; ++i) f(i);
        return;
    }
    for_each_item(1, n, grain, f);
}


// Calls body(lo, hi) over consecutive ranges of the rows first..last that together
// cover them once, each holding about the same share of the rows' weights
// (weight[r - first] for row r, e.g. the rings that fall on it) and at least `grain`
// of it. Meant for sums per row across series: each range is one block's own rows,
// and the body walks the series in their fixed order adding only into those rows,
// so every row is summed in the same order whatever the thread count. With one
// thread, or too little weight for two ranges, the body gets first..last here.
template <class Body>
void for_weighted_rows(int first, int last, const int* weight, long grain, Body&& body) {
    if (last < first) return;
    constexpr int most_ranges = 64;
    long total = 0;
    for (int r = first; r <= last; ++r) total += std::max(weight[r - first], 0);
    if (grain < 1) grain = 1;
    const long ranges = std::min<long>({total / grain, 2L * thread_count(), most_ranges});
    if (ranges < 2 || thread_count() == 1) {
        body(first, last);
        return;
    }
    // bound[k] .. bound[k + 1] - 1 are the rows of range k.
    int bound[most_ranges + 1];
    bound[0] = first;
    long seen = 0;
    int k = 1;
    for (int r = first; r <= last && k < ranges; ++r) {
        seen += std::max(weight[r - first], 0);
        while (k < ranges && seen * ranges >= total * k) bound[k++] = r + 1;
    }
    while (k <= ranges) bound[k++] = last + 1;
    for_each_item(0, static_cast<int>(ranges) - 1, 1, [&](int b) {
        const int lo = bound[b];
        const int hi = bound[b + 1] - 1;
        if (lo <= hi) body(lo, hi);
    });
}

// Calls work(b) for blocks b = 0 .. blocks-1 on the worker threads and after each
// block's work then(b), one block at a time in ascending order: a running result
// that must be formed in block order (a sum in a fixed order) follows the blocks
// as they are done. Messages are shown afterwards in block order (those of work(b)
// before those of then(b)); a block that stops the program stops it after the
// messages of the blocks before it and its own. With one thread, work(b) and
// then(b) run here for each block in turn.
template <class Work, class Then>
void for_blocks_in_order(int blocks, Work&& work, Then&& then) {
    if (blocks < 1) return;
    if (thread_count() == 1 || blocks == 1) {
        for (int b = 0; b < blocks; ++b) {
            work(b);
            then(b);
        }
        return;
    }
    const auto nb = static_cast<std::size_t>(blocks);
    struct Context {
        std::remove_reference_t<Work>* work;
        std::remove_reference_t<Then>* then;
        std::vector<std::vector<std::string>> held;
        std::vector<std::exception_ptr> failed;

        // Block b's work or its step after it; nothing follows a work that stopped.
        static void stage(void* p, int b, bool after) {
            auto& c = *static_cast<Context*>(p);
            const auto k = static_cast<std::size_t>(b);
            if (c.failed[k]) return;
            const detail::HeldMessages hold(&c.held[k]);
            try {
                if (after) {
                    (*c.then)(b);
                } else {
                    (*c.work)(b);
                }
            } catch (...) {
                c.failed[k] = std::current_exception();
            }
        }
    } ctx{&work, &then, std::vector<std::vector<std::string>>(nb), std::vector<std::exception_ptr>(nb)};
    detail::run_blocks_in_order(
        blocks, [](void* p, int b) { Context::stage(p, b, false); }, [](void* p, int b) { Context::stage(p, b, true); },
        &ctx);
    for (std::size_t k = 0; k < nb; ++k) {
        detail::show_messages(ctx.held[k]);
        if (ctx.failed[k]) std::rethrow_exception(ctx.failed[k]);
    }
}

}  // namespace stand
