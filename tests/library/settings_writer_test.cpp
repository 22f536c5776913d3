// The settings writer and the list-driven start-up: the written settings file reads
// back through the settings reader, ring dropping near the pith, and new_chron.
#include "library/settings_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "library/working_folder.h"
#include "shell/settings.h"
#include "support/fixed_text.h"
#include "support/records.h"

namespace {

using readers_test::dd;
using readers_test::Outcome;
namespace fs = std::filesystem;

// Drives the settings writer, the ring dropping and the start-up routines through the global store
// dd and real files in the working folder of the base fixture. Tests fill dd by hand or with
// det_default, call a routine through run, then check the Outcome, the files on disk and dd
// itself. run hands back a stop and its messages as data, so fatal paths can be checked without
// ending the test program. dd keeps its values between calls, so the tests that loop over cases
// reset it at the top of each pass.
class SettingsWriterTest : public library_test::WorkingFolderTest {};

// A file that cannot be opened gives an empty vector, just as an empty file does, so callers must
// compare sizes or contents to notice a missing one.
std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Every store item of the settings file, as the reader fills it.
struct Settings {
    std::vector<int> codes;
    std::vector<std::string> lines;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Pointers let one list both set the codes and read them back. The order matters: entry k pairs
// with values[k] in the round-trip test and is expected at file[k + 3], so rdtno, at index 17, is
// looked for in file[20].
std::vector<int*> code_items() {
    return {&dd.idt,   &dd.itn,   &dd.rdt,   &dd.ind,   &dd.krb, &dd.isb, &dd.sfo,  &dd.poo,
            &dd.src,   &dd.trc,   &dd.gtr,   &dd.tst,   &dd.bfc, &dd.idb, &dd.jrb,  &dd.srcno,
            &dd.sfono, &dd.rdtno, &dd.ignor, &dd.rft,   &dd.cft, &dd.cdsp, &dd.rbsp};
}

// Takes a snapshot of dd that == can compare. Each plot line is joined into one string, so a
// difference in any of its five fields makes the snapshots unequal.
Settings settings() {
    Settings s;
    for (int* c : code_items()) s.codes.push_back(*c);
    for (int k = 1; k <= detdata::read_plotlines; ++k) {
        const auto& l = dd.lins(k);
        s.lines.push_back(std::to_string(l.on) + "/" + std::to_string(l.width) + "/" + std::to_string(l.type) + "/" +
                          std::to_string(l.colour) + "/" + l.label.str());
    }
    return s;
}

TEST_F(SettingsWriterTest, WrittenFileReadsBackEveryCodeAndPlotLine) {
    // Codes across the widths the file holds, -999 to 9999; plot-line fields -99 to 999.
    const std::vector<int> values = {67,  2, 7, 2,   2,    3, 1,   2,  3, 2,    2,   6,
                                     3,   2, 3, 11,  100, -100, 999, 3, 2, -999, 9999};
    // The screen size is not part of the Settings snapshot, so only the text checks on file[1] and
    // file[2] cover it.
    dd.screenw = 1280;
    dd.screenh = 905;
    auto items = code_items();
    // Both lists hold 23 entries. A code added to code_items needs a value as well, or values[k]
    // reads past the end.
    for (std::size_t k = 0; k < items.size(); ++k) *items[k] = values[k];
    for (int k = 1; k <= detdata::read_plotlines; ++k) {
        auto& l = dd.lins(k);
        l.on = k % 2;
        l.width = k % 7 - 3;
        l.type = (k * 97) % 1099 - 99;
        l.colour = k;
        l.label = "Line " + std::to_string(k) + " label";
    }
    const Settings want = settings();
    Outcome o = run([] { library::write_default(); });
    ASSERT_FALSE(o.stopped);
    ASSERT_TRUE(o.messages.empty());

    const std::vector<std::string> file = lines_of("RCSdefault.fil");
    // One title, two screen lines, 23 codes and the plotting heading make 27 lines, which leaves
    // 102 for the plot lines.
    ASSERT_EQ(file.size(), 129u);
    EXPECT_EQ(file[0], "DEFAULT PARAMETER VALUES FOR RCS PROGRAM");
    EXPECT_EQ(file[1], "1280 = Screen width");
    EXPECT_EQ(file[2], " 905 = Screen height");
    EXPECT_EQ(file[3], " 67                 (IDT)");  // no label for a spline length
    EXPECT_EQ(file[20], "-100 Spline Stiffness     (RDTNO)");
    EXPECT_EQ(file[24], "-999 Display Spline Length");
    EXPECT_EQ(file[25], "9999 RBar for EPS segment length");
    EXPECT_EQ(file[26], "PLOTTING OPTIONS");

    // Without this reset the comparison would pass even if the reader filled nothing, because dd
    // would still hold the values just written.
    detdata::reset_store();
    o = run([] { shell::read_default(); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(settings() == want);
}

TEST_F(SettingsWriterTest, ProgramsOwnSettingsFileIsWrittenAsItStands) {
    fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / "RCSdefault.fil", "RCSdefault.fil");
    const std::vector<std::string> shipped = lines_of("RCSdefault.fil");
    run([] { shell::read_default(); });
    dd.screenw = 1280;
    dd.screenh = 905;
    run([] { library::write_default(); });
    std::vector<std::string> written = lines_of("RCSdefault.fil");
    // Only the written side is trimmed, so padding added by the writer is forgiven while the
    // shipped lines must match as they stand.
    for (std::string& l : written) l = std::string(rcs::trim(l));
    EXPECT_EQ(written, shipped);
}

struct TooWide {
    const char* what;
    std::function<void()> set;
    const char* message;
};

// Each case puts one value just past what its field can show: 10000 and -1000 need five characters
// where four fit, and 1000 and -100 need four where three fit.
TEST_F(SettingsWriterTest, ValuesTheReaderCannotReadAreNotWritten) {
    const std::vector<TooWide> cases = {
        {"idt of five digits", [] { dd.idt = 10000; }, "value too wide idt       10000"},
        {"rdtno below -999", [] { dd.rdtno = -1000; }, "value too wide rdtno       -1000"},
        {"screen width", [] { dd.screenw = 12800; }, "value too wide screenw       12800"},
        {"plot-line colour", [] { dd.lins(5).colour = 1000; }, "value too wide line   5        1000"},
        {"plot-line width", [] { dd.lins(102).width = -100; }, "value too wide line 102        -100"},
    };
    for (const TooWide& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from defaults leaves the value set by the case as the only one out of range,
        // which is why exactly one message is expected.
        detdata::reset_store();
        shell::det_default();
        {
            // The inner block closes the stream, so the old text is on disk before the writer
            // runs.
            std::ofstream old("RCSdefault.fil");
            old << "old\n";
        }
        c.set();
        Outcome o = run([] { library::write_default(); });
        EXPECT_FALSE(o.stopped);
        ASSERT_EQ(o.messages.size(), 1u);
        EXPECT_EQ(o.messages[0], std::string("RCSdefault.fil not written, ") + c.message + readers_test::hit);
        // A refused write must leave the earlier settings file intact; a writer that emptied the
        // file before checking the values would fail here.
        EXPECT_EQ(lines_of("RCSdefault.fil"), std::vector<std::string>{"old"});
    }
}

TEST_F(SettingsWriterTest, OpenFailureEndsTheProgram) {
    // A directory of that name makes opening for output fail whatever the user's permissions are.
    fs::create_directory("RCSdefault.fil");
    Outcome o = run([] { library::write_default(); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    // Only the start of the message is compared, since the error number after it depends on the
    // system.
    EXPECT_EQ(o.messages[0].rfind("OpenRCSdefault.fil fail err =", 0), 0u);
}

TEST_F(SettingsWriterTest, WriteFailureEndsTheProgram) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens normally but fails each write with "no space left", error 28 on Linux. With
    // buffered output the failure may appear only on flush or close, so the writer has to check
    // the stream after that point too.
    fs::create_symlink("/dev/full", "RCSdefault.fil");
    shell::det_default();
    Outcome o = run([] { library::write_default(); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], "Write  linesRCSdefault.fil fail err =    28");
}

// ---- Ring dropping and the list-driven start-up ---------------------------------------

struct Tree {
    std::string name;
    int fy;
    int rings;
    // Year from which age is counted, as year - pith + 1: with pith 1699 the ring of 1700 has age
    // 2.
    int pith;
    double dist;  // as the pith file gives it
};

// Ring j (1-based) of tree t is (100 t + j) thousandths of a millimetre.
void write_trees(const std::string& file, const std::vector<Tree>& trees) {
    std::string data, pith;
    for (std::size_t t = 0; t < trees.size(); ++t) {
        std::vector<int> v;
        // Values are distinct within a tree, so a width read back tells which ring it was: tree 1,
        // ring 9 is 109.
        for (int j = 1; j <= trees[t].rings; ++j) v.push_back(100 * static_cast<int>(t + 1) + j);
        data += readers_test::tseries(trees[t].name, trees[t].fy, v, -9999);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%-10s%6d%8.1f\n", trees[t].name.c_str(), trees[t].pith, trees[t].dist);
        pith += buf;
    }
    std::ofstream(file) << data;
    // Keeps the name up to and including the dot, so "set.raw" gives "set.pth". Both streams are
    // temporaries and close at the end of their statements, so the files are complete on return.
    std::ofstream(file.substr(0, file.rfind('.') + 1) + "pth") << pith;
}

struct Kept {
    int fy;
    int rings;
    int dropped;  // rings dropped from the start
};

TEST_F(SettingsWriterTest, IgnoreRingsDropsTheRingsNearestThePith) {
    const std::vector<Tree> trees = {
        {"LONG", 1700, 200, 1699, 2.5},   // ages 2..201: drops 8, starts at age 10
        {"SHORT", 1700, 10, 1699, 2.5},   // ages 2..11: half must stay, drops 4
        {"EMPTY", 1700, 0, 1699, 1.0},    // no rings: nothing to drop
        {"ATAGE", 1708, 30, 1699, 1.0},   // first ring of age 10: keeps all
        {"OLDER", 1720, 30, 1699, 1.0},   // first ring older: keeps all
    };
    // Dropping moves the first year and leaves the last: LONG loses ages 2 to 9, so 1700 + 8 =
    // 1708 with 192 rings left. For SHORT the age rule alone would take 8 of 10 rings.
    const std::vector<Kept> want = {{1708, 192, 8}, {1704, 6, 4}, {1700, 0, 0}, {1708, 30, 0}, {1720, 30, 0}};
    write_trees("set.raw", trees);
    dd.cf = 1;
    dd.cnam(1) = "set.raw";
    dd.ignor = 10;
    // Set to 1 so that the later check for 0 shows that the routine cleared it.
    dd.ignok = 1;
    Outcome o = run([] { library::ignore_rings(); });
    ASSERT_FALSE(o.stopped);
    ASSERT_EQ(dd.nc, 5);
    EXPECT_EQ(dd.ignok, 0);
    // Follows the packed layout of dd.x: each tree must begin right after the kept rings of the
    // one before, with no gap where rings were dropped. An empty tree shares its start with the
    // next.
    int start = 1;
    for (int i = 1; i <= 5; ++i) {
        const Tree& t = trees[static_cast<std::size_t>(i - 1)];
        const Kept& k = want[static_cast<std::size_t>(i - 1)];
        SCOPED_TRACE(t.name);
        EXPECT_EQ(dd.fy(i), k.fy);
        EXPECT_EQ(dd.yr(i), k.rings);
        EXPECT_EQ(dd.ly(i), t.fy + t.rings - 1);
        EXPECT_EQ(dd.ad(i), start);
        double dropped = 0.0;
        // Dropped widths are added to the pith distance, so the total from the pith stays right:
        // LONG loses 0.101 to 0.108, in all 0.836, and 25.0 becomes 25.836.
        for (int j = 1; j <= k.dropped; ++j) dropped += (100 * i + j) / 1000.0;
        EXPECT_NEAR(dd.pthr(i), 10.0 * t.dist + dropped, 1e-9);
        for (int j = 1; j <= k.rings; ++j) {
            EXPECT_NEAR(dd.x(start + j - 1), (100 * i + k.dropped + j) / 1000.0, 1e-12) << j;
            EXPECT_EQ(dd.xok(start + j - 1), 1);
        }
        start += k.rings;
    }
    EXPECT_EQ(dd.ad(6), start);

    // ignor 0: the data set is only read again.
    dd.ignor = 0;
    // The earlier drop has to be undone by reading set.raw again, so the first tree gets back its
    // 200 rings and a distance of 25.0.
    dd.ignok = 1;
    run([] { library::ignore_rings(); });
    EXPECT_EQ(dd.ignok, 0);
    EXPECT_EQ(dd.fy(1), 1700);
    EXPECT_EQ(dd.yr(1), 200);
    EXPECT_NEAR(dd.pthr(1), 25.0, 1e-9);
}

TEST_F(SettingsWriterTest, NewChronSetsTheCurveCountFromTheSeriesCount) {
    // The pairs sit on both sides of each change and fit series / 40 in whole numbers, held at 11:
    // 439 gives 10, 440 gives 11, and 500 would otherwise give 12.
    const std::pair<int, int> cases[] = {{79, 1}, {80, 2}, {439, 10}, {440, 11}, {500, 11}};
    for (auto [series, srcno] : cases) {
        SCOPED_TRACE(series);
        detdata::reset_store();
        shell::det_default();
        std::string data;
        for (int s = 1; s <= series; ++s) data += readers_test::tseries("T" + std::to_string(s), 1807, {120, 140, 90}, -9999);
        std::ofstream("many.raw") << data;
        dd.cf = 1;
        dd.cnam(1) = "many.raw";
        Outcome o = run([] { library::new_chron(1); });
        // back() on an empty vector is undefined, so the message is built only when there is one.
        ASSERT_FALSE(o.stopped) << (o.messages.empty() ? "" : o.messages.back());
        EXPECT_EQ(dd.nc, series);
        EXPECT_EQ(dd.srcno, srcno);
        EXPECT_EQ(dd.b(16).text.trim(), rcs::format_record("(I4)", srcno));
    }
}

TEST_F(SettingsWriterTest, StartInitWritesMissingSettingsAndLoadsTheFirstListedSet) {
    write_trees("a.raw", {{"A1", 1801, 40, 1795, 3.0}, {"A2", 1803, 30, 1790, 4.0}});
    std::ofstream("list.fil") << "a.raw\n";
    shell::det_default();
    dd.screenw = 1280;
    dd.screenh = 905;
    dd.cdsp = 30;
    dd.lnam = "list.fil";
    dd.cc = 1;
    // Taken before start_init, so the final comparison shows that writing the missing file and
    // starting up changed no setting except cdsp.
    const Settings before = settings();
    Outcome o = run([] { library::start_init(); });
    ASSERT_FALSE(o.stopped);
    EXPECT_TRUE(o.messages.empty());
    ASSERT_TRUE(fs::exists("RCSdefault.fil"));
    // new_chron sets the display smoothing length.
    EXPECT_EQ(dd.cdsp, 40);
    // Puts back the one value that start-up is expected to change, so that the rest can be
    // compared as a whole.
    dd.cdsp = 30;
    EXPECT_TRUE(settings() == before);
    EXPECT_EQ(dd.nc, 2);
    // A1 covers 1801 to 1840 and A2 1803 to 1832, so the common span is that of A1, 40 years.
    EXPECT_EQ(dd.cdfy, 1801);
    EXPECT_EQ(dd.cdly, 1840);
    EXPECT_EQ(dd.b(83).text.trim(), " 1801");
    EXPECT_EQ(dd.b(84).text.trim(), "1840");
    EXPECT_EQ(dd.b(85).text.trim(), "  40");
    EXPECT_EQ(dd.rdfy, dd.sfy(12));
    EXPECT_EQ(dd.rdly, dd.sly(12));
    const int t = dd.tre(1);
    EXPECT_EQ(dd.tdfy, dd.fy(t));
    EXPECT_EQ(dd.tdly, dd.ly(t));
    EXPECT_EQ(dd.portrait, 0);
}

TEST_F(SettingsWriterTest, MissingFilesEndTheRun) {
    shell::det_default();
    dd.lnam = "nolist.fil";
    Outcome o = run([] { library::start_init(); });
    EXPECT_TRUE(o.stopped);
    ASSERT_FALSE(o.messages.empty());
    // Only the last message is fixed here; others may come before it.
    EXPECT_EQ(o.messages.back(), "Does not exist " + dd.lnam.str() + readers_test::hit);

    dd.cf = 1;
    dd.cnam(1) = "gone.raw";
    o = run([] { library::new_chron(1); });
    EXPECT_TRUE(o.stopped);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0], std::string("gone.raw Raw data file does not exist") + readers_test::hit);
}

}  // namespace
