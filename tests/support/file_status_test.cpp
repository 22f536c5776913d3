/*
 * Checks that opening and reading files report a status instead of throwing, and that a program
 * stop unwinds as an exception. The open calls return rcs::ios_ok or the system's errno value; the
 * line reader returns ios_ok or ios_eof. The open test needs its order of steps, because log.prn
 * is first absent, then created, replaced, appended to and read back. The other tests touch no
 * files.
 */
#include "support/file_status.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_stop.h"

namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps test processes running at the same time apart.
class FileStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rcs_fs_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* leaf) const { return (dir_ / leaf).string(); }
    fs::path dir_;
};

TEST_F(FileStatusTest, OpenModesReportTheirStatus) {
    std::ifstream in;
    EXPECT_FALSE(rcs::file_exists(path("none.txt")));
    EXPECT_EQ(rcs::open_read(in, path("none.txt")), ENOENT);
    EXPECT_EQ(rcs::open_read(in, dir_.string()), EISDIR);  // a folder is not a file to read
    {
        std::ofstream plain(path("plain.txt"));
    }
    // plain.txt exists but is no folder, so going through it gives ENOTDIR, not ENOENT.
    EXPECT_EQ(rcs::open_read(in, path("plain.txt") + "/x"), ENOTDIR);  // the system's reason

    std::ofstream app;
    EXPECT_EQ(rcs::open_append(app, path("log.prn")), ENOENT);  // append needs an existing file

    std::ofstream out;
    ASSERT_EQ(rcs::open_create(out, path("log.prn")), rcs::ios_ok);
    out << "first\n";
    // Closing flushes the text and frees the stream for the next open.
    out.close();
    ASSERT_EQ(rcs::open_create(out, path("log.prn")), rcs::ios_ok);  // replaces
    out << "second\n";
    out.close();
    ASSERT_EQ(rcs::open_append(app, path("log.prn")), rcs::ios_ok);
    app << "third\n";
    app.close();

    ASSERT_EQ(rcs::open_read(in, path("log.prn")), rcs::ios_ok);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "second\nthird\n");
    EXPECT_NE(rcs::open_create(out, path("no/such/folder.txt")), rcs::ios_ok);
}

TEST(ReadLineTest, LineEndingsOfEveryOrigin) {
    // The carriage return is dropped, and an empty line still counts as a line. The unterminated
    // last line returns ios_ok; ios_eof comes on the next call, which also clears the text.
    std::istringstream in("unix\r\nwindows\r\n\r\nlast without feed");
    std::vector<std::string> got;
    std::string line;
    while (rcs::read_line(in, line) == rcs::ios_ok) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"unix", "windows", "", "last without feed"}));
    EXPECT_EQ(rcs::read_line(in, line), rcs::ios_eof);
    EXPECT_TRUE(line.empty());

    std::istringstream empty("");
    EXPECT_EQ(rcs::read_line(empty, line), rcs::ios_eof);
}

TEST(ProgramStopTest, StopUnwindsToTheCaller) {
    bool after = false;
    auto run = [&] {
        rcs::stop_program();
        after = true;  // never reached
    };
    EXPECT_THROW(run(), rcs::ProgramStop);
    EXPECT_FALSE(after);
}

}  // namespace
