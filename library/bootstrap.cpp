#include "library/bootstrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <vector>

#include "engine/correlation.h"
#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/splines.h"
#include "plotkit/plotkit.h"
#include "support/kiss.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace library {

namespace {

constexpr int draws = 1000;       // bootstrap means per year
constexpr int min_series = 5;     // years with at most this many series get no band
constexpr int piece_years = 125;  // years per filled piece of the drawn band

// Slot `cf` with room for its two band slots after it.
bool band_slots_fit(int cf) { return cf >= 1 && cf + 2 <= detdata::max_slots; }

// Rows of slot cf that the band covers: its years `cfy` .. `cly`, within the table.
int band_rows(int cf) {
    const auto& dd = detdata::dd;
    const long n = static_cast<long>(dd.cly(cf)) - dd.cfy(cf) + 1;
    return static_cast<int>(std::clamp(n, 0L, static_cast<long>(detdata::max_rows)));
}

// Nearest integer, halves away from zero; a rank beyond the int range (or NaN) is 0.
int rank_of(double v) {
    if (!(std::fabs(v) < 1e9)) return 0;
    return static_cast<int>(rcs::round_half_away(v));
}

// Indices of year y of the series whose span holds it, in table order.
int year_indices(int y, double* x) {
    const auto& dd = detdata::dd;
    int m = 0;
    for (int t = 1; t <= detdata::series_count(); ++t) {
        if (y < dd.fy(t) || y > dd.ly(t)) continue;
        const long p = static_cast<long>(dd.ad(t)) + y - dd.fy(t);
        if (p < 1 || p > detdata::max_rings) continue;
        x[m++] = dd.dx(p);
    }
    return m;
}

}  // namespace

void boots() {
    auto& dd = detdata::dd;
    const int cf = dd.cf;
    if (!band_slots_fit(cf)) {
        stand::out_err("Boots - no slots for the band after slot" + rcs::format_record("(I4)", cf));
        return;
    }
    static std::vector<double> x(detdata::max_series);
    std::vector<double> means(draws);
    rcs::kiss_seed_all(12848);
    const int rows = band_rows(cf);
    for (int r = 1; r <= rows; ++r) {
        const int m = year_indices(dd.cfy(cf) + r - 1, x.data());
        if (m <= min_series) {
            dd.crn(r, cf + 1) = dd.crn(r, cf);
            dd.crn(r, cf + 2) = dd.crn(r, cf);
            continue;
        }
        bootstrap(x.data(), means.data(), m, draws);
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += x[static_cast<std::size_t>(i)];
        const double obs = sum / m;
        double s2 = 0.0, s3 = 0.0;
        for (int i = 0; i < m; ++i) {
            double& d = x[static_cast<std::size_t>(i)];
            d -= obs;
            s2 += d * d;
            s3 += d * d * d;
        }
        // Equal indices (no spread) have no skewness: acceleration 0, not 0/0.
        double acc = s2 > 0.0 ? s3 / (6.0 * s2 * std::sqrt(s2)) : 0.0;
        if (!std::isfinite(acc)) acc = 0.0;
        double lower = 0.0, upper = 0.0;
        monte(obs, draws, acc, means.data(), lower, upper);
        dd.crn(r, cf + 1) = lower;
        dd.crn(r, cf + 2) = upper;
    }
}

void bootstrap(const double* x, double* means, int n, int nb) {
    if (n <= 0) return;
    const double dn = n;
    for (int b = 0; b < nb; ++b) {
        double sum = 0.0;
        for (int d = 0; d < n; ++d) {
            const int i = std::min(static_cast<int>(dn * rcs::kiss_uniform()) + 1, n);
            sum += x[i - 1];
        }
        means[b] = sum / dn;
    }
}

void biasad(double obs, int nb, double acc, const double* means, int& klo, int& khi, int& k) {
    const double za = ppnd(0.025);
    int below = 0, at_or_below = 0;
    for (int i = 0; i < nb; ++i) {
        if (means[i] < obs) ++below;
        if (means[i] <= obs) ++at_or_below;
    }
    k = (below + at_or_below + 1) / 2;
    if (nb < 2) {
        stand::out_err("Biasad - Sim values below/above average ??");
        klo = khi = 0;
        return;
    }
    if (k < 1 || k > nb - 1) {
        stand::out_err("Biasad - Sim values below/above average ??");
        k = std::clamp(k, 1, nb - 1);
    }
    const double z0 = ppnd(static_cast<double>(k) / nb);
    const double a1 = z0 + (z0 + za) / (1.0 - acc * (z0 + za));
    const double a2 = z0 + (z0 - za) / (1.0 - acc * (z0 - za));
    klo = rank_of((nb + 1) * alnorm(a1, 0));
    khi = rank_of((nb + 1) * alnorm(a2, 0));
}

void monte(double obs, int nb, double acc, double* means, double& lower, double& upper) {
    int klo = 0, khi = 0, k = 0;
    biasad(obs, nb, acc, means, klo, khi, k);
    if (nb <= 0) {
        lower = upper = obs;
        return;
    }
    // The klo-th and khi-th smallest means, with obs bounding each limit, so the band
    // always holds obs, also for a year whose obs lies beyond all the means. The
    // total order keeps the selection sound whatever the values.
    const auto before = [](double a, double b) { return std::strong_order(a, b) < 0; };
    const auto nth = [&](int rank) {
        std::nth_element(means, means + (rank - 1), means + nb, before);
        return means[rank - 1];
    };
    // A rank beyond the means takes the extreme mean on its side.
    lower = std::min(obs, nth(std::clamp(klo, 1, nb)));
    upper = std::max(obs, nth(std::clamp(khi, 1, nb)));
}

