// Feeds arbitrary bytes to the ring-width readers, as a data file of each format
// and as a pith file, with the plotting kit's headless device answering every
// message wait. Shared by the fuzz target and the replay test of kept inputs.
//
// The first byte chooses what the rest is:
//   0  a data file, its format recognised by read_rft
//   1  the lines of a keyword file after its "HEADER:" line
//   2  the values and further headers of a compact file after a first header
//   3  the pith file of a small Tucson data set
//   4  a data file loaded into a store of 5998 series
//   5  a data file loaded into a store of 5998 series and 1,499,990 rings
// Bit 3 of the first byte loads the file a second time without resetting `nc`.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/detdata.h"
#include "engine/ring_input.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"
#include "support/program_stop.h"

namespace reader_fuzz {

namespace hl = plotkit::headless;

// The folder of this process's input files (made again if it was removed).
inline std::filesystem::path work_dir() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("rcs-reader-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Whether the store still holds the larger near-capacity data set.
inline bool& larger_store_kept() {
    static bool kept = false;
    return kept;
}

// A store of 5998 series from year 1000: with one ring each (near the series
// capacity), or with 1,499,990 rings (250 each, the last 740: near both capacities). The readers
// never change series already held nor, when all their rings are present, their
// rings, so the larger store is filled again only after another kind of input.
inline void fill_store_near_capacity(bool rings_full) {
    bool& kept = larger_store_kept();
    auto& dd = detdata::dd;
    constexpr int n = 5998;
    const int rings = rings_full ? 250 : 1;
    dd.nc = n;
    if (rings_full && kept) return;
    kept = rings_full;
    dd.ad(1) = 1;
    for (int i = 1; i <= n; ++i) {
        // The last series takes the store to 10 rings below its capacity.
        const int r = (rings_full && i == n) ? rings + 490 : rings;
        dd.nam(i) = "FULL";
        dd.fy(i) = 1000;
        dd.yr(i) = r;
        dd.ly(i) = 1000 + r - 1;
        dd.pth(i) = 999;
        dd.pthr(i) = 1.0;
        dd.ad(i + 1) = dd.ad(i) + r;
    }
    double* x = dd.x.data();
    int* ok = dd.xok.data();
    for (int k = 0; k < dd.ad(n + 1) - 1; ++k) {
        x[k] = 1.0;
        ok[k] = 1;
    }
}

// Checks what every reader promises whatever the input: the series-table
// invariants and the capacities. A broken promise aborts, so the fuzzer reports it.
inline void check_store(int from) {
    const auto& dd = detdata::dd;
    if (dd.nc < 0 || dd.nc > detdata::max_series) std::abort();
    if (dd.nc == 0) return;
    if (dd.ad(1) != 1) std::abort();
    for (int i = 1; i <= dd.nc; ++i) {
        if (dd.yr(i) < 0 || dd.yr(i) > stand::max_series_rings) std::abort();
        if (dd.ad(i + 1) != dd.ad(i) + dd.yr(i)) std::abort();
        if (dd.ly(i) != dd.fy(i) + dd.yr(i) - 1) std::abort();
        if (dd.pth(i) >= dd.fy(i)) std::abort();
        if (static_cast<long>(dd.ly(i)) - dd.pth(i) + 1 > detdata::max_ages) std::abort();
        if (!(dd.pthr(i) > 0.0 && dd.pthr(i) < detdata::max_ages + 0.5)) std::abort();
    }
    const int last = dd.ad(dd.nc + 1) - 1;
    if (last > detdata::max_rings) std::abort();
    const double* x = dd.x.data();
    for (int k = from; k <= last; ++k)
        if (!(x[k - 1] == x[k - 1]) || x[k - 1] > 1e308 || x[k - 1] < -1e308) std::abort();
}

// One input. Returns 0 (the fuzzer's convention).
inline int run_reader_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 6;
    const bool twice = (data[0] & 8) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto dir = work_dir();
    const auto raw = dir / "in.raw";
    std::filesystem::remove(dir / "in.pth");
    std::filesystem::remove(dir / "in.PTH");
    std::string text;
    switch (mode) {
        case 1:
            text = "HEADER:\n" + std::string(rest);
            break;
        case 2:
            // "(I8,"=N",I8,"=I ",A12,35X,A3,A8)": 3 rings from 1901, exponent -2.
            text = "       3=N    1901=I TREE1       " + std::string(35, ' ') + " -2(19F4.0)\n"
                   " 120 130 140\n" + std::string(rest);
            break;
        case 3:
            text = "TREE1   1907   120   130   140\n"
                   "TREE1   1910   150  -999   160   999\n"
                   "TREE2   1905   100   110   120   130   140\n"
                   "TREE2   1910 -9999\n";
            write_file(dir / "in.pth", rest);
            break;
        default:
            text = std::string(rest);
            break;
    }
    write_file(raw, text);

    auto& dd = detdata::dd;
    hl::reset();
    hl::use(200, 200);
    plotkit::disini();
    for (int i = 0; i < 64; ++i) hl::push_event(0, 0, 5);
    dd.nc = 0;
    if (mode >= 4)
        fill_store_near_capacity(mode == 5);
    else
        larger_store_kept() = false;
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        const int from = stand::first_free_ring();
        try {
            stand::read_rft(raw.string());
        } catch (const rcs::ProgramStop&) {
        } catch (const hl::NoMoreInput&) {
        }
        check_store(from);
    }
    return 0;
}

}  // namespace reader_fuzz
