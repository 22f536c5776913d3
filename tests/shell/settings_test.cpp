// The settings file reader, the data-file list and the figure defaults.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell_fixture.h"
#include "support/program_stop.h"

namespace shell_test {
namespace {

using detdata::dd;

// Right-aligns the code in four columns, the width the reader takes: -2 becomes two blanks and -2.
std::string i4(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d", v);
    return buf;
}

// Records 4 to 26 in file order: their operation words and their codes.
const std::vector<std::string> code_words = {
    "Read idt", "Read itn",   "Read rdt",   "Read ind",   "Read krb",  "Read isb", "Read sfo", "Read poo",
    "Read src", "Read trc",   "Read gtr",   "Read tst",   "Read bfc",  "Read idb", "Read jrb", "Read srcno",
    "Read sfono", "Read rdtsl", "Read ignor", "Read rft", "Read cft", "Read CDsp", "Read RBsp"};
// The order must match code_words: entry k belongs to record k + 4, so entry 21, cdsp, is record
// 25. The pointers lead into the store, so they show the values held at the time they are read.
std::vector<int*> code_targets() {
    return {&dd.idt, &dd.itn,   &dd.rdt,   &dd.ind,   &dd.krb, &dd.isb, &dd.sfo,  &dd.poo,
            &dd.src, &dd.trc,   &dd.gtr,   &dd.tst,   &dd.bfc, &dd.idb, &dd.jrb,  &dd.srcno,
            &dd.sfono, &dd.rdtno, &dd.ignor, &dd.rft, &dd.cft, &dd.cdsp, &dd.rbsp};
}

// Derives the fields from k so that a shifted record shows up. For k = 5 the flag is F, the width
// 1, the type 5 and the colour 5, with the label Label 5. The fields take 2 + 9 + 2 + 30 = 43
// columns.
std::string plot_line(int k) {
    char buf[80];
    // (L2,3I3,2X,A30): flag, width, type, colour, two blanks, label
    std::snprintf(buf, sizeof buf, "%2s%3d%3d%3d  %-30s", k % 2 == 0 ? "T" : "F", k % 4, k % 8, k % 16,
                  ("Label " + std::to_string(k)).c_str());
    return buf;
}

// A complete settings file: record k of `codes` goes to record 4 + k.
std::vector<std::string> settings_file(const std::vector<int>& codes) {
    // Three heading records, 23 codes and the options heading come first, so plot line k has the
    // index 26 + k and the whole file has 129 records. Tests that replace or cut off a line count
    // on these positions.
    std::vector<std::string> l{"Settings of the test", "1280", " 905"};
    // The words after the code stand in for the texts of a real file; the reader must take the
    // number and pass over them.
    for (int c : codes) l.push_back(i4(c) + "  comment");
    l.push_back("PLOTTING OPTIONS");
    for (int k = 1; k <= 102; ++k) l.push_back(plot_line(k));
    return l;
}

// The list name as the messages show it: the store's 100-character text.
const std::string list100 = "list.txt" + std::string(92, ' ');

// With no value repeated, two codes stored in each other's place would be noticed.
std::vector<int> sample_codes() {
    std::vector<int> c;
    for (int k = 0; k < 23; ++k) c.push_back(k + 1);  // distinct values 1..23
    return c;
}

class SettingsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        open_screen();
    }
    // Runs the reader, expecting it to stop the program after one message.
    static void expect_stop(const std::string& message) {
        click(10, 10);  // ends the message's wait
        EXPECT_THROW(shell::read_default(), rcs::ProgramStop);
        EXPECT_TRUE(drawn(message)) << message;
        EXPECT_EQ(plotkit::headless::pending_events(), 0u);
    }
};

