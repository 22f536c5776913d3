// Loading a data set: opening an input file, recognising its format, the Tucson
// decadal reader, and the flagging of present and missing rings afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/parallel.h"
#include "engine/ring_input.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

using rcs::Text;

// One Tucson data line: the name field, the year of its first value (as written,
// before a "-" in column 8 negates it) and its ten values.
struct DecadeLine {
    Text<8> name;
    int year = 0;
    std::array<int, 10> v{};
};

// A data line as read by itself: its fields, the status of the read and how many
// numbers (the year, then the values) read before one that did not (11 when all did).
struct ParsedLine {
    DecadeLine d;
    int status = rcs::ios_ok;
    int numbers = 0;
};

// Reads one line as "(A8,I4,10I6)" reads it; the name is its first 8 columns as
// they stand.
void parse_decade_line(std::string_view raw, ParsedLine& out) {
    out.d.name.assign(raw.substr(0, std::min<std::size_t>(8, raw.size())));
    out.status = rcs::ios_bad_record;
    out.numbers = 0;
    if (!rcs::read_int_at<4>(raw, 8, out.d.year)) return;
    out.numbers = 1;
    for (std::size_t k = 0; k < 10; ++k) {
        if (!rcs::read_int_at<6>(raw, 12 + 6 * k, out.d.v[k])) return;
        ++out.numbers;
    }
    out.status = rcs::ios_ok;
}

// Sets what the reading of a line sets: the numbers after one that did not read
// keep their values.
void take_line(const ParsedLine& p, DecadeLine& ln) {
    ln.name = p.d.name;
    if (p.numbers == 11) {
        ln.year = p.d.year;
        ln.v = p.d.v;
        return;
    }
    if (p.numbers >= 1) ln.year = p.d.year;
    for (int k = 0; k + 1 < p.numbers; ++k) ln.v[static_cast<std::size_t>(k)] = p.d.v[static_cast<std::size_t>(k)];
}

// The data lines of a file from one line on, taken one by one in file order. They
// are read a window at a time, the lines of a window at once on the worker threads;
// nothing is shown or stored while they are read, so the reading that takes them
// shows and stores exactly what it would line by line.
class DecadeLines {
public:
    DecadeLines(FileLines& f, std::size_t from) : f_(f), next_(from) {}

    // Takes the next line into `ln`. Returns the status of the line's read; when
    // that is ios_ok, `parsed` is the status of reading its fields.
    int next(DecadeLine& ln, int& parsed) {
        if (f_.split_to(next_ + 1) <= next_) return f_.end_status;
        if (next_ >= hi_) fill();
        const ParsedLine& p = window_lines()[next_ - lo_];
        ++next_;
        take_line(p, ln);
        parsed = p.status;
        return rcs::ios_ok;
    }

private:
    static constexpr std::size_t window = std::size_t{1} << 16;
    static constexpr int grain = 1024;

    static std::vector<ParsedLine>& window_lines() {
        thread_local std::vector<ParsedLine> w;
        return w;
    }
    void fill() {
        lo_ = next_;
        hi_ = std::min(f_.split_to(lo_ + window), lo_ + window);
        std::vector<ParsedLine>& w = window_lines();
        if (w.size() < hi_ - lo_) w.resize(hi_ - lo_);
        ParsedLine* out = w.data();
        const std::string_view* in = f_.lines() + lo_;
        for_blocks(0, static_cast<int>(hi_ - lo_) - 1, grain, [out, in](int a, int b) {
            for (int i = a; i <= b; ++i) {
                const auto k = static_cast<std::size_t>(i);
                parse_decade_line(in[k], out[k]);
            }
        });
    }

    FileLines& f_;
    std::size_t next_;
    std::size_t lo_ = 0, hi_ = 0;
};

