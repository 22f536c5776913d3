// A test fixture for figure computations on generated study data sets: a temporary
// study folder layout (data sets under raw/rcs two levels above the working
// folder, which is the current folder during the test), a fresh store and the
// headless screen. Also: a file's lines and the texts drawn on the page.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "tests/figures/tucson_fixture.h"

namespace figtest {

inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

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

class StudyTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_folder("fig_study_");
        ASSERT_FALSE(root_.empty());
        folders_ = std::make_unique<StudyFolders>(root_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folders_->work);
        detdata::reset_store();
        testkit::open_headless_screen();
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        plotkit::headless::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    long write_data(const std::string& file, const TreeSet& t) { return write_tree_set(folders_->data / file, t); }
    std::vector<std::string> file_lines(const std::string& name) const { return lines_of(read_whole(name)); }

    std::filesystem::path root_, old_;
    std::unique_ptr<StudyFolders> folders_;
};

}  // namespace figtest
