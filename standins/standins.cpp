#include "standins/standins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/kiss.h"
#include "support/records.h"

namespace standins {

namespace {

// ---- Drawing from the program's generator --------------------------------------

double uniform() { return rcs::kiss_uniform(); }
int between(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }
double within(double centre, double spread) { return centre + spread * (2.0 * uniform() - 1.0); }

// ---- Where the trees stand in time -----------------------------------------------

struct Span {
    int first = 0, last = 0;
};

// A tree ending in end_lo..end_hi with len_lo..len_hi rings, starting no earlier
// than first_min.
Span ending(int end_lo, int end_hi, int len_lo, int len_hi, int first_min) {
    const int last = between(end_lo, end_hi);
    const int len = between(len_lo, len_hi);
    return {std::max(first_min, last - len + 1), last};
}

// A tree starting in start_lo..start_hi with len_lo..len_hi rings, ending no later
// than last_max.
Span starting(int start_lo, int start_hi, int len_lo, int len_hi, int last_max) {
    const int first = between(start_lo, start_hi);
    const int len = between(len_lo, len_hi);
    return {first, std::min(last_max, first + len - 1)};
}

void add(std::vector<Span>& v, int n, const std::function<Span()>& make) {
    for (int i = 0; i < n; ++i) v.push_back(make());
}

// ---- Growth -------------------------------------------------------------------

struct Growth {
    double a = 1.5, b = 0.3, tau = 60.0;  // by ring age: a exp(-age / tau) + b
    double level = 0.3;                   // tree levels within 1 -/+ level
    double signal = 1.0;                  // share of the set's common signal taken
    double noise = 0.3;                   // ring noise within 1 -/+ noise
    double lo = 0.05, hi = 5.0;           // values kept within lo..hi
};

// The common signal of a set over years first..last, within 1 -/+ amp: mostly a
// bounded first-order autoregression of uniform steps (the year-to-year changes the
// trees share), with a slower one for swings over decades to centuries and a faint
// wave of random phase.
struct Signal {
    int first = 0;
    std::vector<double> s;
    Signal(int first_year, int last_year, double amp, double period) : first(first_year) {
        const double phase = 2.0 * std::numbers::pi * uniform();
        double fast = 0.0, slow = 0.0;
        for (int y = first_year; y <= last_year; ++y) {
            fast = 0.6 * fast + 0.4 * (2.0 * uniform() - 1.0);   // stays within -1..1
            slow = 0.95 * slow + 0.05 * (2.0 * uniform() - 1.0);  // likewise, but smoother
            const double swing = std::clamp(4.0 * slow, -1.0, 1.0);
            const double wave = std::sin(2.0 * std::numbers::pi * (y - first_year) / period + phase);
            s.push_back(1.0 + amp * (0.75 * fast + 0.15 * swing + 0.1 * wave));
        }
    }
    double at(int year) const { return s[static_cast<std::size_t>(year - first)]; }
};

struct Tree {
    std::string name;  // 7 characters; column 8 stays free for the sign of early years
    int first = 0, last = 0;
    int pith_year = 0;
    double pith_cm = 0.0;
    std::vector<int> hundredths;
};
using Trees = std::vector<Tree>;

// The prefix and the number in four digits: "YML0001".
std::string tree_name(const char* prefix, std::size_t number) {
    std::string digits = rcs::format_record("(I4)", static_cast<int>(number));
    std::replace(digits.begin(), digits.end(), ' ', '0');
    return prefix + digits;
}

// Where each tree's pith lies: rings missed before the first one and the distance
// from the first ring to the pith (cm, as the pith file gives it).
void place_piths(Trees& trees, int max_offset) {
    for (Tree& t : trees) {
        t.pith_year = t.first - 1 - between(0, max_offset);
        t.pith_cm = std::round(within(1.6, 1.4) * 100.0) / 100.0;
    }
}

Trees plant(const char* prefix, const std::vector<Span>& spans, int max_offset) {
    Trees trees;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Tree t;
        t.name = tree_name(prefix, i + 1);
        t.first = spans[i].first;
        t.last = spans[i].last;
        trees.push_back(t);
    }
    place_piths(trees, max_offset);
    return trees;
}

// Fills the rings of every tree: curve by ring age x tree level x signal x noise.
void grow(Trees& trees, const Growth& g, const Signal& sig) {
    for (Tree& t : trees) {
        const double level = within(1.0, g.level);
        t.hundredths.clear();
        for (int y = t.first; y <= t.last; ++y) {
            const double age = y - t.pith_year;
            const double curve = g.a * std::exp(-age / g.tau) + g.b;
            const double common = 1.0 + g.signal * (sig.at(y) - 1.0);
            const double w = std::clamp(level * curve * common * within(1.0, g.noise), g.lo, g.hi);
            t.hundredths.push_back(static_cast<int>(std::lround(w * 100.0)));
        }
    }
}

Trees pick(const Trees& from, const std::function<bool(const Tree&)>& keep) {
    Trees out;
    std::copy_if(from.begin(), from.end(), std::back_inserter(out), keep);
    return out;
}

// ---- Files --------------------------------------------------------------------

// Tucson decadal lines: each line from a decade year (the first from the tree's
// first year) to the decade's end, "(A8,I4,10I6)"; years before -999 carry "-" in
// column 8 and the year without its sign; 999 after the last value marks
// hundredths. Lines end in CR LF.
std::string tucson(const Trees& trees) {
    std::string out;
    for (const Tree& t : trees) {
        std::vector<int> v = t.hundredths;
        v.push_back(999);
        int year = t.first;
        std::size_t i = 0;
        while (i < v.size()) {
            const int in_decade = 10 - (((year % 10) + 10) % 10);
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(in_decade), v.size() - i);
            const bool early = year <= -1000;
            const std::string field = t.name + (early ? "-" : " ");
            out += rcs::format_record("(A8,I4,10I6)", field, early ? -year : year,
                                      std::span<const int>(v.data() + i, n));
            out += "\r\n";
            i += n;
            year += static_cast<int>(n);
        }
    }
    return out;
}