// Reads the whole regular file `name` into the start of `t`, its blocks at once on
// the worker threads. Returns its length, or -1 when it cannot be read so (the
// caller then reads it as a stream).
long read_whole_file(const std::string& name, std::string& t) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    long got = -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
        const auto n = static_cast<std::size_t>(st.st_size);
        if (t.size() < n + 1) t.resize(n + 1);
        constexpr std::size_t block = std::size_t{1} << 20;
        const int blocks = static_cast<int>((n + block - 1) / block);
        std::vector<unsigned char> failed(static_cast<std::size_t>(blocks), 0);
        char* const out = t.data();
        for_each_item(0, blocks - 1, 1, [&](int b) {
            std::size_t at = static_cast<std::size_t>(b) * block;
            const std::size_t end = std::min(n, at + block);
            while (at < end) {
                const ssize_t r = ::pread(fd, out + at, end - at, static_cast<off_t>(at));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    failed[static_cast<std::size_t>(b)] = 1;
                    return;
                }
                at += static_cast<std::size_t>(r);
            }
        });
        // The file read as a whole only when it ends where it did when asked.
        const bool whole = std::find(failed.begin(), failed.end(), 1) == failed.end() &&
                           ::pread(fd, out + n, 1, static_cast<off_t>(n)) == 0;
        if (whole) got = static_cast<long>(n);
    }
    ::close(fd);
    return got;
}

// The lines of the data file `file`, read at once (the buffers are kept for the
// next reading).
FileLines& data_lines(std::string_view file) {
    thread_local FileLines f;
    load_lines(file, f);
    return f;
}

// Values on the first line of a series starting in year y: the rest of its decade
// (decades run 10m to 10m + 9, so year 0 exists).
int first_line_values(int y) { return y >= 0 ? 10 - y % 10 : 1 - (y + 1) % 10; }

// A line that can be the first Tucson data line of a file: its length without
// trailing blanks fits the number of values its year leaves in the decade, and the
// whole line reads as a data line.
bool tucson_data_line(const Text<85>& line) {
    const int t = static_cast<int>(line.trim().size());
    if (t < 18 || t > 72) return false;
    int d = 0;
    const bool d_ok = rcs::read_record(line.sub(12, 12), "(I1)", d) == rcs::ios_ok;
    if (!d_ok) return false;
    bool fits = t == 72 - 6 * d;
    if (!fits) {
        int y = 0;
        if (rcs::read_record(line.sub(9, 12), "(I4)", y) == rcs::ios_ok &&
            (y < 0 || (y >= 1000 && line.at(8) == '-')) && t == 6 * d + 12)
            fits = true;
    }
    if (!fits) return false;
    int year = 0;
    std::array<int, 10> v{};
    return rcs::read_record(line.view(), "(8X,I4,10I6)", year, std::span<int>(v)) == rcs::ios_ok;
}

// Flags the rings read from position `from` on present or missing (missing: the
// width rounded to thousandths of a millimetre is negative), then has the missing
// rings of the store estimated. Rings of earlier loads keep their flags, so rings
// estimated then stay missing.
void flag_rings(int from) {
    auto& dd = detdata::dd;
    dd.cc = 1;
    if (dd.nc <= 0) return;
    const int n = std::min(dd.ad(dd.nc) + dd.yr(dd.nc) - 1, detdata::max_rings);
    if (n < 1) return;
    const double* x = dd.x.data();
    int* ok = dd.xok.data();
    // Blocks of rings on the worker threads, each flagging its rings and sweeping
    // the store's flags for a missing ring: a store near its capacity is swept on
    // every reading.
    constexpr int grain = 1 << 16;
    const int blocks = (n + grain - 1) / grain;
    std::vector<unsigned char> missing(static_cast<std::size_t>(blocks), 0);
    const int first = std::max(from, 1);
    for_blocks(0, blocks - 1, 1, [&](int lo, int hi) {
        for (int b = lo; b <= hi; ++b) {
            const int k0 = b * grain, k1 = std::min(n, k0 + grain);  // 0-based, k1 excluded
            for (int k = std::max(k0, first - 1); k < k1; ++k) ok[k] = 1000.0 * x[k] > -0.5 ? 1 : 0;
            missing[static_cast<std::size_t>(b)] = any_missing(ok + k0, k1 - k0) ? 1 : 0;
        }
    });
    if (std::find(missing.begin(), missing.end(), 1) != missing.end()) mdet_miss(1, dd.nc);
}

