// Helpers of the first-study figure tests: the study folder fixture with data sets
// written by name and column files read as lines, and the texts drawn on the page.
#pragma once

#include <string>
#include <vector>

#include "plotkit/headless.h"
#include "tests/figures/study_folder_test.h"
#include "tests/figures/tucson_fixture.h"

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

class StudyTest : public StudyFolderTest {
protected:
    long write_data(const std::string& file, const TreeSet& t) { return write_tree_set(data(file), t); }
    static std::vector<std::string> file_lines(const std::string& name) { return lines_of(read_whole(name)); }
};

}  // namespace figtest
