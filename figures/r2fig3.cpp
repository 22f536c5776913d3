#include "figures/r2fig3.h"

#include <array>
#include <cmath>

#include "engine/detdata.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "support/records.h"

namespace figures {

using detdata::dd;

void zscores(int n, double* v) {
    if (n < 1) return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i];
    const double m = sum / n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += (v[i] - m) * (v[i] - m);
    const double s = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    // Without spread every value sits at the mean: z = 0 rather than 0/0.
    if (!(s > 0.0) || !std::isfinite(s)) {
        for (int i = 0; i < n; ++i) v[i] = 0.0;
        return;
    }
    for (int i = 0; i < n; ++i) v[i] = (v[i] - m) / s;
}

int u_bin(double z) {
    if (std::isnan(z)) return u_centre;
    const double t = 100.0 * z;
    if (t >= 1e6) return u_bins;
    if (t <= -1e6) return 1;
    const long long b = rcs::round_half_away(t) + u_centre;
    if (b >= u_bins) return u_bins;
    if (b <= 0) return 1;
    return static_cast<int>(b);
}

void count_bins(int n, const double* z, double* hist) {
    for (int i = 0; i < n; ++i) hist[u_bin(z[i]) - 1] += 1.0;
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
