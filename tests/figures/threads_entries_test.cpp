// Every figure entry of the menu writes byte-identical files (column files, reports)
// with one thread and with many, on the stand-ins of the study data sets and on
// generated sets, all large enough that the engine splits its work into many blocks
// of series and rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "figures/install.h"
#include "plotkit/headless.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "standins/standins.h"
#include "support/program_stop.h"
#include "tests/figures/study_fixture.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;

namespace {

constexpr int many_threads = 8;

// The study data sets the entries read, each a generated set of its own seed.
const char* const data_sets[] = {"yml-all.raw", "torn-all.raw", "torn-liv.raw", "yamalad.raw", "finnmrg.raw",
                                 "finn150.raw", "finn200.raw",  "finn250.raw",  "finn300.raw", "finn350.raw",
                                 "randb81up.raw", "randb81dn.raw", "Allm.raw",  "chin005c.rwl", "S88G0812.raw",
                                 "S88G1112A.mxd"};

class ThreadsEntriesTest : public figtest::StudyFolderTest {
protected:
    ThreadsEntriesTest() : figtest::StudyFolderTest("fig_threads_") {}
    void TearDown() override {
        stand::set_thread_count(0);
        shell::clear_figures();
        figtest::StudyFolderTest::TearDown();
    }

    // Runs the entry from a fresh store in an empty working folder; returns every
    // file it left there, by relative path, with its content.
    std::map<std::string, std::string> run_entry(int entry, int threads) {
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        detdata::reset_store();
        hl::reset();
        hl::use(1280, 905);
        plotkit::disini();
        shell::korvel_setup();
        for (int k = 0; k < 200; ++k) hl::push_event(2800, 50, 5);  // "Continue" and any key
        stand::set_thread_count(threads);
        try {
            shell::rcsv(entry, 3);
        } catch (const rcs::ProgramStop&) {
            // a data set it cannot use: the files up to the stop are compared
        } catch (const hl::NoMoreInput&) {
        }
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_regular_file()) files[e.path().lexically_relative(".").string()] = figtest::read_whole(e.path());
        return files;
    }

    // Every figure entry run with one thread and with many on the data sets in the
    // data folder: the same files, byte for byte.
    void expect_same_files() {
        shell::clear_figures();
        figures::install_figures();
        for (int entry = 2; entry <= 90; ++entry) {
            if (!shell::is_figure_entry(entry)) continue;
            const auto one = run_entry(entry, 1);
            const auto many = run_entry(entry, many_threads);
            // Every figure entry writes its column file.
            EXPECT_FALSE(one.empty()) << "entry " << entry;
            ASSERT_EQ(one.size(), many.size()) << "entry " << entry;
            for (const auto& [file, bytes] : one) {
                const auto it = many.find(file);
                ASSERT_NE(it, many.end()) << "entry " << entry << ": " << file;
                EXPECT_TRUE(it->second == bytes) << "entry " << entry << ": " << file << " differs";
            }
        }
    }
};

// Generated sets of 80 series each under every name the entries read.
TEST_F(ThreadsEntriesTest, EveryEntryWritesTheSameFilesOnGeneratedSets) {
    std::uint32_t seed = 11;
    for (const char* name : data_sets) {
        figtest::TreeSet t;
        t.series = 80;
        t.min_rings = 30;
        t.max_rings = 140;
        t.seed = seed++;
        write_data_set(name, t);
    }
    expect_same_files();
}

// The stand-ins of the study data sets, each shaped to its figures.
TEST_F(ThreadsEntriesTest, EveryEntryWritesTheSameFilesOnTheStandIns) {
    ASSERT_EQ(standins::write_all(folders_->data), "");
    expect_same_files();
}

}  // namespace
