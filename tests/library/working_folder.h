// The reader tests' fixture run inside its own temporary folder, for the library
// routines that write files under fixed names in the working folder.
#pragma once

#include <filesystem>

#include "engine/reader_test_support.h"

namespace library_test {

class WorkingFolderTest : public readers_test::ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        ReaderTest::TearDown();
    }

private:
    std::filesystem::path old_;
};

}  // namespace library_test
