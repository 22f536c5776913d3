// A figure test in the study folder layout: a temporary root with "raw/rcs/" for the
// data sets and the working folder two levels below it (the current folder during
// the test), a fresh store and a headless screen. Everything is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "common/headless_screen.h"
#include "engine/detdata.h"
#include "plotkit/headless.h"
#include "tests/figures/tucson_fixture.h"

namespace figtest {

class StudyFolderTest : public ::testing::Test {
protected:
    explicit StudyFolderTest(std::string prefix = "fig_study_") : prefix_(std::move(prefix)) {}

    void SetUp() override {
        workspace_ = std::make_unique<StudyWorkspace>(prefix_);
        ASSERT_TRUE(workspace_->ok());
        folders_ = &workspace_->folders();
        detdata::reset_store();
        testkit::open_headless_screen();
    }
    void TearDown() override {
        plotkit::headless::reset();
        workspace_.reset();  // the old current folder back, the layout removed
    }

    std::filesystem::path data(const std::string& file) const { return folders_->data / file; }

    // Writes a generated data set under the data folder by its file name.
    long write_data_set(const std::string& file, const TreeSet& t) { return write_tree_set(folders_->data / file, t); }

    std::string prefix_;
    std::unique_ptr<StudyWorkspace> workspace_;
    const StudyFolders* folders_ = nullptr;
};

}  // namespace figtest