// Pith records "(A10,I6,F8.2)": the name left in its ten columns, the pith year,
// the distance in cm.
std::string pith(const Trees& trees) {
    std::string out;
    for (const Tree& t : trees) {
        std::string name = t.name;
        name.resize(10, ' ');
        out += rcs::format_record("(A10,I6,F8.2)", name, t.pith_year, t.pith_cm) + "\r\n";
    }
    return out;
}

using Files = std::map<std::string, std::string>;

// ---- The sets -------------------------------------------------------------------

// Yamal: long, from 250 BC to 1996, so the figures that draw from year 1 find
// years before it; a few hundred series, some reaching ring age 400.
Files yamal() {
    rcs::kiss_seed_all(101);
    std::vector<Span> s{{-250, 99}};
    add(s, 5, [] { return starting(-250, -220, 250, 350, 1996); });
    add(s, 200, [] { return ending(-191, 1989, 60, 350, -250); });
    add(s, 34, [] { return ending(1990, 1996, 60, 420, -250); });
    Trees t = plant("YML", s, 25);
    const Signal sig(-250, 1996, 0.6, 210.0);
    grow(t, Growth{.a = 1.1, .b = 0.3, .tau = 50.0}, sig);
    return {{"yml-all.raw", tucson(t)}, {"yml-all.pth", pith(t)}};
}

// The Yamal set of the EPS figure: eight series start by 699 and end after 750
// (the figure's window 700-749), the others miss the window, two of them by one
// year at either end.
Files yamalad() {
    rcs::kiss_seed_all(102);
    const std::vector<Span> s{{699, 751}, {620, 800}, {580, 760}, {650, 900}, {600, 780}, {690, 850},
                              {560, 770}, {640, 820}, {650, 750}, {700, 820}, {300, 560}, {350, 640},
                              {400, 745}, {420, 690}, {310, 600}, {450, 720}, {380, 700}, {330, 620},
                              {470, 740}, {500, 748}, {705, 950}, {720, 1000}, {760, 1010}, {800, 1100},
                              {850, 1120}, {900, 1150}, {710, 900}, {950, 1200}, {1000, 1250}, {1050, 1300}};
    Trees t = plant("YMD", s, 25);
    const Signal sig(300, 1300, 0.6, 210.0);
    grow(t, Growth{.a = 1.1, .b = 0.3, .tau = 50.0}, sig);
    return {{"yamalad.raw", tucson(t)}};
}