[[noreturn]] void unknown_type(std::string_view file) {
    out_err("File type unknown " + std::string(file));
    rcs::stop_program();
}

std::string i_field(const char* fmt, long v) { return rcs::format_record(fmt, v); }

// The name of the series before s, as the messages show it.
const Text<12>& previous_name(int s) { return detdata::dd.nam(s > 1 ? s - 1 : 1); }

// Reads the Tucson lines of `f` after its `nhead` header lines; appends the series.
void read_raw_lines(std::string_view file, FileLines& f, std::size_t nhead) {
    auto& dd = detdata::dd;
    for (std::size_t h = 0; h < nhead; ++h) {
        dd.ios = f.status(h);
        if (io_err("Read Headers ", file)) rcs::stop_program();
    }
    const std::string fname(rcs::trim(file));
    const int first = dd.nc + 1;
    int kept = dd.nc;  // the last series kept

    // The values of a series are held at the ring positions it gets, from ad(s):
    // position k of the series (its k-th year) at ad(s) - 1 + k. Positions beyond
    // buf_size are not kept (the series is cut when it is finished); its last line
    // and the value before it are always at hand for the end marker. The widths of
    // the series kept are worked out from them once the reading ends, or stops, on
    // the worker threads.
    constexpr int buf_size = max_series_rings + 20;
    thread_local std::vector<int> values;
    values.resize(static_cast<std::size_t>(detdata::max_rings) + buf_size + 1);
    int* buf = values.data();  // buf[ad(s) - 1 + k] holds position k
    long at = 0;               // ad(s) - 1 of the series being read
    struct Kept {
        long from;  // 0-based ring position of its first ring
        int rings;
        double div;
    };
    thread_local std::vector<Kept> kept_list;
    std::vector<Kept>& kept_series = kept_list;  // this thread's, also on the workers
    kept_series.clear();
    const auto widths = [&] {
        double* x = dd.x.data();
        for_each_item(0, static_cast<int>(kept_series.size()) - 1, 64, [&](int i) {
            const Kept& k = kept_series[static_cast<std::size_t>(i)];
            for (long j = k.from; j < k.from + k.rings; ++j) x[j] = buf[j] / k.div;
        });
    };
    std::array<int, 10> lastv{};
    long lastq = 1;     // buffer position of lastv[0]
    int prevlast = 0;   // value at position lastq - 1
    long p = 1;         // position of the next value to come
    int n = 0;          // values on the series' first line

    auto store_line = [&](long q, const std::array<int, 10>& v) {
        for (int k = 0; k < 10; ++k)
            if (q + k <= buf_size) buf[at + q + k - 1] = v[static_cast<std::size_t>(k)];
        lastv = v;
        lastq = q;
    };

    if (dd.nc >= detdata::max_series) {
        too_many_trees();
    } else {
        StoreSpan span;
        // The widths are worked out when the reading ends, also when it stops the
        // program.
        struct AtEnd {
            const decltype(widths)& work;
            ~AtEnd() { work(); }
        } at_end{widths};
        int s = dd.nc + 1;
        dd.ad(s) = first_free_ring();
        DecadeLines lines(f, nhead);
        DecadeLine cur;
        int parsed = rcs::ios_ok;
        dd.ios = lines.next(cur, parsed);
        if (dd.ios == rcs::ios_ok) dd.ios = parsed;
        if (io_err("Read First ", file)) rcs::stop_program();
        int year = cur.name.at(8) == '-' ? -cur.year : cur.year;

        for (;;) {
            // Start series s from the line in `cur` (first year `year`).
            // (A store whose rings already pass the capacity gives the series no
            // room: its values are held at the end of the buffer.)
            at = std::clamp<long>(static_cast<long>(dd.ad(s)) - 1, 0, detdata::max_rings);
            dd.nam(s) = cur.name.view();
            dd.fy(s) = year;
            n = first_line_values(year);
            store_line(1, cur.v);
            prevlast = 0;
            p = n + 1;

            // Read the lines that continue it.
            bool end_of_file = false;
            DecadeLine ln;
            for (;;) {
                int st = lines.next(ln, parsed);
                if (st == rcs::ios_ok) {
                    st = parsed;
                    if (ln.name.blank()) {
                        out_err(fname + "Null name " + " " + dd.nam(s).str() +
                                i_field("(I5)", static_cast<long>(dd.fy(s)) + p - 1));
                        end_of_file = true;
                        break;
                    }
                } else if (st == rcs::ios_eof) {
                    end_of_file = true;
                    break;
                }
                if (st != rcs::ios_ok) {
                    dd.ios = st;
                    io_err("Read2", fname + " " + std::string(ln.name.trim()) + previous_name(s).str());
                    rcs::stop_program();
                }
                cur = ln;
                const bool same = ln.name.view() == dd.nam(s).sub(1, 8);
                const bool crossing = !same && ln.name.sub(1, 7) == dd.nam(s).sub(1, 7) && dd.nam(s).at(8) == '-';
                year = ln.name.at(8) == '-' ? -ln.year : ln.year;
                if ((same || crossing) && year == static_cast<long>(dd.fy(s)) + p - 1) {
                    if (crossing) dd.nam(s).set(8, ln.name.at(8));
                    prevlast = lastv[static_cast<std::size_t>(p - 1 - lastq)];
                    store_line(p, ln.v);
                    p += 10;
                    continue;
                }
                break;  // another series starts with this line
            }

            // Finish series s: the end marker on its last line gives the length and
            // the unit.
            const long lo = std::max(1L, p - 10);
            long e = lo - 1;
            int marker = 0;
            for (long q = p - 1; q >= lo; --q) {
                int v = lastv[static_cast<std::size_t>(q - lastq)];
                if (v == 999 || v == -9999) {
                    e = q;
                    break;
                }
            }
            if (e >= lo)
                marker = lastv[static_cast<std::size_t>(e - lastq)];
            else if (e >= 1)
                marker = prevlast;
            const long length = e < 2 ? 0 : e - 1;
            const long last_year = static_cast<long>(dd.fy(s)) + e - 2;

            SeriesRoom room = span.admit(s, dd.fy(s), static_cast<int>(std::min<long>(length, buf_size)));
            bool end_reading = end_of_file;
            if (room.too_long)
                out_err(fname + "Too many rings in series " + std::string(dd.nam(s).sub(1, 8)) +
                        i_field("(I7)", max_series_rings));
            if (room.too_many_years)
                out_err(fname + "Too many years " + std::string(dd.nam(s).sub(1, 8)) +
                        i_field("(I7)", detdata::max_rows));
            if (room.too_many_rings)
                out_err(fname + "Too many rings " + cur.name.str() + i_field("(I7)", detdata::max_rings));
            if (room.limit_passed()) end_reading = true;
            if (marker != 999 && marker != -9999) {
                out_err(fname + "Bad end " + " " + cur.name.str() + i_field("(I5)", year) +
                        i_field("(I5)", last_year) + previous_name(s).str());
                rcs::stop_program();
            }
            if (room.keep()) {
                kept_series.push_back({at, room.rings, marker == -9999 ? 1000.0 : 100.0});
                dd.yr(s) = room.rings;
                dd.ly(s) = dd.fy(s) + room.rings - 1;
                dd.ad(s + 1) = dd.ad(s) + room.rings;
                kept = s;
            }
            if (end_reading) break;

            // The line just read starts the next series.
            if (dd.nam(s).at(8) == '-') dd.nam(s).set(8, ' ');
            if (s == detdata::max_series) {
                too_many_trees();
                break;
            }
            ++s;
        }
    }
    read_pith(file, first, kept);
    dd.nc = kept;
    dd.cc = 1;
}

}  // namespace

