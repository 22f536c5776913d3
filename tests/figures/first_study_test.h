// Helpers of the first-study figure tests: the study folder fixture, and the texts
// drawn on the page found by their text and anchor.
#pragma once

#include <string>

#include "plotkit/headless.h"
#include "tests/figures/study_fixture.h"

namespace figtest {

// The first text primitive of the current page with this text; nullptr if none.
inline const plotkit::Primitive* drawn_text(const std::string& t) {
    for (const auto& p : plotkit::headless::display_list())
        if (p.kind == plotkit::Kind::Text && p.text == t) return &p;
    return nullptr;
}

// The text primitive with this text anchored at (x, y); nullptr if none.
inline const plotkit::Primitive* drawn_text_at(const std::string& t, double x, double y) {
    for (const auto& p : plotkit::headless::display_list())
        if (p.kind == plotkit::Kind::Text && p.text == t && p.points[0].x == x && p.points[0].y == y) return &p;
    return nullptr;
}

}  // namespace figtest