// Tornetrask ring widths, AD 500 to 2004: 120 dead trees and 40 living ones (the
// last 40 of the file, ending 1995-2004, all starting after 1250); the living set
// holds the same series. 34 living trees have at most 599 rings.
Files torn() {
    rcs::kiss_seed_all(103);
    std::vector<Span> s{{500, 899}};
    add(s, 5, [] { return starting(500, 530, 200, 400, 1985); });
    add(s, 114, [] { return ending(579, 1985, 80, 450, 500); });
    add(s, 34, [] { return ending(1995, 2004, 100, 560, 1250); });
    add(s, 6, [] { return ending(1995, 2004, 620, 740, 1250); });
    Trees t = plant("TRN", s, 20);
    const Signal sig(500, 2004, 0.6, 240.0);
    grow(t, Growth{.a = 1.1, .b = 0.28, .tau = 60.0}, sig);
    const Trees living(t.end() - 40, t.end());
    return {{"torn-all.raw", tucson(t)}, {"torn-liv.raw", tucson(living)}};
}

// Finnish pines, 1550 to 2000: one pool whose trees start from 1550 to 1946, most
// living to 1995-2000. The merged set holds them all; each age-class set holds the
// trees whose first year lies in its title's range, and a tree of every range
// starts on each end of it.
Files finn() {
    rcs::kiss_seed_all(104);
    const auto tree_from = [](int lo, int hi) {
        const int first = between(lo, hi);
        if (first <= 1850 && uniform() < 0.15) return Span{first, between(first + 100, 1990)};
        return Span{first, between(1995, 2000)};
    };
    std::vector<Span> s{{1550, between(1995, 2000)}, {1620, between(1995, 2000)}, {1704, 2000},
                        {1774, between(1995, 2000)}, {1886, between(1995, 2000)}, {1946, between(1995, 2000)}};
    add(s, 19, [&] { return tree_from(1551, 1619); });
    add(s, 19, [&] { return tree_from(1621, 1703); });
    add(s, 28, [&] { return tree_from(1705, 1773); });
    add(s, 29, [&] { return tree_from(1775, 1885); });
    add(s, 19, [&] { return tree_from(1887, 1945); });
    Trees t = plant("FIN", s, 15);
    const Signal sig(1550, 2000, 0.6, 150.0);
    grow(t, Growth{.a = 0.9, .b = 0.25, .tau = 60.0}, sig);
    const auto starts = [&t](int lo, int hi) {
        return tucson(pick(t, [lo, hi](const Tree& x) { return x.first >= lo && x.first <= hi; }));
    };
    return {{"finnmrg.raw", tucson(t)},          {"finn150.raw", starts(1704, 1946)},
            {"finn200.raw", starts(1704, 1886)}, {"finn250.raw", starts(1704, 1774)},
            {"finn300.raw", starts(1620, 1774)}, {"finn350.raw", starts(1550, 1774)}};
}

// Tornetrask density and ring widths measured on the same 60 cores, AD 500 to
// 2006, so both sets share their first and last year and their pith file; the
// longest core has 460 rings (the figure's curves reach ring age 450). Density is
// near 0.56-0.66, in the same layout.
Files tornetrask_pair() {
    rcs::kiss_seed_all(105);
    std::vector<Span> s{{500, 959}, ending(2006, 2006, 200, 440, 500)};
    add(s, 9, [] { return ending(2000, 2006, 80, 440, 500); });
    add(s, 49, [] { return ending(579, 1999, 80, 440, 500); });
    Trees widths = plant("TOR", s, 20);
    const Signal sig(500, 2006, 0.6, 240.0);
    grow(widths, Growth{.a = 1.2, .b = 0.3, .tau = 60.0}, sig);
    Trees density = widths;
    grow(density, Growth{.a = 0.1, .b = 0.56, .tau = 40.0, .level = 0.05, .signal = 0.35, .noise = 0.06,
                         .lo = 0.3, .hi = 0.9},
         sig);
    return {{"S88G1112A.mxd", tucson(density)}, {"S88G1112A.pth", pith(density)},
            {"S88G0812.raw", tucson(widths)}, {"S88G0812.pth", pith(widths)}};
}

// A slow-growing Chinese set, 940 to 1995, inside the Tornetrask years; its oldest
// tree has 1056 rings (the figure's curves reach ring age 1045).
Files chinese() {
    rcs::kiss_seed_all(106);
    std::vector<Span> s{{940, 1995}};
    add(s, 9, [] { return ending(1990, 1995, 300, 1000, 940); });
    add(s, 15, [] { return ending(1240, 1985, 300, 1000, 940); });
    Trees t = plant("CHN", s, 10);
    const Signal sig(940, 1995, 0.6, 200.0);
    grow(t, Growth{.a = 0.45, .b = 0.18, .tau = 120.0}, sig);
    return {{"chin005c.rwl", tucson(t)}, {"chin005c.pth", pith(t)}};
}