bool read_open(std::ifstream& in, std::string_view file) {
    auto& dd = detdata::dd;
    const std::string name(rcs::trim(file));
    dd.fileok = rcs::file_exists(name) ? 1 : 0;
    if (dd.fileok != 0) {
        dd.ios = rcs::open_read(in, name);
        if (io_err("Open", file)) rcs::stop_program();
        return true;
    }
    if (name.ends_with("pth")) return false;
    out_err("'" + name + "' - Does not exist");
    rcs::stop_program();
}

void load_lines(std::string_view file, FileLines& f) {
    auto& dd = detdata::dd;
    const std::string name(rcs::trim(file));
    // An existing file read at once needs no stream of its own; any other case goes
    // the way of opening it, with its messages, and is read as a stream. A read
    // error ends the lines, and reading past them gives EIO as the line reader does.
    long n = rcs::file_exists(name) ? read_whole_file(name, f.text) : -1;
    if (n >= 0) {
        dd.fileok = 1;
        dd.ios = rcs::ios_ok;
        f.end_status = rcs::ios_eof;
    } else {
        std::ifstream in;
        read_open(in, file);
        constexpr std::size_t chunk = std::size_t{1} << 20;
        std::string& t = f.text;
        std::size_t got = 0;
        for (;;) {
            if (t.size() < got + chunk) t.resize(std::max(got + chunk, 2 * t.size()));
            in.read(t.data() + got, static_cast<std::streamsize>(t.size() - got));
            got += static_cast<std::size_t>(in.gcount());
            if (!in) break;
        }
        f.end_status = in.bad() ? EIO : rcs::ios_eof;
        n = static_cast<long>(got);
    }
    f.size = static_cast<std::size_t>(n);
    f.restart();
}

