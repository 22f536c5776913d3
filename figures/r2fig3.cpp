#include "figures/r2fig3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/detdata.h"
#include "engine/normal_deviates.h"
#include "engine/parallel.h"
#include "engine/pipeline.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

namespace {

// Values per block when a step that takes each value by itself runs on the worker threads.
constexpr int value_grain = 1 << 16;

}  // namespace

void zscores(int n, double* v) {
    if (n < 1) return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i];
    const double m = sum / n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += (v[i] - m) * (v[i] - m);
    const double s = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    // Without spread every value sits at the mean: z = 0 rather than 0/0. An
    // undefined mean or spread (a non-finite index) is taken the same way, so no
    // NaN reaches the bins.
    const bool spread = s > 0.0 && std::isfinite(s);
    // Each value by itself, in blocks of values on the worker threads.
    stand::for_blocks(0, n - 1, value_grain, [&](int lo, int hi) {
        for (int i = lo; i <= hi; ++i) v[i] = spread ? (v[i] - m) / s : 0.0;
    });
}

int u_bin(double z) {
    // A NaN has no bin of its own; it counts at z = 0, so every value is counted
    // once and none becomes an index.
    if (std::isnan(z)) return u_centre;
    // Far outside the table the end bins take the value before it is rounded, so
    // no huge z is turned into an integer.
    const double t = 100.0 * z;
    if (t >= 1e6) return u_bins;
    if (t <= -1e6) return 1;
    const long long b = rcs::round_half_away(t) + u_centre;
    if (b >= u_bins) return u_bins;
    if (b <= 0) return 1;
    return static_cast<int>(b);
}

void count_bins(int n, const double* z, double* hist) {
    // Counts added one by one to a bin that holds a whole number stay whole numbers,
    // exactly, while they stay below 2^53: then the counts of blocks of values (on
    // the worker threads) added at the end give the same bins. When any bin holds
    // anything else, the values are counted one by one.
    constexpr double exact = 9007199254740992.0;  // 2^53
    const bool whole =
        std::all_of(hist, hist + u_bins, [n](double h) { return std::trunc(h) == h && std::fabs(h) + n <= exact; });
    if (!whole || n < 1) {
        for (int i = 0; i < n; ++i) hist[u_bin(z[i]) - 1] += 1.0;
        return;
    }
    const int blocks = (n + value_grain - 1) / value_grain;
    static std::vector<std::array<int, u_bins>> counts;
    counts.assign(static_cast<std::size_t>(blocks), {});
    stand::for_blocks(0, n - 1, value_grain, [&](int lo, int hi) {
        auto& c = counts[static_cast<std::size_t>(lo / value_grain)];
        for (int i = lo; i <= hi; ++i) ++c[static_cast<std::size_t>(u_bin(z[i]) - 1)];
    });
    for (int b = 0; b < u_bins; ++b) {
        long total = 0;
        for (const auto& c : counts) total += c[static_cast<std::size_t>(b)];
        if (total > 0) hist[b] += static_cast<double>(total);  // a bin left alone keeps a -0
    }
}

namespace {

// Number of rings of the loaded series together (0 without series).
int ring_total() {
    if (dd.nc < 1) return 0;
    const long n = static_cast<long>(dd.ad(dd.nc)) + dd.yr(dd.nc) - 1;
    return static_cast<int>(std::clamp(n, 0L, static_cast<long>(detdata::max_rings)));
}

// The indices of pass p into `dx`(1..n).
void u_indices(int p, int n) {
    switch (p) {
    case 1:
        dd.idt = 30;
        if (n > 0) stand::detrend();
        break;
    case 2:
        dd.idt = -2;
        if (n > 0) stand::detrend();
        break;
    case 3:
        dd.itn = 2;
        dd.ind = 2;
        dd.sfo = 1;
        if (n > 0) stand::detrend();
        break;
    default: {
        // randnorm needs five values of scratch after the n deviates; a work array
        // keeps them off the ring positions after the data set.
        static std::vector<double> work;
        work.resize(static_cast<std::size_t>(n) + 5);
        stand::randnorm(n, work.data());
        std::copy(work.begin(), work.begin() + n, dd.dx.data());
        break;
    }
    }
}

}  // namespace

void r2fig3() {
    dd.cf = 1;
    load_data_set(1, data_path("yml-all.raw"));
    shell::det_default();
    const int n = ring_total();

    // The histograms' values (`crn`) start from 0; their counts and flags are not
    // used by the figure.
    clear_slot_rows(10, 15, 1, u_bins);
    for (int p = 1; p <= 4; ++p) {
        dd.cf = p;
        u_indices(p, n);
        zscores(n, dd.dx.data());
        const int slot = 11 + p;
        double* hist = dd.crn.col(slot);
        count_bins(n, dd.dx.data(), hist);
        stand::splinet(u_bins, hist, 60, hist);
        // A slot the figure fills itself carries its row range: bins 1 to 1000.
        dd.cfy(slot) = 1;
        dd.cly(slot) = u_bins;
        dd.cyr(slot) = u_bins;
    }

    OutputFile col("R2fig3.col");
    col.header(1, "Year");
    col.header(2, "30yr Spline");
    col.header(3, "RCS Indices");
    col.header(4, "RCS PTrans");
    col.header(5, "RCS Normal");
    for (int k = -500; k <= 499; ++k) {
        const int b = k + u_centre;
        col.row("(F8.3,4F8.2)", k / 100.0, dd.crn(b, 12), dd.crn(b, 13), dd.crn(b, 14), dd.crn(b, 15));
    }
}

void r2fig3d() {
    static std::array<double, u_bins> x{};
    for (int b = 1; b <= u_bins; ++b) x[static_cast<std::size_t>(b - 1)] = (b - u_centre) / 100.0;

    set_panel(200, 2200, 200, 1000);
    plotkit::labdig(-1, "Y");
    plotkit::labdig(1, "X");
    plotkit::ticks(2, "Y");
    plotkit::name("z-score", "X");
    plotkit::name("Count of Values", "Y");
    pavbox(-3, 3, 1.0, 520.0);
    panel_grid();

    plotkit::setclr(12);
    plotkit::curve(x.data(), dd.crn.col(13), u_bins);
    legend("RCS Indices", 12, 50);

    plotkit::setclr(11);
    plotkit::curve(x.data(), dd.crn.col(14), u_bins);
    legend("RCS PTrans", 11, 550);

    plotkit::setclr(9);
    plotkit::curve(x.data(), dd.crn.col(12), u_bins);
    legend("30yr Spline", 9, 1050);

    // Dashed by hand: pieces of three points starting at every fifth point.
    plotkit::setclr(15);
    const double* normal = dd.crn.col(15);
    for (int start = 0; start < u_bins; start += 5) plotkit::curve(x.data() + start, normal + start, 3);
    legend("RCS Normal", 15, 1550);

    plotkit::labdig(-2, "Y");
    plotkit::labdig(-1, "X");
    plotkit::ticks(5, "Y");
    plotkit::endgrf();
}

}  // namespace figures
