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
// memory-backed folder where the system has one and stay open, each input only
// rewriting their bytes; the stores an input starts from are built once, and after
// each input only what a reading can have written is put back: the series rows from
// the first new series on, and the ring positions from the first free ring on (a
// reader writes nothing else of the store's series and rings). The check after
// every reading holds the rows of the starting store to their built values, so a
// reading that wrote anywhere else would be caught.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// An input file of the work folder, kept open from one input to the next: writing
// it rewrites its bytes in place and cuts what is left of a longer earlier input.
// A file removed meanwhile (with its folder) is made again.
class InputFile {
public:
    explicit InputFile(const char* name) : name_(name) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close_file(); }

    const std::string& path() {
        if (path_.empty()) path_ = (work_dir() / name_).string();
        return path_;
    }

    // The file holds `head` followed by `tail` afterwards.
    void write(std::string_view head, std::string_view tail) {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || st.st_nlink == 0)) close_file();
        if (fd_ < 0) {
            work_dir();
            fd_ = ::open(path().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd_ < 0) std::abort();
            size_ = 0;
            held_.clear();
        }
        const std::size_t n = head.size() + tail.size();
        if (n == held_.size() && std::equal(head.begin(), head.end(), held_.begin()) &&
            std::equal(tail.begin(), tail.end(), held_.begin() + static_cast<std::ptrdiff_t>(head.size())))
            return;
        iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                          {const_cast<char*>(tail.data()), tail.size()}};
        if (::pwritev(fd_, parts, 2, 0) != static_cast<ssize_t>(n)) std::abort();
        if (n < size_ && ::ftruncate(fd_, static_cast<off_t>(n)) != 0) std::abort();
        size_ = n;
        held_.assign(head);
        held_.append(tail);
    }

    // The file no longer exists.
    void remove() {
        close_file();
        ::unlink(path().c_str());
    }

    // At the end of the process: the file and, once it is empty, its folder go.
    void remove_with_folder() {
        close_file();
        if (path_.empty()) return;
        ::unlink(path_.c_str());
        ::rmdir(std::filesystem::path(path_).parent_path().c_str());
    }

private:
    void close_file() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_.clear();
    }

    const char* name_;
    std::string path_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::string held_;  // what the file holds
};

// The stores an input starts from: empty (modes 0 to 3), 5998 series of one ring
// each (near the series capacity, mode 4), or 5998 series of 250 rings with the
// last of 740 (10 rings below the ring capacity as well, mode 5). All series start
// in year 1000 with the default pith; every ring is a present ring of 1.0 mm.
// The empty store keeps the rows of the one-ring store past `nc`, as a store does
// after a data set is dropped; only their first ring positions (`ad`) are 0, so the
// rows a reading writes can be found again. Rows 5999 and 6000 are blank.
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

// The series rows of a base, as 0-based copies of the store's tables (`ad` holds
// max_series + 1 entries).
struct BaseRows {
    std::vector<rcs::Text<12>> nam;
    std::vector<int> fy, ly, yr, pth, ad;
    std::vector<double> pthr;
};

inline BaseRows make_base_rows(Base b) {
    constexpr auto m = static_cast<std::size_t>(detdata::max_series);
    BaseRows r{std::vector<rcs::Text<12>>(m), std::vector<int>(m), std::vector<int>(m), std::vector<int>(m),
               std::vector<int>(m), std::vector<int>(m + 1), std::vector<double>(m)};
    const int n = base_count(b);
    r.ad[0] = 1;
    for (std::size_t k = 0; k < static_cast<std::size_t>(base_series); ++k) {
        const int i = static_cast<int>(k) + 1;
        const int rings = base_rings_of(b == Base::empty ? Base::many_series : b, i);
        r.nam[k] = "FULL";
        r.fy[k] = 1000;
        r.yr[k] = rings;
        r.ly[k] = 1000 + rings - 1;
        r.pth[k] = 999;
        r.pthr[k] = 1.0;
        if (i <= n) r.ad[k + 1] = r.ad[k] + rings;
    }
    return r;
}

