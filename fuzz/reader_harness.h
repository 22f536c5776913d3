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
//
// An input should cost what its reading costs. So the input files lie in a
// memory-backed folder where the system has one, the near-capacity stores are built
// once, and after each input only what a reading can have written is put back: the
// series rows from the first new series on, and the ring positions from the first
// free ring on (a reader writes nothing else of the store's series and rings; the
// check after every reading would catch it if one did).
#pragma once

#include <unistd.h>

#include <algorithm>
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

// The folder of this process's input files (made again if it was removed): in
// /dev/shm when there is one, so writing an input never touches a disk.
inline std::filesystem::path work_dir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const bool memory = std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0;
        return (memory ? shm : std::filesystem::temp_directory_path()) /
               ("rcs-reader-fuzz-" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) std::filesystem::create_directories(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The stores an input starts from: empty (modes 0 to 3), 5998 series of one ring
// each (near the series capacity, mode 4), or 5998 series of 250 rings with the
// last of 740 (10 rings below the ring capacity as well, mode 5). All series start
// in year 1000 with the default pith; every ring is a present ring of 1.0 mm.
enum class Base { empty, many_series, many_rings };

inline constexpr int base_series = 5998;

inline int base_count(Base b) { return b == Base::empty ? 0 : base_series; }

inline int base_rings_of(Base b, int i) {
    if (b == Base::many_rings) return i == base_series ? 740 : 250;
    return 1;
}

// The first free ring position of a base.
inline int base_free_ring(Base b) {
    if (b == Base::empty) return 1;
    if (b == Base::many_series) return base_series + 1;
    return 1 + (base_series - 1) * 250 + 740;
}

// What the harness knows of the store between inputs: which base the series rows
// hold, and which ring positions may differ from a present 1.0.
struct StoreState {
    bool built = false;
    Base rows = Base::empty;
    int dirty_from = 1;  // ring positions dirty_from..dirty_to
    int dirty_to = 0;
    int read_from_row = 0;  // the last input's readings started at this series row
    int read_from_ring = 0;  // and at this ring position (0: nothing to put back)
};

inline StoreState& store_state() {
    static StoreState s;
    return s;
}

// Rows first..last as base b holds them. Past the base's series a row is blank,
// with an `ad` of 0 after the first free ring, so the rows a reading writes can be
// found again. Written through the tables' storage in bulk: this runs for up to
// 6000 rows between inputs.
inline void set_base_rows(Base b, int first, int last) {
    auto& dd = detdata::dd;
    const int n = base_count(b);
    const auto at = [](int i) { return static_cast<std::size_t>(i - 1); };
    int* fy = dd.fy.data();
    int* ly = dd.ly.data();
    int* yr = dd.yr.data();
    int* pth = dd.pth.data();
    int* ad = dd.ad.data();
    double* pthr = dd.pthr.data();
    rcs::Text<12>* nam = dd.nam.data();
    const rcs::Text<12> full("FULL"), blank;
    for (int i = first; i <= std::min(last, n); ++i) {
        const int r = base_rings_of(b, i);
        nam[at(i)] = full;
        fy[at(i)] = 1000;
        yr[at(i)] = r;
        ly[at(i)] = 1000 + r - 1;
        pth[at(i)] = 999;
        pthr[at(i)] = 1.0;
        ad[at(i + 1)] = ad[at(i)] + r;
    }
    for (int i = std::max(first, n + 1); i <= last; ++i) {
        nam[at(i)] = blank;
        fy[at(i)] = ly[at(i)] = yr[at(i)] = pth[at(i)] = 0;
        pthr[at(i)] = 0.0;
        ad[at(i + 1)] = 0;
    }
}

// Before the next input, after the readings of one input from series row
// `from_row` and ring `from_ring` on (what they loaded stays in the store until
// then): puts the rows they wrote back to the base and notes the ring positions
// they may have written. A reader fills the rows of the series it reads one after the
// other, setting the next row's first ring position (`ad`) for each series it keeps,
// and writes the rings of a series from that position before it decides to keep
// it; `nc` is only set at the end, so a stopped reading leaves rows past it.
inline void restore_after_reading(int from_row, int from_ring) {
    auto& dd = detdata::dd;
    StoreState& s = store_state();
    if (from_ring < 1) return;
    const int* ad = dd.ad.data();
    int last = from_row;  // the last row written: the series being read at the end
    while (last < detdata::max_series && ad[last] != 0) ++last;
    // Positions past the rings of every base hold nothing a later input relies on.
    const long ring_end = std::min<long>(base_free_ring(Base::many_rings) - 1,
                                         static_cast<long>(dd.ad(last)) - 1 + stand::max_series_rings + 20);
    if (ring_end >= from_ring) {
        s.dirty_from = s.dirty_from <= s.dirty_to ? std::min(s.dirty_from, from_ring) : from_ring;
        s.dirty_to = std::max(s.dirty_to, static_cast<int>(ring_end));
    }
    set_base_rows(s.rows, from_row, last);
}

// Puts the store into base b, rewriting only what differs from it.
inline void prepare_store(Base b) {
    auto& dd = detdata::dd;
    StoreState& s = store_state();
    if (!s.built) {
        std::fill(dd.x.data(), dd.x.data() + detdata::max_rings, 1.0);
        std::fill(dd.xok.data(), dd.xok.data() + detdata::max_rings, 1);
        dd.ad(1) = 1;
        set_base_rows(Base::empty, 1, detdata::max_series);
        s = StoreState{true, Base::empty, 1, 0, 0, 0};
    }
    restore_after_reading(s.read_from_row, s.read_from_ring);
    s.read_from_ring = 0;
    if (s.rows != b) {
        set_base_rows(b, 1, std::max(base_count(b), base_count(s.rows)));
        s.rows = b;
    }
    // What an earlier reading wrote below the base's free ring goes back.
    const int used = base_free_ring(b) - 1;
    if (s.dirty_from <= s.dirty_to && s.dirty_from <= used) {
        const int hi = std::min(s.dirty_to, used);
        std::fill(dd.x.data() + (s.dirty_from - 1), dd.x.data() + hi, 1.0);
        std::fill(dd.xok.data() + (s.dirty_from - 1), dd.xok.data() + hi, 1);
        s.dirty_from = hi + 1;
    }
    dd.nc = base_count(b);
}

// Checks what every reader promises whatever the input: the series-table
// invariants and the capacities. A broken promise aborts, so the fuzzer reports it.
inline void check_store(int from) {
    const auto& dd = detdata::dd;
    if (dd.nc < 0 || dd.nc > detdata::max_series) std::abort();
    if (dd.nc == 0) return;
    if (dd.ad(1) != 1) std::abort();
    const int* fy = dd.fy.data();
    const int* ly = dd.ly.data();
    const int* yr = dd.yr.data();
    const int* pth = dd.pth.data();
    const int* ad = dd.ad.data();
    const double* pthr = dd.pthr.data();
    for (std::size_t i = 0; i < static_cast<std::size_t>(dd.nc); ++i) {
        if (yr[i] < 0 || yr[i] > stand::max_series_rings) std::abort();
        if (ad[i + 1] != ad[i] + yr[i]) std::abort();
        if (ly[i] != fy[i] + yr[i] - 1) std::abort();
        if (pth[i] >= fy[i]) std::abort();
        if (static_cast<long>(ly[i]) - pth[i] + 1 > detdata::max_ages) std::abort();
        if (!(pthr[i] > 0.0 && pthr[i] < detdata::max_ages + 0.5)) std::abort();
    }
    const int last = dd.ad(dd.nc + 1) - 1;
    if (last > detdata::max_rings) std::abort();
    const double* x = dd.x.data();
    for (int k = from; k <= last; ++k)
        if (!(x[k - 1] == x[k - 1]) || x[k - 1] > 1e308 || x[k - 1] < -1e308) std::abort();
}

// The headless device, set up once (and again after many pages, which it keeps
// for tests, or when something else has reset the kit): every input starts on an
// empty page with a full queue of clicks for the readers' message waits.
inline void prepare_kit() {
    if (hl::pages().size() > 256 || !hl::settings().open) {
        hl::reset();
        hl::use(200, 200);
        plotkit::disini();
    }
    plotkit::erase();
    for (std::size_t i = hl::pending_events(); i < 64; ++i) hl::push_event(0, 0, 5);
}

// One input. Returns 0 (the fuzzer's convention).
inline int run_reader_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 6;
    const bool twice = (data[0] & 8) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto dir = work_dir();
    const auto raw = dir / "in.raw";
    // Only a pith-file input leaves a pith file beside the data file.
    static bool pith_written = true;
    if (pith_written) {
        std::error_code ec;
        std::filesystem::remove(dir / "in.pth", ec);
        std::filesystem::remove(dir / "in.PTH", ec);
        pith_written = false;
    }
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
            pith_written = true;
            break;
        default:
            text = std::string(rest);
            break;
    }
    write_file(raw, text);

    prepare_kit();
    const Base base = mode == 4 ? Base::many_series : mode == 5 ? Base::many_rings : Base::empty;
    prepare_store(base);
    const int from_row = detdata::dd.nc + 1;
    const int from_ring = stand::first_free_ring();
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        const int from = stand::first_free_ring();
        try {
            stand::read_rft(raw.string());
        } catch (const rcs::ProgramStop&) {
        } catch (const hl::NoMoreInput&) {
        }
        check_store(from);
    }
    store_state().read_from_row = from_row;
    store_state().read_from_ring = from_ring;
    return 0;
}

}  // namespace reader_fuzz
