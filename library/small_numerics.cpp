/*
 * Fits weighted lines, standardises values, splits the series into halves and draws two kinds of
 * filled area. The numeric routines work on the caller's arrays, where element t - 1 belongs to
 * position t, and return their results through references or pointers; zero denominators get fixed
 * fallback results. Only ea_bfmsort works through the store, setting the sort key and reading the
 * order that the sort leaves.
 */
#include "library/small_numerics.h"

#include <cmath>
#include <vector>

#include "engine/series_order.h"
#include "plotkit/plotkit.h"

namespace library {

using detdata::dd;

void det_slope(int n, const double* y, const int* w, double& slope) {
    long long sw = 0;
    double swt = 0.0;
    for (int t = 1; t <= n; ++t) {
        sw += w[t - 1];
        swt += static_cast<double>(w[t - 1]) * t;
    }
    slope = 0.0;
    if (sw == 0) return;
    // Measuring positions from their weighted mean makes a constant in `y` cancel out. For y = 3,
    // 5, 7 with equal weights, m = 2 and the slope is (7 - 3) / 2 = 2.
    const double m = swt / static_cast<double>(sw);
    double num = 0.0, den = 0.0;
    for (int t = 1; t <= n; ++t) {
        const double d = t - m;
        num += w[t - 1] * y[t - 1] * d;
        den += w[t - 1] * d * d;
    }
    if (den != 0.0) slope = num / den;
}

void trendw(int n, const double* y, double* fit, const int* w, double& b, double& a, double& t0) {
    double sw = 0.0, st = 0.0, sy = 0.0, sty = 0.0, stt = 0.0;
    for (int t = 1; t <= n; ++t) {
        const double wt = w[t - 1];
        sw += wt;
        st += wt * t;
        sy += wt * y[t - 1];
        sty += wt * t * y[t - 1];
        stt += wt * t * t;
    }
    // For y = 3, 5, 7 with unit weights this is 3 * 14 - 36 = 6, which gives b = (102 - 90) / 6 =
    // 2, a = 5 - 4 = 1 and t0 = -0.5.
    const double den = sw * stt - st * st;
    b = den != 0.0 ? (sw * sty - st * sy) / den : 0.0;
    a = sw != 0.0 ? sy / sw - b * st / sw : 0.0;
    for (int t = 1; t <= n; ++t) fit[t - 1] = a + b * t;
    if (b != 0.0) t0 = -a / b;
}

void ea_bfmsort(SplitMarks& marks) {
    std::fill(marks.data(), marks.data() + static_cast<long>(detdata::max_series) * 6, 0);
    const int nc = detdata::series_count();
    // With an odd count the middle series of each order gets no flag: of 7 series, places 1 to 3
    // and 5 to 7 are marked.
    const int h = nc / 2;
    // Sort key and the columns of its smallest and largest halves.
    const int plan[3][3] = {{4, 2, 1}, {2, 3, 4}, {3, 5, 6}};
    for (const auto& p : plan) {
        dd.tst = p[0];
        stand::tree_sort();
        for (int q = 1; q <= h; ++q) {
            marks(dd.tre(q), p[1]) = 1;
            marks(dd.tre(nc - h + q), p[2]) = 1;
        }
    }
}

void norm2(int n, const double* s1, const double* s2, const int* c, double* mean, double* sd) {
    for (int i = 0; i < n; ++i) {
        // An entry without counts is divided by 1, which avoids a division by zero.
        const int k = c[i] > 0 ? c[i] : 1;
        mean[i] = s1[i] / k;
        double v = s2[i] - s1[i] * mean[i];
        // The negated test also catches NaN, and a small negative value left by rounding.
        if (!(v >= 0.001)) v = 0.001;
        const int d = c[i] >= 2 ? c[i] - 1 : 1;
        sd[i] = std::sqrt(v / d);
    }
}

void norm1(int n, const double* x, double* z, double& mean, double& sd) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i];
    mean = n >= 1 ? s / n : 0.0;
    double v = 0.0;
    for (int i = 0; i < n; ++i) v += (x[i] - mean) * (x[i] - mean);
    // The floor keeps `sd` above zero, so a constant series gives z-scores of 0 rather than a
    // division by zero.
    if (!(v >= 0.001)) v = 0.001;
    sd = std::sqrt(v / (n >= 2 ? n - 1 : 1));
    for (int i = 0; i < n; ++i) z[i] = (x[i] - mean) / sd;
}

void plot_fill(int n, int first, const double* y1, const double* y2) {
    if (n < 1) return;
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<double>(first) + i;
    plotkit::shdcrv(x.data(), y1, n, x.data(), y2, n);
}

void pgcirc(double xc, double yc, double rx, double ry, int fill) {
    double x[73], y[73];
    for (int i = 0; i <= 72; ++i) {
        // A step of 1/11.46 radian is about 5 degrees, so 72 points go once round the ellipse.
        const double theta = i / 11.46;
        x[i] = xc + rx * std::cos(theta);
        y[i] = yc + ry * std::sin(theta);
    }
    if (fill == 0) plotkit::shdpat(0);
    plotkit::rlarea(x, y, 72);
    if (fill == 0) plotkit::shdpat(16);
}

}  // namespace library
