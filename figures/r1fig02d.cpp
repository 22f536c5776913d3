/*
 * Draws four stacked panels of age curves and their ratios from result slots that an earlier
 * computation left in the shared store dd, then writes the same slots to a column file. The
 * variant picks a row of views, which sets the file name, y ranges and header wording. The age
 * limits in dd give one window (f, n and x) that the closures curves and ratios copy, so all
 * panels cover the same ages. The slots must be filled before the call.
 */
#include "figures/r1fig02d.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/detdata.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "figures/step_experiments.h"
#include "plotkit/plotkit.h"

namespace figures {

using detdata::dd;

namespace {

struct AgeView {
    const char* file;
    const char* label;
    double curve_lo, curve_hi;  // y range of the curve panels
    double ratio_lo, ratio_hi;  // y range of the ratio panels
    Wording wording;
};

constexpr AgeView views[] = {
    {"R1fig4.col", "Finnish trees", 0.0, 1.49, 0.5, 1.4, Wording::short_step},
    {"R1sm2.col", "Finnish trees", 0.0, 1.49, 0.8, 1.19, Wording::slope},
    {"R1fig2.col", "Yamal trees", 0.0, 1.4, 0.5, 1.49, Wording::long_step},
    {"R1sm3.col", "Finnish trees", 0.0, 1.49, 0.8, 1.2, Wording::slope},
    {"R1sm5.col", "Finnish trees", 0.0, 1.7, 0.84, 1.2, Wording::slope},
};

// Limits the drawing only: the x axis ends at 400, while the column file runs on to the last age
// of the curves.
constexpr int shown_ages = 400;

// The curve of slot num / slot den, age by age over ages first..first + n - 1.
void ratio_curve(int colour, const double* x, int num, int den, int first, int n) {
    // The caller keeps n at or below shown_ages - f + 1 with f at least 1, so q cannot overflow.
    static std::array<double, shown_ages> q;
    for (int i = 0; i < n; ++i) q[static_cast<std::size_t>(i)] = run_ratio(dd.crn(first + i, num), dd.crn(first + i, den));
    plotkit::setclr(colour);
    if (n >= 1) plotkit::curve(x, q.data(), n);
}

// Headers and rows set the column order separately and must agree. Columns 3 to 8 hold runs 1, 2
// and 3 as RCS and signal-free pairs (slots 12/13, 14/15, 16/17); columns 9 to 12 hold runs 1 and
// 3 over run 2, first RCS, then signal-free.
void write_column_file(const AgeView& v, int last) {
    OutputFile col(v.file);
    col.row("(A20)", dd.wnam(49));
    col.header(1, "Ring age");
    col.header(2, "Count trees by age");
    int c = 3;
    for (int k = 1; k <= 3; ++k)
        for (const char* what : {"Ring", "SF ring"}) col.header(c++, what + std::string(run_tag(v.wording, k)));
    for (const char* what : {"Ring ", "SF ring "})
        for (int k : {1, 3}) col.header(c++, what + std::string(ratio_tag(v.wording, k)));
    for (int a = 1; a <= last; ++a) {
        const auto at = [a](int slot) { return dd.crn(a, slot); };
        col.row("(I4,I6,10F8.3)", a, dd.mcnt(a, 12), at(12), at(13), at(14), at(15), at(16), at(17),
                run_ratio(at(12), at(14)), run_ratio(at(16), at(14)), run_ratio(at(13), at(15)),
                run_ratio(at(17), at(15)));
    }
}

}  // namespace

void r1fig02d(int variant) {
    if (variant < 1 || variant > 5) return;
    const AgeView& v = views[variant - 1];
    dd.wnam(49) = v.label;

    // Ages 1..A on the x axis; the curves from the first age with data f.
    static std::array<double, detdata::max_rows> age;
    const int last = std::clamp(dd.sly(12), 0, detdata::max_ages);
    const int shown = std::min(last, shown_ages);
    for (int a = 1; a <= shown; ++a) age[static_cast<std::size_t>(a - 1)] = a;
    const int f = std::max(dd.sfy(12), 1);
    // With sfy 3 and sly 350, n is 348 and the curves cover ages 3 to 350. When f lies beyond the
    // last shown age, n is zero or negative and ratio_curve draws nothing.
    const int n = shown - f + 1;
    // The cap keeps the pointer inside the array when f exceeds 400.
    const double* x = age.data() + std::min(f, shown_ages) - 1;

    // Colours 9, 12 and 15 mean runs 3, 1 and 2 here and must match the legends of panel 1.
    auto curves = [&](int run3, int run1, int run2) {
        return [=] {
            slot_curve(9, x, run3, f, n);
            slot_curve(12, x, run1, f, n);
            slot_curve(15, x, run2, f, n);
        };
    };
    auto ratios = [&](int run3, int run1, int run2) {
        return [=] {
            ratio_curve(9, x, run3, run2, f, n);
            ratio_curve(12, x, run1, run2, f, n);
        };
    };

    // Panel 1: RCS curves over the sample count at each age up to 400.
    set_panel(200, 2000, 140, 520);
    plotkit::ticks(5, "X");
    // The counts cover ages f to 400 even where the curves end sooner.
    const int counted = shown_ages + 1 - f;
    plot_trees(std::max(counted, 0), counted >= 1 ? dd.mcnt.col(12) + (f - 1) : nullptr);
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plotkit::name("Ring Width", "Y");
    view_panel(1, shown_ages, v.curve_lo, v.curve_hi, dd.cnam(33).view(), 500, [&] {
        curves(16, 12, 14)();
        legend(dd.cnam(30).view(), 9, 1400);
        legend(dd.cnam(31).view(), 12, 200);
        legend(dd.cnam(32).view(), 15, 800);
    });

    // Panel 2: the signal-free curves; panels 3 and 4: runs 3 and 1 over run 2.
    set_panel(200, 2000, 530, 910);
    view_panel(1, shown_ages, v.curve_lo, v.curve_hi, "b) Signal-Free RCS Curves", 500, curves(17, 13, 15));
    set_panel(200, 2000, 920, 1300);
    plotkit::name("Ratio", "Y");
    view_panel(1, shown_ages, v.ratio_lo, v.ratio_hi, "c) Ratios Non-Signal-Free RCS", 500, ratios(16, 12, 14));
    plotkit::ticks(10, "X");
    set_panel(200, 2000, 1310, 1690);
    plotkit::labels("FLOAT", "X");
    plotkit::name("Ring Age", "X");
    view_panel(1, shown_ages, v.ratio_lo, v.ratio_hi, "d) Ratios Signal-free RCS", 500, ratios(17, 13, 15));

    write_column_file(v, last);
}

}  // namespace figures
