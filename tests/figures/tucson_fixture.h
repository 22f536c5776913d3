// Fixtures of the figure tests and the benchmarks: a generated tree-ring data
// set (Tucson decadal series in hundredths of a millimetre with a decaying growth
// trend, a shared year signal and noise, and the pith file beside it; deterministic
// from its seed), the study folder layout, and reading a written file whole.
// Header-only.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace figtest {

struct TreeSet {
    int series = 60;
    int min_rings = 100;
    int max_rings = 300;
    std::uint32_t seed = 1;
    bool all_equal = false;  // every width 1.00 mm
    int last_year = 1990;    // series end in last_year - (0 .. last_spread)
    int last_spread = 290;
    int pith_gap = 0;        // > 0: every pith year lies this many years before the first ring
    // When set, the width in millimetres of series s (1-based) in calendar year y at
    // age a (years since the pith), in place of the generated trend, signal and noise.
    double (*width)(int s, int year, int age) = nullptr;
};

namespace detail {

// Small deterministic generator (xorshift32), independent of the program's own.
struct Mix {
    std::uint32_t s;
    explicit Mix(std::uint32_t seed) : s(seed == 0 ? 0x9e3779b9u : seed) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

inline std::string tucson_name(int s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "YML%05d", s);
    return buf;
}

}  // namespace detail

// Writes `file` (Tucson decadal) and its pith file (the name's extension replaced
// by "pth"). Returns the number of rings written.
inline long write_tree_set(const std::filesystem::path& file, const TreeSet& t) {
    detail::Mix mix(t.seed);
    std::ofstream out(file, std::ios::binary);
    std::filesystem::path pith = file;
    pith.replace_extension(".pth");
    std::ofstream pout(pith, std::ios::binary);
    long rings = 0;
    for (int s = 1; s <= t.series; ++s) {
        const int len = mix.between(t.min_rings, t.max_rings);
        const int last = t.last_year - mix.between(0, t.last_spread);
        const int first = last - len + 1;
        int pith_year = first - mix.between(1, 20);
        if (t.pith_gap > 0) pith_year = first - t.pith_gap;
        const double dist = 0.5 + 4.5 * mix.uniform();
        const double level = 0.6 + 0.8 * mix.uniform();
        const std::string name = detail::tucson_name(s);

        char rec[64];
        std::snprintf(rec, sizeof rec, "%-10s%6d%8.2f\n", name.c_str(), pith_year, dist);
        pout << rec;

        std::string line;
        auto start_line = [&](int year) {
            std::snprintf(rec, sizeof rec, "%-8s%4d", name.c_str(), year);
            line = rec;
        };
        auto put = [&](int v) {
            std::snprintf(rec, sizeof rec, "%6d", v);
            line += rec;
        };
        start_line(first);
        for (int y = first; y <= last; ++y) {
            if (y != first && y % 10 == 0) {
                out << line << '\n';
                start_line(y);
            }
            int v = 100;
            if (t.width != nullptr) {
                v = static_cast<int>(std::lround(100.0 * t.width(s, y, y - pith_year)));
                if (v < 1) v = 1;
            } else if (!t.all_equal) {
                const int age = y - pith_year;
                const double trend = 1.8 * std::exp(-0.015 * age) + 0.4;
                const double climate = 1.0 + 0.25 * std::sin(0.31 * y) + 0.12 * std::sin(0.071 * y + 1.0);
                const double noise = 0.75 + 0.5 * mix.uniform();
                v = static_cast<int>(std::lround(100.0 * level * trend * climate * noise));
                if (v < 1) v = 1;
            }
            put(v);
            ++rings;
        }
        if ((last + 1) % 10 == 0) {  // a full last line: the end marker starts the next decade
            out << line << '\n';
            start_line(last + 1);
        }
        put(999);
        out << line << '\n';
    }
    return rings;
}

// One series of a hand-built data set: its name (at most 8 characters), first year
// and widths in hundredths of a millimetre.
struct HandSeries {
    std::string name;
    int first = 0;
    std::vector<int> widths;
};

// Writes the series as a Tucson decadal `file` (no pith file).
inline void write_series_set(const std::filesystem::path& file, const std::vector<HandSeries>& set) {
    std::ofstream out(file, std::ios::binary);
    char rec[32];
    for (const HandSeries& s : set) {
        std::vector<int> v = s.widths;
        v.push_back(999);  // the end marker, in the year after the last ring
        std::string line;
        for (std::size_t k = 0; k < v.size(); ++k) {
            const int year = s.first + static_cast<int>(k);
            if (k == 0 || year % 10 == 0) {
                if (k != 0) out << line << '\n';
                std::snprintf(rec, sizeof rec, "%-8s%4d", s.name.c_str(), year);
                line = rec;
            }
            std::snprintf(rec, sizeof rec, "%6d", v[k]);
            line += rec;
        }
        out << line << '\n';
    }
}

// A new, empty temporary folder named prefix + six random characters; an empty
// path when none could be made.
inline std::filesystem::path make_temp_folder(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return {};
    return tmpl;
}

// A working folder two levels below `root`, with the study data set "yml-all.raw"
// in root/raw/rcs, as the figures expect ("../../raw/rcs/yml-all.raw").
struct StudyFolders {
    std::filesystem::path root, work, data;
    explicit StudyFolders(const std::filesystem::path& r) : root(r) {
        work = root / "home" / "work";
        data = root / "raw" / "rcs";
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(data);
    }
};

// The whole content of a file ("" when it cannot be read).
inline std::string read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A temporary study folder layout (see StudyFolders) whose working folder is the
// current folder while the object lives; afterwards the old current folder is
// restored and the layout removed. `ok()` is false when no folder could be made.
class StudyWorkspace {
public:
    explicit StudyWorkspace(const std::string& prefix) : root_(make_temp_folder(prefix)) {
        if (root_.empty()) return;
        folders_ = std::make_unique<StudyFolders>(root_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folders_->work);
    }
    StudyWorkspace(const StudyWorkspace&) = delete;
    StudyWorkspace& operator=(const StudyWorkspace&) = delete;
    ~StudyWorkspace() {
        if (root_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(root_, ec);
    }
    bool ok() const { return folders_ != nullptr; }
    const StudyFolders& folders() const { return *folders_; }

private:
    std::filesystem::path root_, old_;
    std::unique_ptr<StudyFolders> folders_;
};

// The lines of a file's content, without their line ends.
inline std::vector<std::string> lines_of(const std::string& content) {
    std::vector<std::string> out;
    std::istringstream in(content);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// The lines of a written file, without their line ends (none when it cannot be read).
inline std::vector<std::string> read_lines(const std::filesystem::path& p) { return lines_of(read_whole(p)); }

}  // namespace figtest