TEST_F(SettingsTest, ReadsEveryRecord) {
    write_file("RCSdefault.fil", settings_file(sample_codes()));
    shell::read_default();
    const auto targets = code_targets();
    // Record k + 4 was written with k + 1, so src, at index 8, must hold 9.
    for (std::size_t k = 0; k < targets.size(); ++k) EXPECT_EQ(*targets[k], static_cast<int>(k) + 1) << code_words[k];
    for (int k = 1; k <= 102; ++k) {
        const auto& pl = dd.lins(k);
        EXPECT_EQ(pl.on, k % 2 == 0 ? 1 : 0) << k;
        EXPECT_EQ(pl.width, k % 4);
        EXPECT_EQ(pl.type, k % 8);
        EXPECT_EQ(pl.colour, k % 16);
        EXPECT_EQ(pl.label.trim(), "Label " + std::to_string(k));
    }
    EXPECT_EQ(dd.journal, 0);  // record 1's flag is "F"
    EXPECT_EQ(dd.sccc, 1);
    // The file does give a width of 1280 in record 2, but the reader must leave this field alone.
    EXPECT_EQ(dd.screenw, 0);  // the window size is start-up's
    // The file has no records for the values from here on; they must hold after the read all the
    // same.
    EXPECT_EQ(dd.dirc.trim(), "work");
    EXPECT_EQ(dd.dirr.trim(), "work");
    EXPECT_EQ(dd.namc.trim(), "crns");
    EXPECT_EQ(dd.namr.trim(), "rawdata");
    EXPECT_EQ(dd.idtsl, 100);
    EXPECT_EQ(dd.idtsn, -66);
    EXPECT_EQ(dd.append, 1);
    EXPECT_EQ(dd.lth, 1);
    EXPECT_TRUE(plotkit::headless::display_list().empty());
}

TEST_F(SettingsTest, JournalFromPlotLineOneAndCdspFromRecord25) {
    auto codes = sample_codes();
    // Index 21 is the code of record 25, since the codes start at record 4.
    codes[21] = 50;  // record 25
    auto lines = settings_file(codes);
    lines[27] = " T  1  0 15  Journal";
    write_file("RCSdefault.fil", lines);
    shell::read_default();
    EXPECT_EQ(dd.cdsp, 50);
    EXPECT_EQ(dd.journal, 1);
    // The button shows the code right-aligned in four columns, so 50 has two blanks before it.
    EXPECT_EQ(dd.b(85).text.view().substr(0, 4), "  50");
}

TEST_F(SettingsTest, Record130IsIgnored) {
    auto lines = settings_file(sample_codes());
    // Both lines follow record 129, the last one wanted. The second would give entry 103 a width
    // of 999 if it were taken as a plot line, so the 0 below shows that reading ended at 102.
    lines.push_back("this is no plot-line record");
    lines.push_back(" T999999999");
    write_file("RCSdefault.fil", lines);
    shell::read_default();
    EXPECT_EQ(dd.lins(102).label.trim(), "Label 102");
    EXPECT_EQ(dd.lins(103).label.trim(), "");
    EXPECT_EQ(dd.lins(103).width, 0);
}

TEST_F(SettingsTest, AnyLineStyleIsStored) {
    auto lines = settings_file(sample_codes());
    // The numbers fill their three columns with no blanks between them: 999, -99 and -99. They
    // must be split by column, not at separators.
    lines[27 + 1] = " T999-99-99  Odd style";
    // The record ends after the colour. The absent label counts as blanks and is not a read error.
    lines[27 + 2] = " T  0  8 16";
    write_file("RCSdefault.fil", lines);
    shell::read_default();
    EXPECT_EQ(dd.lins(2).width, 999);
    EXPECT_EQ(dd.lins(2).type, -99);
    EXPECT_EQ(dd.lins(2).colour, -99);
    EXPECT_EQ(dd.lins(3).type, 8);
    EXPECT_EQ(dd.lins(3).colour, 16);
    EXPECT_TRUE(dd.lins(3).label.blank());
}

TEST_F(SettingsTest, EachShortFileStopsWithItsOperationWord) {
    const auto full = settings_file(sample_codes());
    // The file holds missing - 1 records, so the read of record number missing meets the end. For
    // 5 that is the second code, and the message must say Read itn; records 1 to 3 and 27 share
    // the word for headings.
    for (int missing = 1; missing <= 27; ++missing) {
        SCOPED_TRACE(missing);
        // The messages of earlier passes would otherwise stay in the list and could satisfy the
        // check.
        plotkit::headless::clear_display_list();
        const std::vector<std::string> lines(full.begin(), full.begin() + (missing - 1));
        write_file("RCSdefault.fil", lines);
        const std::string word = missing <= 3 || missing == 27 ? "Read Head" : code_words[static_cast<std::size_t>(missing - 4)];
        expect_stop(word + "RCSdefault.fil fail err =    -1");
    }
}

TEST_F(SettingsTest, MalformedCodeRecordStops) {
    auto lines = settings_file(sample_codes());
    lines[4] = "ab";  // record 5, itn
    write_file("RCSdefault.fil", lines);
    expect_stop("Read itnRCSdefault.fil fail err =  5010");
    // Codes are stored as they are read, so a stop halfway leaves the earlier ones in place.
    EXPECT_EQ(dd.idt, 1);  // record 4 was read
}

