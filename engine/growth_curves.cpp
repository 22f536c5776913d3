#include "engine/growth_curves.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/splines.h"
#include "engine/statistics.h"
#include "support/records.h"

namespace stand {

namespace {

// One trial value of the exponential search: least squares of y on e_t = exp(-T*t)
// for a and k, and the residual sum. Returns false when the trial has to end the
// fit (exponent out of range, sums outside 1e-15 .. 1e15). e_t is kept in `e`.
struct ExpTrial {
    double ss = 0.0;
    double a = 0.0;
    double k = 0.0;
};

bool exp_trial(int n, const double* y, double sum_y, double trial, double* e, ExpTrial& out) {
    const double dn = static_cast<double>(n);
    if (std::fabs(trial) * dn > 112.8) return false;
    double se = 0.0;
    double see = 0.0;
    double sye = 0.0;
    for (int t = 1; t <= n; ++t) {
        const double et = std::exp(-trial * static_cast<double>(t));
        e[t - 1] = et;
        se += et;
        see += et * et;
        sye += y[t - 1] * et;
    }
    if (se > 1e15 || see > 1e15 || se < 1e-15 || see < 1e-15) return false;
    out.k = (sum_y * see - sye * se) / (dn * see - se * se);
    out.a = (sum_y - dn * out.k) / se;
    double ss = 0.0;
    for (int t = 0; t < n; ++t) {
        const double r = y[t] - out.k - out.a * e[t];
        ss += r * r;
    }
    out.ss = ss;
    return true;
}

// Failure values: fit(1) = b = -999. The rest of the fit is set to 0 rather than
// left holding the search's scratch values; fit gets nothing for n < 1.
void curvet_fail(int n, double* fit, double* par) {
    for (int i = 1; i < n; ++i) fit[i] = 0.0;
    if (n >= 1) fit[0] = curvet_failed;
    par[1] = curvet_failed;
}

}  // namespace

void curvet(int n, const double* y, double* fit, double* par) {
    for (int i = 0; i < n; ++i) fit[i] = 0.0;
    if (n < 20) {
        out_err("CURVE: Only " + rcs::format_record("(I3)", n) + " values, no exp fitted");
        curvet_fail(n, fit, par);
        return;
    }

    double sum_y = 0.0;
    for (int i = 0; i < n; ++i) sum_y += y[i];
    double head = 0.0;
    double tail = 0.0;
    for (int i = 0; i < 10; ++i) {
        head += y[i];
        tail += y[n - 10 + i];
    }
    double b = (std::log(head / 10.0) - std::log(tail / 10.0)) / static_cast<double>(n - 10);
    if (std::isnan(b) || b < 1e-8) b = 1e-8;

    double step = 0.0005;
    int iteration = 1;
    bool halving = false;
    double ss_current = 0.0;
    ExpTrial t1;
    ExpTrial t2;
    ExpTrial t3;
    for (;;) {
        const double lower = b - step;
        const double upper = b + step;
        if (!exp_trial(n, y, sum_y, lower, fit, t1)) return curvet_fail(n, fit, par);
        if (iteration == 1) {
            if (!exp_trial(n, y, sum_y, b, fit, t2)) return curvet_fail(n, fit, par);
            ss_current = t2.ss;
        }
        if (!exp_trial(n, y, sum_y, upper, fit, t3)) return curvet_fail(n, fit, par);

        bool moved = false;
        if (ss_current > t1.ss) {
            b = lower;
            ss_current = t1.ss;
            moved = true;
        }
        if (ss_current > t3.ss) {
            b = upper;
            ss_current = t3.ss;
            moved = true;
        }

        if (moved && !halving) {
            step = 2.0 * step;
        } else {
            step = step / 2.0;
            halving = true;
            if (step <= 5e-7) break;
        }
        ++iteration;
        // Not reached in practice: 13 doublings would need trials at b -/+ 4.096,
        // which leave the exponent range for n >= 20; 12 give at most 34 iterations.
        if (iteration >= 35) {
            out_err("CURVE: Over 34 iterations, ");
            return curvet_fail(n, fit, par);
        }
    }

    // a and k of the last trial evaluated; a fit that is not finite has failed.
    const double a = t3.a;
    const double k = t3.k;
    if (!std::isfinite(a) || !std::isfinite(k) || !std::isfinite(b)) return curvet_fail(n, fit, par);
    if (k > 9999.0 || a <= 1e-15 || b < 1e-15) b = 0.0;
    par[0] = a;
    par[1] = b;
    par[4] = k;
    par[5] = static_cast<double>(iteration);
    par[6] = sum_y;
    for (int t = 1; t <= n; ++t) fit[t - 1] = a * std::exp(-b * static_cast<double>(t)) + k;
}

void hughdi(const double* y, int n, double* fit, double* par, const int* ok, int t0) {
    // Normal equations of ln y = alpha + beta ln t + gamma t over the usable points.
    double s1 = 0.0, sl = 0.0, st = 0.0, sll = 0.0, stl = 0.0, stt = 0.0;
    double sy = 0.0, sly = 0.0, sty = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(t0) + static_cast<double>(i - 1);
        const double v = y[i - 1];
        if (ok[i - 1] == 0 || !(v > 1e-15) || !(t > 1e-15)) continue;
        const double lt = std::log(t);
        const double ly = std::log(v);
        s1 += 1.0;
        sl += lt;
        st += t;
        sll += lt * lt;
        stl += t * lt;
        stt += t * t;
        sy += ly;
        sly += lt * ly;
        sty += t * ly;
    }
    // Cofactors of the symmetric matrix [s1 sl st; sl sll stl; st stl stt].
    const double c11 = sll * stt - stl * stl;
    const double c12 = -(sl * stt - stl * st);
    const double c13 = sl * stl - sll * st;
    const double c22 = s1 * stt - st * st;
    const double c23 = -(s1 * stl - sl * st);
    const double c33 = s1 * sll - sl * sl;
    const double det = s1 * c11 + sl * c12 + st * c13;
    const double alpha = (c11 * sy + c12 * sly + c13 * sty) / det;
    const double beta = (c12 * sy + c22 * sly + c23 * sty) / det;
    const double gamma = (c13 * sy + c23 * sly + c33 * sty) / det;