// A multi-millennial Chinese set, 1600 BC to 2005: six trees start by 1560 BC, so
// more than four trees stand in 1500 BC, where its figures start.
Files allm() {
    rcs::kiss_seed_all(107);
    std::vector<Span> s{{-1600, -601}};
    add(s, 5, [] { return starting(-1600, -1560, 500, 1000, 2005); });
    s.push_back(ending(2005, 2005, 300, 1000, -1600));
    add(s, 12, [] { return ending(1995, 2005, 200, 1200, -1600); });
    add(s, 71, [] { return ending(-1400, 1990, 200, 1200, -1600); });
    Trees t = plant("ALM", s, 10);
    const Signal sig(-1600, 2005, 0.6, 300.0);
    grow(t, Growth{.a = 0.6, .b = 0.2, .tau = 150.0}, sig);
    return {{"Allm.raw", tucson(t)}};
}

// Each generator with the files it writes, so one file is made without the others.
struct Family {
    Files (*make)();
    std::array<std::string_view, 6> files;
};
constexpr std::array<Family, 7> families{{
    {yamal, {"yml-all.raw", "yml-all.pth"}},
    {yamalad, {"yamalad.raw"}},
    {torn, {"torn-all.raw", "torn-liv.raw"}},
    {finn, {"finnmrg.raw", "finn150.raw", "finn200.raw", "finn250.raw", "finn300.raw", "finn350.raw"}},
    {tornetrask_pair, {"S88G1112A.mxd", "S88G1112A.pth", "S88G0812.raw", "S88G0812.pth"}},
    {chinese, {"chin005c.rwl", "chin005c.pth"}},
    {allm, {"Allm.raw"}},
}};

constexpr std::array<SetInfo, 14> set_table{{
    {"yml-all.raw", "yml-all.pth", "250 BC-1996, 240 series; years before 1 for the figures drawn from year 1"},
    {"yamalad.raw", nullptr, "300-1300, 30 series; 8 start by 699 and end after 750 (window 700-749)"},
    {"torn-all.raw", nullptr, "500-2004, 160 series; covers 1201; 34 living trees of at most 599 rings"},
    {"torn-liv.raw", nullptr, "the 40 living series of torn-all.raw, all starting after 1250"},
    {"finnmrg.raw", nullptr, "1550-2000, 120 series; rings after 1880 and 1920, 451 years"},
    {"finn150.raw", nullptr, "the Finnish trees starting 1704 to 1946"},
    {"finn200.raw", nullptr, "the Finnish trees starting 1704 to 1886"},
    {"finn250.raw", nullptr, "the Finnish trees starting 1704 to 1774"},
    {"finn300.raw", nullptr, "the Finnish trees starting 1620 to 1774"},
    {"finn350.raw", nullptr, "the Finnish trees starting 1550 to 1774 (starts first)"},
    {"S88G1112A.mxd", "S88G1112A.pth", "500-2006, 60 density series (0.3-0.9), same cores as S88G0812.raw"},
    {"S88G0812.raw", "S88G0812.pth", "500-2006, 60 ring-width series; ring ages to 460"},
    {"chin005c.rwl", "chin005c.pth", "940-1995, 25 series inside the Tornetrask years; ring ages to 1056"},
    {"Allm.raw", nullptr, "1600 BC-2005, 90 series; more than four trees from 1560 BC"},
}};

}  // namespace

std::span<const SetInfo> sets() { return set_table; }

std::string file_text(const std::string& name) {
    for (const Family& f : families) {
        if (std::find(f.files.begin(), f.files.end(), name) == f.files.end()) continue;
        const Files files = f.make();
        if (auto it = files.find(name); it != files.end()) return it->second;
    }
    return {};
}

std::string write_all(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "Cannot make the folder " + folder.string() + ": " + ec.message();
    for (const Family& f : families) {
        for (const auto& [name, text] : f.make()) {
            const std::filesystem::path p = folder / name;
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (!out) return "Cannot write " + p.string();
        }
    }
    return {};
}

}  // namespace standins