TEST_F(SettingsTest, FailedPlotLineRecordWritesTheConsoleLine) {
    const auto full = settings_file(sample_codes());
    write_file("RCSdefault.fil", std::vector<std::string>(full.begin(), full.begin() + 27));
    testing::internal::CaptureStdout();
    expect_stop("Read LineRCSdefault.fil fail err =    -1");
    const std::string out = testing::internal::GetCapturedStdout();
    // The console line gives the record number and then the fields of the plot line: here a false
    // flag, three zeros and a blank label of 30 columns.
    EXPECT_EQ(out, "Error   1   F  0  0  0  " + std::string(30, ' ') + "\n");

    // A malformed record 5: the console line names record 5.
    plotkit::headless::clear_display_list();
    auto lines = full;
    lines[27 + 4] = " T  1 xx  3  Broken";
    write_file("RCSdefault.fil", lines);
    testing::internal::CaptureStdout();
    expect_stop("Read LineRCSdefault.fil fail err =  5010");
    const std::string out5 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out5.substr(0, 11), "Error   5  ") << out5;
    // The sum follows the layout: the word, the number in 4 columns, 2 blanks, the flag in 2,
    // three numbers in 9, 2 blanks, the label in 30 and the line end. Of the contents, only the
    // number is compared.
    EXPECT_EQ(out5.size(), 5u + 4 + 2 + 2 + 9 + 2 + 30 + 1) << out5;
    EXPECT_EQ(dd.lins(4).label.trim(), "Label 4");
}

TEST_F(SettingsTest, MissingFileIsReported) {
    // No file is written in this test. The reader reports that in a message of its own instead of
    // the form with an operation word and a status.
    expect_stop("'RCSdefault.fil' - Does not exist - hit key to continue");
}

TEST_F(SettingsTest, LabelsOfTheSettingsButtons) {
    // The codes are in record order, from idt = -2 to rbsp = 0, with src = 3, gtr = 2 and srcno =
    // 5. The labels and visible flags below follow from them, so moving one entry changes several
    // checks.
    std::vector<int> codes = {-2, 2, 3, 2, 2, 3, 2, 1, 3, 2, 2, 4, 3, 2, 3, 5, 10, 60, 0, 2, 2, 30, 0};
    write_file("RCSdefault.fil", settings_file(codes));
    shell::read_default();
    EXPECT_EQ(dd.b(1).text.trim(), "Adaptive Power");  // itn 2
    EXPECT_EQ(dd.b(9).text.trim(), "Neg Exp Smo");     // rdt 3
    EXPECT_EQ(dd.b(10).text.trim(), "Select RCS");     // src 3
    EXPECT_EQ(dd.b(19).text.trim(), "Growth Rate");
    EXPECT_EQ(dd.b(209).text.trim(), "Growth Rate");
    EXPECT_EQ(dd.b(205).text.trim(), "Heidelberg");
    EXPECT_EQ(dd.b(200).text.trim(), "Column Format");
    EXPECT_EQ(dd.b(16).text.view().substr(0, 4), "   5");
    EXPECT_EQ(dd.mtext(12).trim(), ".col");
    EXPECT_EQ(dd.b(88).text.trim(), "On");   // plot line 2 is flagged T
    EXPECT_EQ(dd.b(89).text.trim(), "Off");  // plot line 3
    EXPECT_EQ(dd.b(188).text.trim(), "On");  // plot line 102
    EXPECT_EQ(dd.b(68).text.trim(), "On");
    EXPECT_EQ(dd.b(80).text.trim(), "On");   // plot line 14
    EXPECT_EQ(dd.b(12).visible, 1);  // src 3
    EXPECT_EQ(dd.b(37).visible, 1);
    EXPECT_EQ(dd.b(16).visible, 1);
    EXPECT_EQ(dd.b(17).visible, 1);  // src not 1 and gtr 2
    EXPECT_EQ(dd.b(13).visible, 0);  // rdt 3
    EXPECT_EQ(dd.b(20).visible, 1);  // sfo 2
    EXPECT_EQ(dd.b(4).visible, 0);
}

TEST_F(SettingsTest, OutOfRangeCodesGiveBlankLabels) {
    // 99 is above the range of the labelled codes and -5 below it, so both ends are tried. The
    // label must come out blank while the code itself is kept in the store.
    std::vector<int> codes(23, 99);
    codes[11] = -5;  // tst
    write_file("RCSdefault.fil", settings_file(codes));
    shell::read_default();
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19, 200, 205, 209}) EXPECT_TRUE(dd.b(k).text.blank()) << k;
    EXPECT_TRUE(dd.mtext(12).blank());
    EXPECT_EQ(dd.itn, 99);  // stored without a range check
    EXPECT_EQ(dd.tst, -5);
}

