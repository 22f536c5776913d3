/*
 * Standardises seven copies of one tree-ring set, each with a different growth step, compares them
 * with the 0.7 copy, and supplies run helpers that other figures share. `r1sm01` standardises each
 * altered copy in two ways, forms the ratios, smooths the chronologies and writes the table.
 * `r1sm01d` draws from the same slots, so it must come second. The helpers work on the shared
 * store `dd` too, where `dd.cf` names the slot to be filled.
 */
#include "figures/r1sm01.h"

#include <array>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "engine/pipeline.h"
#include "engine/ring_input.h"
#include "engine/splines.h"
#include "figures/figure_frame.h"
#include "figures/panels.h"
#include "plotkit/plotkit.h"
#include "shell/settings.h"
#include "support/program_stop.h"

namespace figures {

using detdata::dd;

void detrend_into(int slot) {
    dd.cf = slot;
    if (dd.nc < 1) {
        set_span(slot, 0, 0);
        return;
    }
    stand::detrend();
}

void load_for_run(std::string_view path, bool first_run) {
    // One copy of the widths serves all callers, so a later run must follow a first run on the
    // same data set, with no other set loaded in between.
    static RingCopy<double> widths;
    if (first_run) {
        dd.nc = 0;
        stand::read_rft(path);
        widths.take(dd.x.data(), detdata::rings_in_store());
        return;
    }
    widths.put(dd.x.data());
}

void set_span(int slot, int first, int rows) {
    rows = std::clamp(rows, 0, detdata::max_rows);
    // An empty slot gets 0, 0 and -1, while first = 1920 with 3 rows gives a last year of 1922.
    // Clamping `rows` beforehand keeps the last year in step with the stored count.
    if (rows == 0) first = 0;
    dd.cfy(slot) = first;
    dd.cyr(slot) = rows;
    dd.cly(slot) = first + rows - 1;
}

namespace {

constexpr int copies = 7;
constexpr int step_year = 1920;
// The copy whose chronologies the others are set against: factor 0.7.
constexpr int reference = 4;
constexpr std::array<const char*, copies> factor_text = {"0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
constexpr std::array<int, copies> copy_colour = {9, 11, 12, 10, 14, 6, 15};

// Slots 1 to 7 and 8 to 14 are adjacent, which the smoothing loop in `r1sm01` relies on.
constexpr int simple_slot(int k) { return k; }
constexpr int free_slot(int k) { return k + 7; }
constexpr int simple_ratio_slot(int k) { return k + 21; }
constexpr int free_ratio_slot(int k) { return k + 28; }

void write_column_file(int n) {
    const std::string name = "R1sm1.col";
    OutputFile col(name);
    // This file alone is not optional: a figure whose file cannot be created ends
    // the program, after the open failure has been shown.
    if (!col.ok()) {
        stand::io_err("Open", name);
        rcs::stop_program();
    }
    col.row("(A20)", "Finnish trees");
    col.header(1, "Calendar year");
    col.header(2, "Count of trees");
    int c = 3;
    for (const char* kind : {"Simple chronology ", "SF chronology ", "Simple ratio ", "SF ratio "})
        for (int k = 1; k <= copies; ++k)
            col.header(c++, std::string(kind) + factor_text[static_cast<std::size_t>(k - 1)]);

    // Four blocks of seven, in the order of the headers: copy 3 fills indices 2, 9, 16 and 23,
    // which are columns 5, 12, 19 and 26.
    std::array<double, 4 * copies> v{};
    for (int j = 1; j <= n; ++j) {
        for (int k = 1; k <= copies; ++k) {
            const auto i = static_cast<std::size_t>(k - 1);
            v[i] = dd.crn(j, simple_slot(k));
            v[i + copies] = dd.crn(j, free_slot(k));
            v[i + 2 * copies] = dd.crn(j, simple_ratio_slot(k));
            v[i + 3 * copies] = dd.crn(j, free_ratio_slot(k));
        }
        col.row("(2I4,28F7.3)", dd.cfy(1) + j - 1, dd.num(j, 1), std::span<const double>(v));
    }
}

}  // namespace

void r1sm01() {
    shell::det_default();
    dd.idt = -2;
    const std::string path = data_path("finnmrg.raw");
    for (int k = 1; k <= copies; ++k) {
        load_for_run(path, k == 1);
        step_rings(step_year, [k](double x) { return step_factor_width(k, x); });
        // Both standardisations use the same altered widths, so the step is applied once per copy;
        // `sfo` and the target slot are what differ.
        dd.sfo = 1;
        detrend_into(simple_slot(k));
        dd.sfo = 2;
        detrend_into(free_slot(k));
    }

    // Every copy covers the same years: slot 1's.
    const int n = slot_rows(1);
    for (int k = 1; k <= copies; ++k) {
        for (int j = 1; j <= n; ++j) {
            // Copy 4 is divided by itself, and `index_ratio` turns zero or non-finite cases into
            // 1.0, so its own ratios are 1.0 in every row.
            dd.crn(j, simple_ratio_slot(k)) = index_ratio(dd.crn(j, simple_slot(k)), dd.crn(j, simple_slot(reference)));
            dd.crn(j, free_ratio_slot(k)) = index_ratio(dd.crn(j, free_slot(k)), dd.crn(j, free_slot(reference)));
        }
        set_span(simple_ratio_slot(k), dd.cfy(1), n);
        set_span(free_ratio_slot(k), dd.cfy(1), n);
    }
    // Smoothing comes after the ratios, which are thus formed from unsmoothed chronologies;
    // swapping the two steps would change panels c) and d).
    for (int slot = simple_slot(1); slot <= free_slot(copies); ++slot)
        stand::splinet(n, dd.crn.col(slot), 50, dd.crn.col(slot));

    write_column_file(n);
}

void r1sm01d() {
    static std::array<double, detdata::max_rows> years{};
    const int n = slot_rows(1);
    for (int r = 0; r < n; ++r) years[static_cast<std::size_t>(r)] = dd.cfy(1) + r;

    struct Panel {
        int top, bottom;
        double low, high;
        // Maps copy k to its slot, so one loop can draw all four panels.
        int (*slot)(int);
        const char* title;
    };
    const Panel panels[] = {
        {140, 430, 0.5, 1.4, simple_slot, "a) Non-Signal-Free Chronology"},
        {440, 730, 0.5, 1.4, free_slot, "b) Signal-Free Chronology"},
        {740, 1030, 0.6, 1.32, simple_ratio_slot, "c) Simple Ratio to 0.7"},
        {1040, 1330, 0.6, 1.32, free_ratio_slot, "d) Signal-Free Ratio to 0.7"},
    };

    // The tree counts are drawn once, in the top panel's frame, before the loop sets that frame
    // again for its curves.
    set_panel(200, 2000, panels[0].top, panels[0].bottom);
    plotkit::ticks(0, "X");
    plotkit::labels("NONE", "X");
    plotkit::name("", "X");
    plot_trees(n, dd.num.col(1));
    plotkit::name("Index Value", "Y");

    for (int p = 0; p < 4; ++p) {
        const Panel& pn = panels[p];
        set_panel(200, 2000, pn.top, pn.bottom);
        if (p == 2) plotkit::name("Ratio", "Y");
        if (p == 3) {
            plotkit::labels("FLOAT", "X");
            plotkit::name("Years", "X");
        }
        pavbox(dd.cfy(1), dd.cly(1), pn.low, pn.high);
        panel_grid();
        for (int k = 1; k <= copies; ++k) {
            plotkit::setclr(copy_colour[static_cast<std::size_t>(k - 1)]);
            plotkit::curve(years.data(), dd.crn.col(pn.slot(k)), n);
            if (p == 0)
                plotkit::messag(factor_text[static_cast<std::size_t>(k - 1)], dd.grl + 200 * k + 140, dd.grt - 45);
        }
        if (p == 0) {
            plotkit::setclr(15);
            plotkit::messag("Step Factor", dd.grl + 10, dd.grt - 45);
        }
        plotkit::setclr(15);
        plotkit::messag(pn.title, dd.grl + 50, dd.grt + 18);
        plotkit::endgrf();
    }
    plotkit::ticks(5, "X");
}

}  // namespace figures
