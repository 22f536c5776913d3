// A figure test in the study folder layout: a temporary root with "raw/rcs/" for the
// data sets and the working folder two levels below it (the current folder during
// the test), a fresh store and a headless screen. Everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "tests/figures/tucson_fixture.h"

namespace figtest {

class StudyFolderTest : public ::testing::Test {
protected:
    explicit StudyFolderTest(std::string prefix = "fig_study_") : prefix_(std::move(prefix)) {}

    void SetUp() override {
        root_ = make_temp_folder(prefix_);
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

    std::filesystem::path data(const std::string& file) const { return folders_->data / file; }

    // Writes a generated data set under the data folder by its file name.
    long write_data_set(const std::string& file, const TreeSet& t) { return write_tree_set(folders_->data / file, t); }

    std::string prefix_;
    std::filesystem::path root_, old_;
    std::unique_ptr<StudyFolders> folders_;
};

}  // namespace figtest