TEST_F(SettingsTest, SharedSettingsFileHoldsTheFigureDefaults) {
    // The reader looks for the file in the working directory, so the shared one is copied there
    // under the same name.
    fs::copy_file(fs::path(RCS_SOURCE_DIR) / "share" / "RCSdefault.fil", "RCSdefault.fil");
    shell::read_default();
    EXPECT_EQ(dd.idt, -2);
    for (int* c : {&dd.itn, &dd.rdt, &dd.ind, &dd.krb, &dd.isb, &dd.poo, &dd.src, &dd.trc, &dd.gtr, &dd.bfc,
                   &dd.idb, &dd.jrb, &dd.srcno, &dd.cft, &dd.rft})
        EXPECT_EQ(*c, 1);
    EXPECT_EQ(dd.sfo, 2);
    EXPECT_EQ(dd.tst, 4);
    EXPECT_EQ(dd.sfono, 10);
    EXPECT_EQ(dd.rdtno, 60);
    EXPECT_EQ(dd.ignor, 0);
    EXPECT_EQ(dd.cdsp, 30);
    EXPECT_EQ(dd.journal, 0);
    for (int k = 1; k <= 102; ++k) EXPECT_FALSE(dd.lins(k).label.blank()) << k;
}

// The shipped file is laid out as the library's settings writer lays it out (records
// 1 to 27 with their labels and texts; trailing blanks aside), with the figure
// defaults as its codes.
TEST_F(SettingsTest, SharedSettingsFileIsInTheWritersLayout) {
    // Reads the file's own text and not the store, because the reader passes over the labels and
    // comments that are checked here.
    std::ifstream in(fs::path(RCS_SOURCE_DIR) / "share" / "RCSdefault.fil", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // 27 records and 102 plot lines make 129. The loops below index up to that count, so the test
    // must not go on with another one.
    ASSERT_EQ(lines.size(), 129u);
    // The label is padded to 14 columns so that the names in brackets line up.
    const auto coded = [](int v, const char* label, const char* name) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%3d  %-14s (%s)", v, label, name);
        return std::string(buf);
    };
    const auto number = [](int v, const char* text) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%3d%s", v, text);
        return std::string(buf);
    };
    const std::vector<std::string> expected = {
        "DEFAULT PARAMETER VALUES FOR RCS PROGRAM",
        "1280 = Screen width",
        " 905 = Screen height",
        coded(-2, "RCS method", "IDT"),
        coded(1, "No Transform", "ITN"),
        coded(1, "Age Dep Smo", "RDT"),
        coded(1, "Ratios", "IND"),
        coded(1, "Arith Mean", "KRB"),
        coded(1, "Var.Stab Off", "ISB"),
        coded(2, "Sig Free On", "SFO"),
        coded(1, "PO on", "POO"),
        coded(1, "Single RCS", "SRC"),
        coded(1, "Age RCS", "TRC"),
        coded(1, "No Adjust", "GTR"),
        coded(4, "Growth Rate", "TST"),
        coded(1, "Mean trees", "BFC"),
        coded(1, "Ratios CRN", "IDB"),
        coded(1, "STD Chron", "JRB"),
        number(1, "  Number of RCS curves (SRCNO)"),
        number(10, "  Max SF iterations    (SFONO)"),
        number(60, "  Spline Stiffness     (RDTNO)"),
        number(0, "  Ignore 1st n rings   (IGNOR)"),
        coded(1, "Tucson Data", "RFT"),
        coded(1, "Tucson CRN", "CFT"),
        number(30, "  Display Spline Length"),
        number(0, "  RBar for EPS segment length"),
        "PLOTTING OPTIONS",
    };
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(rcs::trim(lines[k]), expected[k]) << "record " << k + 1;
    // Plot-line records: (L2,3I3,2X,A30), flag letter in column 2, columns 12-13 blank.
    for (std::size_t k = 27; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        SCOPED_TRACE(k + 1);
        // Thirteen columns come before the label, so 14 means at least one character of it, and 43
        // is 13 plus the full 30. The lower limit also keeps the column accesses below inside the
        // string.
        ASSERT_GE(l.size(), 14u);
        EXPECT_LE(l.size(), 43u);
        EXPECT_EQ(l[0], ' ');
        EXPECT_TRUE(l[1] == 'T' || l[1] == 'F');
        EXPECT_EQ(l.substr(11, 2), "  ");
        for (std::size_t c = 2; c < 11; ++c) EXPECT_TRUE(l[c] == ' ' || l[c] == '-' || std::isdigit(static_cast<unsigned char>(l[c])));
    }
}