void FileLines::restart() {
    lines_.clear();
    next_ = 0;
}

std::size_t FileLines::split_to(std::size_t count) {
    const char* const e = text.data() + size;
    while (lines_.size() < count && next_ < size) {
        const char* b = text.data() + next_;
        const auto* nl = static_cast<const char*>(std::memchr(b, '\n', static_cast<std::size_t>(e - b)));
        const char* stop = nl != nullptr ? nl : e;
        auto len = static_cast<std::size_t>(stop - b);
        next_ = nl != nullptr ? static_cast<std::size_t>(nl + 1 - text.data()) : size;
        if (len > 0 && b[len - 1] == '\r') --len;
        lines_.emplace_back(b, len);
    }
    return lines_.size();
}

void read_rft(std::string_view file) {
    auto& dd = detdata::dd;
    const int from = first_free_ring();
    FileLines& f = data_lines(file);
    dd.ios = f.status(0);
    Text<85> line;
    if (dd.ios == rcs::ios_ok) rcs::read_record(f.lines()[0], "(A85)", line);
    if (io_err("Read ", file)) rcs::stop_program();

    if (line.sub(1, 7) == std::string_view("HEADER:")) {
        read_heidel(file, f);
    } else if (line.at(72) == '(' && line.at(79) == ')') {
        const char type = line.at(76);
        if (type != '3' && type != '4' && type != '5') {
            out_err("Compact file unknown type " + std::string(file));
            return;
        }
        read_compact(file, f);
    } else {
        std::size_t i = 1;
        while (!tucson_data_line(line)) {
            if (i == 4) unknown_type(file);
            if (f.status(i) != rcs::ios_ok) unknown_type(file);
            rcs::read_record(f.lines()[i], "(A85)", line);
            ++i;
        }
        read_raw_lines(file, f, i - 1);
    }
    flag_rings(from);
}

void read_raw(std::string_view file, int nhead) {
    FileLines& f = data_lines(file);
    read_raw_lines(file, f, static_cast<std::size_t>(std::max(nhead, 0)));
}

}  // namespace stand