inline const BaseRows& base_rows(Base b) {
    static const BaseRows rows[3] = {make_base_rows(Base::empty), make_base_rows(Base::many_series),
                                     make_base_rows(Base::many_rings)};
    return rows[static_cast<int>(b)];
}

// Rows first..last (and ad(first + 1)..ad(last + 1)) as base b holds them; with
// `rings_only`, only the columns in which the bases differ (yr, ly, ad).
inline void set_base_rows(Base b, int first, int last, bool rings_only = false) {
    if (last < first) return;
    auto& dd = detdata::dd;
    const BaseRows& r = base_rows(b);
    const auto f = static_cast<std::size_t>(first - 1), n = static_cast<std::size_t>(last - first + 1);
    const auto put = [f, n](const auto& from, auto* to) { std::copy_n(from.data() + f, n, to + f); };
    put(r.yr, dd.yr.data());
    put(r.ly, dd.ly.data());
    std::copy_n(r.ad.data() + f + 1, n, dd.ad.data() + f + 1);
    if (rings_only) return;
    put(r.nam, dd.nam.data());
    put(r.fy, dd.fy.data());
    put(r.pth, dd.pth.data());
    put(r.pthr, dd.pthr.data());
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

// Aborts unless series rows first..last (0-based tables) keep every promise of the
// series table: ring counts, first ring positions, last years, pith years and
// distances within the capacities of the rings and of the regional curves.
inline void check_rows(int first, int last, const int* fy, const int* ly, const int* yr, const int* pth,
                       const int* ad, const double* pthr) {
    for (std::size_t i = static_cast<std::size_t>(first - 1); i < static_cast<std::size_t>(std::max(last, 0)); ++i) {
        if (yr[i] < 0 || yr[i] > stand::max_series_rings) std::abort();
        if (ad[i + 1] != ad[i] + yr[i]) std::abort();
        if (ly[i] != fy[i] + yr[i] - 1) std::abort();
        if (pth[i] >= fy[i]) std::abort();
        if (static_cast<long>(ly[i]) - pth[i] + 1 > detdata::max_ages) std::abort();
        if (!(pthr[i] > 0.0 && pthr[i] < detdata::max_ages + 0.5)) std::abort();
    }
}

// Puts the store into base b, rewriting only what differs from it.
inline void prepare_store(Base b) {
    auto& dd = detdata::dd;
    StoreState& s = store_state();
    if (!s.built) {
        // Every promise the check holds a reading's rows to holds for the bases.
        for (Base c : {Base::many_series, Base::many_rings}) {
            const BaseRows& r = base_rows(c);
            check_rows(1, base_count(c), r.fy.data(), r.ly.data(), r.yr.data(), r.pth.data(), r.ad.data(),
                       r.pthr.data());
        }
        std::fill(dd.x.data(), dd.x.data() + detdata::max_rings, 1.0);
        std::fill(dd.xok.data(), dd.xok.data() + detdata::max_rings, 1);
        dd.ad(1) = 1;
        set_base_rows(Base::empty, 1, detdata::max_series);
        s = StoreState{true, Base::empty, 1, 0, 0, 0};
    }
    restore_after_reading(s.read_from_row, s.read_from_ring);
    s.read_from_ring = 0;
    if (s.rows != b) {
        // The bases differ in the rings of their series and in the rows chained by `ad`.
        set_base_rows(b, 1, std::max(base_count(b), base_count(s.rows)), true);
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

// Checks what every reader promises whatever the input, after a reading into base b
// whose rings started at position `from`: the series-table invariants of every
// series and the capacities of series, rings and years. The rows of the base must
// still hold what it was built with (so they keep the invariants, checked for the
// bases once); the rows read are checked one by one. A broken promise aborts, so
// the fuzzer reports it.
inline void check_store(Base b, int from) {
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
    const int held = std::min(dd.nc, base_count(b));
    if (held > 0) {
        const BaseRows& r = base_rows(b);
        const auto n = static_cast<std::size_t>(held);
        const auto same = [n](const auto* now, const auto& built) {
            return std::memcmp(now, built.data(), n * sizeof(built[0])) == 0;
        };
        if (!same(fy, r.fy) || !same(ly, r.ly) || !same(yr, r.yr) || !same(pth, r.pth) || !same(pthr, r.pthr) ||
            std::memcmp(ad, r.ad.data(), (n + 1) * sizeof(int)) != 0)
            std::abort();
    }
    check_rows(held + 1, dd.nc, fy, ly, yr, pth, ad, pthr);
    // The years of the series with rings fit the rows of a chronology.
    long lo = 0, hi = 0;
    bool any = false;
    const auto widen = [&](long f, long l) {
        lo = any ? std::min(lo, f) : f;
        hi = any ? std::max(hi, l) : l;
        any = true;
    };
    if (held > 0) widen(1000, 999 + std::max(base_rings_of(b, 1), held == base_series ? base_rings_of(b, held) : 0));
    for (std::size_t i = static_cast<std::size_t>(held); i < static_cast<std::size_t>(dd.nc); ++i)
        if (yr[i] > 0) widen(fy[i], ly[i]);
    if (any && hi - lo + 1 > detdata::max_rows) std::abort();
    const int last = dd.ad(dd.nc + 1) - 1;
    if (last > detdata::max_rings) std::abort();
    const double* x = dd.x.data();
    for (int k = from; k <= last; ++k)
        if (!(x[k - 1] == x[k - 1]) || x[k - 1] > 1e308 || x[k - 1] < -1e308) std::abort();
}

// The headless device, set up once (and again after many pages, which it keeps
// for tests, or when something else has reset the kit): every input starts on an
// empty page, without keeping the last one, with a full queue of clicks for the
// readers' message waits.
inline void prepare_kit() {
    if (hl::pages().size() > 256 || !hl::settings().open) {
        hl::reset();
        hl::use(200, 200);
        plotkit::disini();
    }
    hl::clear_display_list();
    for (std::size_t i = hl::pending_events(); i < 64; ++i) hl::push_event(0, 0, 5);
}

// The files an input is written to: the data file and the pith file beside it.
struct InputFiles {
    InputFile raw{"in.raw"};
    InputFile pth{"in.pth"};
    InputFile upper_pth{"in.PTH"};
    bool pith_written = true;  // (or unknown)
    // Nothing of a fuzzing run is left in the memory-backed folder after it.
    ~InputFiles() {
        for (InputFile* f : {&pth, &upper_pth, &raw}) f->remove_with_folder();
    }
};

inline InputFiles& input_files() {
    static InputFiles f;
    return f;
}

// One input. Returns 0 (the fuzzer's convention).
inline int run_reader_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 6;
    const bool twice = (data[0] & 8) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    InputFiles& files = input_files();
    // Only a pith-file input leaves a pith file beside the data file.
    if (files.pith_written && mode != 3) {
        files.pth.remove();
        files.upper_pth.remove();
        files.pith_written = false;
    }
    switch (mode) {
        case 1:
            files.raw.write("HEADER:\n", rest);
            break;
        case 2:
            // "(I8,"=N",I8,"=I ",A12,35X,A3,A8)": 3 rings from 1901, exponent -2.
            files.raw.write("       3=N    1901=I TREE1                                           -2(19F4.0)\n"
                            " 120 130 140\n",
                            rest);
            break;
        case 3:
            files.raw.write("TREE1   1907   120   130   140\n"
                            "TREE1   1910   150  -999   160   999\n"
                            "TREE2   1905   100   110   120   130   140\n"
                            "TREE2   1910 -9999\n",
                            {});
            files.pth.write(rest, {});
            files.pith_written = true;
            break;
        default:
            files.raw.write(rest, {});
            break;
    }

    prepare_kit();
    const Base base = mode == 4 ? Base::many_series : mode == 5 ? Base::many_rings : Base::empty;
    prepare_store(base);
    const int from_row = detdata::dd.nc + 1;
    const int from_ring = stand::first_free_ring();
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        try {
            stand::read_rft(files.raw.path());
        } catch (const rcs::ProgramStop&) {
        } catch (const hl::NoMoreInput&) {
        }
        check_store(base, from_ring);
    }
    store_state().read_from_row = from_row;
    store_state().read_from_ring = from_ring;
    return 0;
}

}  // namespace reader_fuzz
