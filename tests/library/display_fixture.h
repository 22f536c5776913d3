// Fixtures of the display tests: the headless screen, plot-line records that tell
// their curves apart (record k draws with line width k and is labelled "Rec k"),
// and reading back curves, texts and the axis mapping from the recorded drawing.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace disptest {

namespace hl = plotkit::headless;
using detdata::dd;
using plotkit::Kind;
using plotkit::Primitive;

// Every plot-line record on, drawing with width k, type 0, colour k mod 16.
inline void number_the_records() {
    for (int k = 1; k <= detdata::max_plotlines; ++k) {
        auto& r = dd.lins(k);
        r.on = 1;
        r.width = k;
        r.type = 0;
        r.colour = k % 16;
        r.label = "Rec " + std::to_string(k);
    }
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        detdata::reset_store();
        hl::reset();
        hl::use(1280, 905);
        plotkit::disini();
        number_the_records();
    }
    void TearDown() override {
        hl::reset();
        detdata::reset_store();
    }

    // Polylines drawn with line width w (record w's curve), in drawing order.
    static std::vector<Primitive> lines_of(int w) {
        std::vector<Primitive> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Polyline && p.width == w) out.push_back(p);
        return out;
    }
    // Record numbers (line widths above 1) that drew a curve, with their pieces.
    static std::map<int, int> records_drawn() {
        std::map<int, int> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Polyline && p.width > 1) ++out[p.width];
        return out;
    }
    static const Primitive* text(const std::string& t) {
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.text == t) return &p;
        return nullptr;
    }
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text) out.push_back(p.text);
        return out;
    }

    // The value axis of a panel from grt (top) to grb (bottom), read from two drawn
    // points of known values: page y = grb - (v - bottom) / (top - bottom) * (grb - grt).
    struct Axis {
        double bottom = 0.0, top = 0.0;
    };
    static Axis axis_from(double v1, double y1, double v2, double y2, int grt, int grb) {
        const double span = -(v1 - v2) * (grb - grt) / (y1 - y2);
        Axis a;
        a.bottom = v1 - (grb - y1) * span / (grb - grt);
        a.top = a.bottom + span;
        return a;
    }
};

}  // namespace disptest
