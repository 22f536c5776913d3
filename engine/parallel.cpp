#include "engine/parallel.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/messages.h"

namespace stand {

namespace {

int forced_threads = 0;

// The setting QUENDARY_THREADS, or 0 when it is unset or not a positive whole number.
int threads_setting() {
    const char* s = std::getenv("QUENDARY_THREADS");
    if (s == nullptr || *s == '\0') return 0;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (*end != '\0' || v < 1) return 0;
    return v > 1024 ? 1024 : static_cast<int>(v);
}

int machine_threads() {
    static const int n = [] {
        const int set = threads_setting();
        if (set > 0) return set;
        const int cores = tbb::info::default_concurrency();
        return cores > 0 ? cores : 1;
    }();
    return n;
}

// The arena the blocks run in, rebuilt when the thread count changes.
tbb::task_arena& arena(int threads) {
    static std::unique_ptr<tbb::task_arena> a;
    static int made_for = 0;
    if (!a || made_for != threads) {
        a = std::make_unique<tbb::task_arena>(threads);
        made_for = threads;
    }
    return *a;
}

}  // namespace

int thread_count() { return forced_threads > 0 ? forced_threads : machine_threads(); }

void set_thread_count(int n) { forced_threads = n > 0 ? n : 0; }

bool series_apart() {
    const int n = detdata::series_count();
    long next = 1;  // first position the next series may take
    for (int i = 1; i <= n; ++i) {
        const int yr = detdata::dd.yr(i);
        if (yr < 1) continue;  // no rings: nothing written
        const long ad = detdata::dd.ad(i);
        if (ad < next) return false;
        next = ad + yr;
    }
    return true;
}

namespace detail {

void run_blocks(int blocks, void (*task)(void*, int), void* context) {
    // One task per block: which thread takes a block changes nothing in what the
    // block computes, and the callers' reductions do not depend on the order in
    // which blocks finish.
    arena(thread_count()).execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, blocks, 1),
                          [&](const tbb::blocked_range<int>& r) {
                              for (int b = r.begin(); b != r.end(); ++b) task(context, b);
                          },
                          tbb::simple_partitioner());
    });
}

void run_blocks_in_order(int blocks, void (*work)(void*, int), void (*then)(void*, int), void* context) {
    // A few blocks in flight per thread; each block's work on any thread, then its
    // step of the running result in block order.
    const auto tokens = static_cast<std::size_t>(2 * thread_count());
    int next = 0;
    arena(thread_count()).execute([&] {
        tbb::parallel_pipeline(
            tokens,
            tbb::make_filter<void, int>(tbb::filter_mode::serial_in_order,
                                        [&](tbb::flow_control& fc) {
                                            if (next >= blocks) {
                                                fc.stop();
                                                return 0;
                                            }
                                            return next++;
                                        }) &
                tbb::make_filter<int, int>(tbb::filter_mode::parallel,
                                           [&](int b) {
                                               work(context, b);
                                               return b;
                                           }) &
                tbb::make_filter<int, void>(tbb::filter_mode::serial_in_order, [&](int b) { then(context, b); }));
    });
}

namespace {
thread_local std::vector<std::string>* held_messages = nullptr;
}  // namespace

std::vector<std::string>* hold_messages(std::vector<std::string>* into) {
    std::vector<std::string>* before = held_messages;
    held_messages = into;
    return before;
}

bool message_held(std::string_view text) {
    if (held_messages == nullptr) return false;
    held_messages->emplace_back(text);
    return true;
}

void show_messages(const std::vector<std::string>& held) {
    for (const std::string& m : held) out_err(m);
}

}  // namespace detail

}  // namespace stand
