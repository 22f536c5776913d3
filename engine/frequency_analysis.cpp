// Blackman-Tukey power spectrum with the red-noise background of the same lag-1
// autocorrelation and its 95% confidence line.
#include "engine/frequency_analysis.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/parallel.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace stand {

namespace {

// The constants as the spectrum has always used them (each one unit in the last
// place from the nearest double), so its numbers stay the same.
constexpr double two_over_pi = 0.6366197723675813;
constexpr double pi = 3.1415926535897936;

// Upper 5% points of the chi-square distribution, 1 to 30 degrees of freedom.
constexpr float chisq[30] = {3.84f,  5.99f,  7.81f,  9.49f,  11.07f, 12.59f, 14.07f, 15.51f,
                             16.92f, 18.31f, 19.68f, 21.03f, 22.36f, 23.68f, 25.00f, 26.30f,
                             27.59f, 28.87f, 30.14f, 31.41f, 32.67f, 33.92f, 35.17f, 36.42f,
                             37.65f, 38.89f, 40.11f, 41.34f, 42.56f, 43.77f};

// Upper 5% point of the standard normal distribution.
constexpr double z95 = 1.6448536269514722;

// Entry (row r, column c) of the spectrum table of m + 1 rows.
inline double& cell(double* table, int m, int r, int c) {
    return table[static_cast<std::size_t>((c - 1) * (m + 1) + (r - 1))];
}

}  // namespace

double chisq95(int dof) {
    if (dof < 1) dof = 1;
    if (dof <= 30) return static_cast<double>(chisq[dof - 1]);
    // Wilson-Hilferty: (chi2/k)^(1/3) is nearly normal with mean 1 - 2/(9k) and
    // variance 2/(9k).
    const double k = dof;
    const double v = 2.0 / (9.0 * k);
    const double w = 1.0 - v + z95 * std::sqrt(v);
    return k * w * w * w;
}

void ftfreq(int n, int m, double* x, double& mean, double& var, double* table) {
    if (n < 4 || m < 3 || m >= n) {
        out_err(rcs::format_record(R"(("Pars",I6," and lags",I6," Error"))", n, m));
        rcs::stop_program();
    }
    double sum = 0.0;
    for (int t = 0; t < n; ++t) sum += x[t];
    mean = sum / n;
    double ss = 0.0;
    for (int t = 0; t < n; ++t) {
        x[t] -= mean;
        ss += x[t] * x[t];
    }
    var = ss / n;

    // Autocovariances c(0..m), c(0) the variance.
    std::vector<double> c(static_cast<std::size_t>(m) + 1), raw(static_cast<std::size_t>(m) + 1);
    // Each lag's sum, and below each frequency's, is worked out by itself (on the
    // worker threads), in the same order as one after another.
    c[0] = var;
    for_each_item(1, m, 16, [&](int lag) {
        double s = 0.0;
        for (int t = 0; t < n - lag; ++t) s += x[t] * x[t + lag];
        c[static_cast<std::size_t>(lag)] = (s / n) * (static_cast<double>(n) / (n - lag));
    });

    for_each_item(0, m, 16, [&](int j) {
        cell(table, m, j + 1, 1) = j / (2.0 * m);
        double s = var / 2.0;
        for (int lag = 1; lag <= m - 1; ++lag) s += c[static_cast<std::size_t>(lag)] * std::cos(pi * j * lag / m);
        s += c[static_cast<std::size_t>(m)] / 2.0 * std::cos(pi * j);
        raw[static_cast<std::size_t>(j)] = two_over_pi * s;
    });

    // Hamming smoothing.
    cell(table, m, 1, 2) = 0.54 * raw[0] + 0.46 * raw[1];
    for (int j = 1; j <= m - 1; ++j)
        cell(table, m, j + 1, 2) = 0.23 * raw[static_cast<std::size_t>(j - 1)] +
                                   0.54 * raw[static_cast<std::size_t>(j)] +
                                   0.23 * raw[static_cast<std::size_t>(j + 1)];
    cell(table, m, m + 1, 2) = 0.54 * raw[static_cast<std::size_t>(m)] + 0.46 * raw[static_cast<std::size_t>(m - 1)];

    // Column 3: the autocovariance of lag L in row L.
    for (int lag = 1; lag <= m; ++lag) cell(table, m, lag, 3) = c[static_cast<std::size_t>(lag)];
    cell(table, m, m + 1, 3) = 0.0;
}

void frequency(int n, int m, double* x, double* table) {
    double mean = 0.0, var = 0.0;
    ftfreq(n, m, x, mean, var, table);

    // A constant series has no autocorrelation: its background is white.
    double rho = cell(table, m, 1, 3) / var;
    if (!std::isfinite(rho)) rho = 0.0;
    double total = 0.0;
    for (int r = 1; r <= m + 1; ++r) total += cell(table, m, r, 2);

    const double nu = 1.258 * 2.0 * n / m;
    const double chi = chisq95(static_cast<int>(nu));

    for (int r = 1; r <= m + 1; ++r) {
        const int j = r - 1;
        // A spectrum without power (a constant series) has no shares: 0.
        double share = cell(table, m, r, 2) / total;
        if (!std::isfinite(share)) share = 0.0;
        cell(table, m, r, 3) = share;
        double red = (1.0 - rho * rho) / (1.0 + rho * rho - 2.0 * rho * std::cos(pi * j / m)) / (m + 1);
        if (!std::isfinite(red)) red = 0.0;
        cell(table, m, r, 4) = red;
        cell(table, m, r, 5) = chi * red / nu;
    }
}

}  // namespace stand
