/*
 * Builds artificial ring-width sets from an option number and tilts a stored chronology. randgen
 * first lays out names, years and ring positions, then fills the widths as growth curve times
 * common signal, adds the noise, and finally keeps the signal and writes the file. The layout has
 * to come first because the curves depend on each length and the signal is looked up by calendar
 * year. crn_slope stands apart and changes just the slot `cf` of the store.
 */
#include "library/synthetic_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/series_order.h"
#include "library/ring_writers.h"
#include "support/fixed_text.h"
#include "support/kiss.h"
#include "support/records.h"

namespace library {

namespace {

using detdata::dd;

// The common signal by year from `first` to 2000: 1 everywhere except the step or
// slope the options choose.
std::vector<double> signal(int first, bool at_start, int form) {
    std::vector<double> s(static_cast<std::size_t>(2000 - first + 1), 1.0);
    auto row = [&](int r) -> double& { return s[static_cast<std::size_t>(r - 1)]; };
    // Forms 0 to 3 are step up, slope up, step down and slope down, in the same order as the name
    // parts in randgen.
    const bool up = form == 0 || form == 1;
    const bool slope = form == 1 || form == 3;
    // The slope runs back to the level 1: upwards it starts at 1.2 and reaches 1.002 in row 100.
    // The step holds for the first 50 rows.
    if (at_start) {
        if (slope)
            for (int r = 1; r <= 100; ++r) row(r) = up ? 1.2 - 0.002 * (r - 1) : 0.8 + 0.002 * (r - 1);
        else
            for (int r = 1; r <= 50; ++r) row(r) = up ? 1.2 : 0.8;
    } else {
        // Here the slope moves away from 1: 1.002 in 1900 up to 1.202 in 2000, or 0.998 down to
        // 0.798. The step covers 1950 to 2000.
        const int from = slope ? 1900 : 1950;
        for (int y = from; y <= 2000; ++y) {
            const int j = y - from + 1;
            row(y - first + 1) = slope ? (up ? 1.0 + j / 500.0 : 1.0 - j / 500.0) : (up ? 1.2 : 0.8);
        }
    }
    return s;
}

}  // namespace

void randgen(int k) {
    if (k < 1 || k > 999) {
        stand::out_err("Invalid synthetic set number" + rcs::format_record("(I12)", k) + ", 1 to 999 allowed");
        return;
    }
    // Each option is one bit of k - 1. For k = 6 the bits are 5, so the form is 1 (slope up) and
    // noise is on, while the other options are off.
    const int bits = (k - 1) % 128;
    auto bit = [&](int b) { return ((bits >> b) & 1) != 0; };
    const int form = bits & 3;
    const bool noise = bit(2), varying = bit(3), long_span = bit(4), exponential = bit(5), at_start = bit(6);

    // All random numbers come from one sequence: lengths first, then curves, then noise. A draw
    // added or moved changes the data of the sets that use the draws after it.
    rcs::kiss_seed_all(11);
    const int nc = long_span ? 301 : 101;
    const int first = long_span ? 1300 : 1700;
    dd.nc = nc;
    dd.ad(1) = 1;

    for (int i = 1; i <= nc; ++i) {
        dd.nam(i) = rcs::format_record(i <= 99 ? "(\"RAND\",I2,\"  \")" : "(\"RAND\",I3,\" \")", i);
        // First years lie two apart, so the last series starts in 1900 for both sizes (1700 + 200
        // and 1300 + 600).
        dd.fy(i) = first + 2 * (i - 1);
        dd.tre(i) = i;  // written in the order built
    }
    // With equal lengths the last 101 series all cover 1700 to 2000. With varying lengths they end
    // in 2000 and shrink from 301 to 101 rings, and the earlier ones get 100 to 300 rings.
    if (!varying) {
        for (int i = 1; i <= nc; ++i) dd.yr(i) = 301;
        for (int i = nc - 100; i <= nc; ++i) dd.fy(i) = dd.fy(nc - 100);
    } else {
        for (int i = nc - 100; i <= nc; ++i) dd.yr(i) = 2001 - dd.fy(i);
        for (int i = 1; i <= nc - 101; ++i) dd.yr(i) = 100 + static_cast<int>(std::floor(201.0 * rcs::kiss_uniform()));
    }
    for (int i = 1; i <= nc; ++i) {
        dd.ly(i) = dd.fy(i) + dd.yr(i) - 1;
        // Each start follows from the one before, so `ad(nc + 1)` ends up one past the last ring;
        // the noise loop relies on it.
        dd.ad(i + 1) = dd.ad(i) + dd.yr(i);
        dd.pth(i) = dd.fy(i) - 1;
        dd.pthr(i) = 0.1;
    }

    const std::vector<double> sig = signal(first, at_start, form);
    // Finds the signal for ring `j` of series `i` by its calendar year, so rings of the same year
    // share one value.
    auto signal_of = [&](int i, int j) { return sig[static_cast<std::size_t>(dd.fy(i) - first + j - 1)]; };
    if (exponential) {
        for (int i = 1; i <= nc; ++i) {
            const int n = dd.yr(i);
            // Each series draws its own curve: `a` lies between 1.0 and 1.4, and `b` between about
            // 1 and 1.5 times the length.
            const double u1 = rcs::kiss_uniform();
            const double u2 = rcs::kiss_uniform();
            const double b = (n / 2) * u1 + n + 1;
            const double a = (u2 - 0.5) / 2.5 + 1.2;
            for (int j = 1; j <= n; ++j) dd.x(dd.ad(i) + j - 1) = (a * std::exp(-j / b) + 0.1) * signal_of(i, j);
        }
    } else {
        // One pair of draws serves all series, which fall from the same `a` towards the same `c`
        // (0.3 to 0.7), more steeply when they are short.
        const double u1 = rcs::kiss_uniform();
        const double u2 = rcs::kiss_uniform();
        const double a = (u1 - 0.5) / 2.5 + 1.2;
        const double c = 0.5 + (u2 - 0.5) / 2.5;
        for (int i = 1; i <= nc; ++i) {
            const int n = dd.yr(i);
            const double d = (a - c) / n;
            for (int j = 1; j <= n; ++j) dd.x(dd.ad(i) + j - 1) = (a - (j - 1) * d) * signal_of(i, j);
        }
    }
    if (noise)
        for (int m = 1; m <= dd.ad(nc + 1) - 1; ++m) dd.x(m) *= (rcs::kiss_uniform() - 0.5) / 2.5 + 1.0;

    // Every ring is present; the depth per year then counts them all.
    std::fill(dd.xok.data(), dd.xok.data() + detdata::max_rings, 1);
    // Without a valid slot the set is still built and written; just the signal is not kept.
    const bool slot = dd.cf >= 1 && dd.cf <= detdata::max_slots;
    if (slot) {
        dd.cfy(dd.cf) = first;
        dd.cly(dd.cf) = 2000;
        dd.cyr(dd.cf) = 2000 - first + 1;
        std::copy(sig.begin(), sig.end(), dd.crn.col(dd.cf));
    }
    stand::det_crnfy();

    // Spells the options as a name, for k = 6 "YLMSEUslop.raw".
    rcs::Text<20>& code = dd.wnam(1);
    code.set(1, noise ? 'Y' : 'N');
    code.set(2, exponential ? 'E' : 'L');
    code.set(3, long_span ? 'S' : 'M');
    code.set(4, varying ? 'V' : 'S');
    static const char* const forms[4] = {"Ustep", "Uslop", "Dstep", "Dslop"};
    const std::string tail = std::string(at_start ? "S" : "E") + forms[form] + ".raw";
    for (std::size_t c = 0; c < tail.size(); ++c) code.set(5 + c, tail[c]);

    write_raw(rcs::format_record("(\"Rand\",I3,\".raw\")", k), dd.x);
}

void crn_slope(int y1, int y2, double s) {
    const int c = dd.cf;
    if (c < 1 || c > detdata::max_slots) return;
    const int n = std::clamp(dd.cyr(c), 0, detdata::max_rows);
    const long f = dd.cfy(c);
    const long r1 = std::max(y1 - f + 1, 1L);
    const long r2 = std::min(y2 - f + 1, static_cast<long>(n));
    long long w = 0;
    for (int j = 1; j <= n; ++j) w += dd.num(j, c);
    if (w == 0) return;  // no counts: no weighted mean to pivot on or rescale to
    double m = 0.0;
    for (long j = r1; j <= r2; ++j) m += static_cast<double>(j) * dd.num(j, c);
    m /= static_cast<double>(w);
    // The factor is 1 at position `m` and changes by `s` per row.
    for (int j = 1; j <= n; ++j) dd.crn(j, c) *= 1.0 - s * (m - j);
    double t = 0.0;
    for (int j = 1; j <= n; ++j) t += dd.num(j, c) * dd.crn(j, c);
    t /= static_cast<double>(w);
    // With a mean of zero or a non-finite mean, the slot keeps its new slope but is not rescaled.
    if (t == 0.0 || !std::isfinite(t)) return;
    for (int j = 1; j <= n; ++j) dd.crn(j, c) /= t;
}

}  // namespace library