    double a = std::exp(alpha);
    const double b = beta;
    const double c = gamma;
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(t0) + static_cast<double>(i - 1);
        fit[i - 1] = a * std::pow(t, b) * std::exp(c * t);
    }

    // Rescale so that the fit keeps the sum of the flagged values. A curve that
    // cannot be fitted (fewer than three usable points, a singular system, a
    // point at t <= 0 where t^b is not finite) leaves parameters or fitted values
    // that are not finite: the callers test them and take their own fallbacks
    // (another curve, or the unsmoothed means of a regional curve).
    double sum_res = 0.0;
    double sum_fit = 0.0;
    for (int i = 0; i < n; ++i) {
        if (ok[i] == 0) continue;
        sum_res += y[i] - fit[i];
        sum_fit += fit[i];
    }
    const double r = 1.0 + sum_res / sum_fit;
    if (r != 0.0) {
        a *= r;
        for (int i = 0; i < n; ++i) fit[i] *= r;
    }
    par[0] = a;
    par[1] = b;
    par[2] = c;
}

void gexp(const double* y, int n, double* fit, double& a, double& b, const int* ok) {
    a = 0.0;
    b = 0.0;
    // ln(y/t) of the usable points is kept in fit until the line is known.
    const auto usable = [&](int k) { return ok[k] != 0 && y[k] > 1e-5; };
    for (int k = 0; k < n; ++k)
        if (usable(k)) fit[k] = std::log(y[k]) - std::log(static_cast<double>(k + 1));
    const Moments mo = centred_moments(
        n, [](int k) { return static_cast<double>(k + 1); }, [fit](int k) { return fit[k]; }, usable);
    // r * sY / sX of the least-squares line, written so that it stays defined
    // when ln(y/t) is the same at every point (slope 0).
    const double slope = mo.xy / mo.xx;
    const double aa = std::exp(mo.my - slope * mo.mx);
    bool good = mo.n >= 2 && std::isfinite(slope) && std::isfinite(aa);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i);
        fit[i - 1] = good ? aa * t * std::exp(slope * t) : 0.0;
        if (!std::isfinite(fit[i - 1])) good = false;
    }
    if (!good) {
        // No line through fewer than two usable points: no curve, a = b = 0.
        for (int i = 0; i < n; ++i) fit[i] = 0.0;
        return;
    }
    a = aa;
    b = -slope;
}

namespace {

// Least-squares line over the points with flags (all points when ok is null).
// The sums are taken about the means, which gives the same line as the raw-sum
// formula but keeps an exactly horizontal series at slope 0.
void fit_line(int n, const double* y, double* fit, const int* ok, double& slope, double& intercept,
              double& cross) {
    const Moments m = centred_moments(
        n, [](int k) { return static_cast<double>(k + 1); }, [y](int k) { return y[k]; },
        [ok](int k) { return ok == nullptr || ok[k] != 0; });
    // Fewer than two points have no slope: a horizontal line at their mean (0
    // without any).
    slope = m.xx > 0.0 ? m.xy / m.xx : 0.0;
    intercept = m.my - slope * m.mx;
    for (int i = 1; i <= n; ++i) fit[i - 1] = intercept + slope * static_cast<double>(i);
    if (slope != 0.0) cross = -intercept / slope;
}

}  // namespace

void trend(int n, const double* y, double* fit, double& slope, double& intercept, double& cross) {
    fit_line(n, y, fit, nullptr, slope, intercept, cross);
}

void trendmiss(int n, const double* y, double* fit, const int* ok, double& slope, double& intercept,
               double& cross) {
    fit_line(n, y, fit, ok, slope, intercept, cross);
}

void spline3(int n, const double* y, const int* cnt, int add, double* out, int hold) {
    if (n <= 0) return;
    int m = 0;
    for (int j = 1; j <= n; ++j) {
        if (cnt[j - 1] > 3) m = j;
    }
    if (m == 0) {
        // No point has enough series to smooth: the values are passed through.
        for (int i = 0; i < n; ++i) out[i] = y[i];
        return;
    }
    thread_local std::vector<int> periods;
    if (periods.size() < static_cast<std::size_t>(m)) periods.resize(static_cast<std::size_t>(m));
    for (int j = 1; j <= m; ++j) periods[static_cast<std::size_t>(j - 1)] = j + add;
    splinec(m, y, periods.data(), out);

    if (hold != 0) {
        for (int i = m + 1; i <= n; ++i) out[i - 1] = out[m - 1];
        return;
    }
    // From the minimum of the last third on, the curve stays at that minimum
    // (the last third starts at point 1 when only one point was fitted).
    int jt = (2 * m) / 3;
    if (jt < 1) jt = 1;
    int p = jt;
    for (int i = jt + 1; i <= m; ++i) {
        if (out[i - 1] < out[p - 1]) p = i;
    }
    for (int i = p + 1; i <= n; ++i) out[i - 1] = out[p - 1];
}

}  // namespace stand