double alnorm(double x, int upper) {
    constexpr double ltone = 7.0, utzero = 18.66, con = 1.28;
    constexpr double p = 0.398942280444, q = 0.399903438504, r = 0.398942280385;
    constexpr double a1 = 5.75885480458, a2 = 2.62433121679, a3 = 5.92885724438;
    constexpr double b1 = -29.8213557807, b2 = 48.6959930692;
    constexpr double c1 = -3.8052e-8, c2 = 3.98064794e-4, c3 = -0.151679116635;
    constexpr double c4 = 4.8385912808, c5 = 0.742380924027, c6 = 3.99019417011;
    constexpr double d1 = 1.00000615302, d2 = 1.98615381364, d3 = 5.29330324926;
    constexpr double d4 = -15.1508972451, d5 = 30.789933034;
    bool up = upper != 0;
    double z = x;
    if (z < 0.0) {
        up = !up;
        z = -z;
    }
    // Beyond the cut-offs the tails are held just off 0 and 1.
    if (!(z <= ltone || (up && z <= utzero))) return up ? 1e-15 : 0.999999999999999;
    const double y = 0.5 * z * z;
    double tail = 0.0;
    if (z > con) {
        tail = r * std::exp(-y) /
               (z + c1 + d1 / (z + c2 + d2 / (z + c3 + d3 / (z + c4 + d4 / (z + c5 + d5 / (z + c6))))));
    } else {
        tail = 0.5 - z * (p - q * y / (y + a1 + b1 / (y + a2 + b2 / (y + a3))));
    }
    return up ? tail : 1.0 - tail;
}

double ppnd(double p) {
    constexpr double split = 0.42;
    constexpr double a0 = 2.50662823884, a1 = -18.61500062529, a2 = 41.39119773534, a3 = -25.44106049637;
    constexpr double b1 = -8.47351093090, b2 = 23.08336743743, b3 = -21.06224101826, b4 = 3.13082909833;
    constexpr double c0 = -2.78718931138, c1 = -2.29796479134, c2 = 4.85014127135, c3 = 2.32121276858;
    constexpr double d1 = 3.54388924762, d2 = 1.63706781897;
    const double q = p - 0.5;
    if (std::fabs(q) <= split) {
        const double r = q * q;
        return q * (((a3 * r + a2) * r + a1) * r + a0) / ((((b4 * r + b3) * r + b2) * r + b1) * r + 1.0);
    }
    double r = q > 0.0 ? 1.0 - p : p;
    if (!(r > 1e-15)) {
        stand::out_err("Ppnd - r less than zero ??");
        rcs::stop_program();
    }
    r = std::sqrt(-std::log(r));
    const double v = (((c3 * r + c2) * r + c1) * r + c0) / ((d2 * r + d1) * r + 1.0);
    return q < 0.0 ? -v : v;
}

void bootadjust() {
    auto& dd = detdata::dd;
    const int cf = dd.cf;
    if (!band_slots_fit(cf)) return;
    const int n = std::clamp(dd.cyr(cf), 0, detdata::max_rows);
    const int len = std::max(20, n / 40);
    double r1 = 0.0;
    stand::cov(dd.crn.col(cf), dd.crn.col(cf) + 1, n - 1, r1);
    for (int s = cf; s <= cf + 2; ++s) stand::splinet(n, dd.crn.col(s), len, dd.crn.col(s));
    // A perfectly autocorrelated chronology (r1 = 1) would widen the band without
    // end: its band is kept as smoothed.
    r1 = std::clamp(r1, -1.0, 1.0);
    const double w = r1 < 1.0 ? std::sqrt((1.0 + r1) / ((1.0 - r1) * len)) : 1.0;
    for (int s = cf + 1; s <= cf + 2; ++s)
        for (int j = 1; j <= n; ++j) dd.crn(j, s) = dd.crn(j, cf) + (dd.crn(j, s) - dd.crn(j, cf)) * w;
}

void plot_boot(int colour, int year) {
    const auto& dd = detdata::dd;
    const int cf = dd.cf;
    if (!band_slots_fit(cf)) return;
    const int first = dd.cfy(cf);
    const int last = first + band_rows(cf) - 1;
    int y = std::max(year, first);
    if (y > last) return;
    plotkit::setclr(colour);
    std::array<double, 2 * piece_years> px{}, py{};
    for (;;) {
        const int len = std::min(piece_years, last - y + 1);
        const int r = y - first + 1;
        for (int j = 1; j <= len; ++j) {
            const auto at = static_cast<std::size_t>(j - 1);
            px[at] = y + j - 1;
            py[at] = dd.crn(r + j - 1, cf + 1);
            px[at + static_cast<std::size_t>(len)] = y + len - j;
            py[at + static_cast<std::size_t>(len)] = dd.crn(r + len - j, cf + 2);
        }
        plotkit::rlarea(px.data(), py.data(), 2 * len);
        if (y + len - 1 >= last) break;
        y += len - 1;
    }
}

}  // namespace library