TEST_F(SettingsTest, DetDefaultOverIdt) {
    for (int idt = -10; idt <= 12; ++idt) {
        // Starting each pass from a fresh store keeps the results of one idt from reaching the
        // next.
        detdata::reset_store();
        dd.idt = idt;
        dd.cdsp = 77;
        dd.rbsp = 66;
        dd.journal = 1;
        dd.lins(3).width = 5;
        shell::det_default();
        // The codes -9 to -4, -1, 8 and 9 are replaced by -2, while others in the loop, such as
        // -10, -3, 0 and 12, are kept. The other values set above must survive in both cases.
        const bool reset = (idt >= -9 && idt <= -4) || idt == -1 || idt == 8 || idt == 9;
        EXPECT_EQ(dd.idt, reset ? -2 : idt) << idt;
        EXPECT_EQ(dd.cdsp, 77);
        EXPECT_EQ(dd.rbsp, 66);
        EXPECT_EQ(dd.journal, 1);
        EXPECT_EQ(dd.lins(3).width, 5);
    }
    // The store now holds the last pass, with idt 12, which was not replaced. The defaults below
    // therefore do not depend on idt being one of the replaced codes.
    EXPECT_EQ(dd.sfo, 2);
    EXPECT_EQ(dd.tst, 4);
    EXPECT_EQ(dd.sfono, 10);
    EXPECT_EQ(dd.rdtno, 60);
    EXPECT_EQ(dd.ignor, 0);
    EXPECT_EQ(dd.srcno, 1);
    EXPECT_EQ(dd.itn, 1);
    EXPECT_EQ(dd.jrb, 1);
}

TEST_F(SettingsTest, DataFileList) {
    dd.lnam = "list.txt";
    write_file("list.txt", {"../data/one.raw", "c:\\data\\two.rwl", "plainname", ""});
    testing::internal::CaptureStdout();
    click(10, 10);  // the blank fourth line is too short
    EXPECT_THROW(shell::read_list(), rcs::ProgramStop);
    testing::internal::GetCapturedStdout();
    // The message counts lines from 1, in four columns, so the blank fourth line is reported as 4.
    EXPECT_TRUE(drawn("No   4 filename too short " + list100 + " - hit key to continue"));

    plotkit::headless::clear_display_list();
    write_file("list.txt", {"../data/one.raw", "c:\\data\\two.rwl", "plainname"});
    // 3 is a valid position in a list of three, so it is kept, and button 24 shows the third name.
    dd.cf = 3;
    shell::read_list();
    EXPECT_EQ(dd.nfil, 3);
    EXPECT_EQ(dd.cf, 3);
    // The folder part is dropped for both kinds of separator, / and \, and a name without one is
    // taken whole.
    EXPECT_EQ(dd.wnam(1).trim(), "one.raw");
    EXPECT_EQ(dd.wnam(2).trim(), "two.rwl");
    EXPECT_EQ(dd.wnam(3).trim(), "plainname");
    EXPECT_EQ(dd.b(24).text.trim(), "plainname");

    // 0 is no position in the list, so the reader moves it to the first file.
    dd.cf = 0;
    shell::read_list();
    EXPECT_EQ(dd.cf, 1);

    write_file("list.txt", {});
    dd.nfil = 7;
    click(10, 10);
    // An empty list gives a message and waits for the click, but unlike a short name it does not
    // stop the program, and the old count of 7 stays.
    shell::read_list();
    EXPECT_EQ(dd.nfil, 7);
    EXPECT_TRUE(drawn("No data files in " + list100 + " - hit key to continue"));
}

TEST_F(SettingsTest, ThirdNameTooShort) {
    dd.lnam = "list.txt";
    // Two characters are too few for a name. The first two entries pass, so the number in the
    // message must be the position of the bad one, not a count of errors.
    write_file("list.txt", {"first.raw", "second.raw", "ab"});
    click(10, 10);
    EXPECT_THROW(shell::read_list(), rcs::ProgramStop);
    EXPECT_TRUE(drawn("No   3 filename too short " + list100 + " - hit key to continue"));
}

}  // namespace
}  // namespace shell_test
