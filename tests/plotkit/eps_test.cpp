// The EPS device: files that Ghostscript renders, at the right page size and
// positions, written identically twice, and a failure that does not stop the program.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plotkit/headless.h"
#include "plotkit/plotkit.h"

namespace fs = std::filesystem;
namespace hl = plotkit::headless;

namespace {

// Draws one fixed figure through the EPS device and examines the file left on disk. The fixture
// moves into a fresh temporary folder, so the relative name rcs/test.eps stays inside it. One test
// has Ghostscript turn the file into a PNG and reads single pixels through cairo; the others
// compare the file's bytes, size or error output. The headless records of pages and files are
// checked along with them. Ghostscript has to be on the path as gs.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Owns the cairo surface and destroys it once, which is why copying is deleted. Cairo returns an
// error surface rather than null when loading fails, so ok() must hold before pixels are read.
struct Png {
    cairo_surface_t* s = nullptr;
    explicit Png(const fs::path& p) { s = cairo_image_surface_create_from_png(p.c_str()); }
    ~Png() { cairo_surface_destroy(s); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    hl::Rgb at(int x, int y) const {
        // Rows are found by the stride because cairo may pad them. Each pixel takes four bytes,
        // blue first on a little-endian machine, so red ends up in bits 16 to 23. The coordinates
        // are not checked.
        const unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
        unsigned int w = static_cast<unsigned int>(d[0]) | (static_cast<unsigned int>(d[1]) << 8) |
                         (static_cast<unsigned int>(d[2]) << 16);
        return {static_cast<int>((w >> 16) & 0xff), static_cast<int>((w >> 8) & 0xff), static_cast<int>(w & 0xff)};
    }
};

class EpsTest : public ::testing::Test {
protected:
    fs::path dir, old;
    void SetUp() override {
        hl::reset();
        hl::use(1280, 905);
        old = fs::current_path();
        // A writable array, because mkdtemp puts the folder's final name in place of the X
        // characters.
        char tmpl[] = "/tmp/plotkit_eps_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        fs::current_path(dir);
    }
    void TearDown() override {
        // Leaves the folder before deleting it, so the process does not stay in a removed working
        // folder.
        fs::current_path(old);
        fs::remove_all(dir);
        hl::reset();
    }

    // A figure: a frame, a red box at page 1000..1500 x 500..800, a curve and text.
    static void draw_figure(const char* page) {
        // Page format, device and file name are set before disini, which opens the page with them.
        // The file can be read after disfin.
        plotkit::setpag(page);
        plotkit::metafl("EPS");
        plotkit::setfil("rcs/test.eps");
        plotkit::disini();
        plotkit::setvlt("VGA");
        plotkit::psfont("Courier");
        plotkit::simplx();
        plotkit::height(22);
        plotkit::setclr(4);
        const int xs[4] = {1000, 1500, 1500, 1000};
        const int ys[4] = {500, 500, 800, 800};
        plotkit::areaf(xs, ys, 4);
        plotkit::setclr(15);
        plotkit::axspos(300, 1900);
        plotkit::axslen(2000, 800);
        plotkit::name("Year", "X");
        plotkit::graf(0, 10, 0, 2, 0, 1, 0, 0.5);
        const double x[3] = {1, 5, 9};
        const double y[3] = {0.2, 0.9, 0.4};
        plotkit::curve(x, y, 3);
        plotkit::endgrf();
        plotkit::messag("Figure 2RC3", 300, 100);
        plotkit::disfin();
    }

    static fs::path render(const fs::path& eps) {
        fs::path png = eps;
        png.replace_extension(".png");
        // At 72 dots per inch one pixel is one point, and EPSCrop sizes the image by the file's
        // bounding box, so page positions convert directly into pixels.
        std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile=" +
                          png.string() + " " + eps.string() + " 2>gs.err";
        // EXPECT is used because ASSERT cannot return from a function with a result. Any message
        // from Ghostscript counts as a failure, even if it exits with 0.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << slurp("gs.err");
        EXPECT_EQ(slurp("gs.err"), "");
        return png;
    }
};

TEST_F(EpsTest, PagesRenderWithTheBoxWhereItWasDrawn) {
    struct Case {
        const char* page;
        int w_pt, h_pt;
    };
    // Page units are a tenth of a millimetre: 2970 * 72 / 254 = 841.9 gives 842 points, 2100 gives
    // 595 and 4200 gives 1191.
    for (const Case& c : {Case{"DA4L", 842, 595}, Case{"DA3P", 842, 1191}}) {
        SCOPED_TRACE(c.page);
        // Removing the folder makes each pass create it anew and rules out reading the file of the
        // pass before.
        fs::remove_all("rcs");
        draw_figure(c.page);
        ASSERT_TRUE(fs::exists("rcs/test.eps"));  // the folder was created
        std::string text = slurp("rcs/test.eps");
        EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
        std::string bbox = "%%BoundingBox: 0 0 " + std::to_string(c.w_pt) + " " + std::to_string(c.h_pt) + "\n";
        EXPECT_NE(text.find(bbox), std::string::npos);
        Png png(render("rcs/test.eps"));
        ASSERT_TRUE(png.ok());
        EXPECT_EQ(png.width(), c.w_pt);
        EXPECT_EQ(png.height(), c.h_pt);
        // 72 / 254 points per page unit: the box spans 283..425 x 142..227 pt.
        EXPECT_EQ(png.at(354, 184), (hl::Rgb{170, 0, 0}));
        EXPECT_EQ(png.at(275, 184), (hl::Rgb{255, 255, 255}));  // left of the box
        EXPECT_EQ(png.at(354, 235), (hl::Rgb{255, 255, 255}));  // below it
        // The frame's left side at x = 300 units = 85 pt, from y 1100 to 1900 units.
        hl::Rgb frame = png.at(85, static_cast<int>(1500 * 72.0 / 254));
        EXPECT_LT(frame.r, 200);  // colour 15 is black on paper
        EXPECT_EQ(png.at(20, 20), (hl::Rgb{255, 255, 255}));  // white paper
    }
    // Two entries although both passes wrote the same name: files are recorded per page, not per
    // distinct path.
    ASSERT_EQ(hl::eps_files().size(), 2u);
    EXPECT_EQ(hl::eps_files()[0], "rcs/test.eps");
    ASSERT_EQ(hl::pages().size(), 2u);
    EXPECT_EQ(hl::pages()[1].device, "eps");
    EXPECT_TRUE(hl::pages()[1].written);
}

TEST_F(EpsTest, TheSameFigureTwiceGivesIdenticalFiles) {
    draw_figure("DA4L");
    std::string first = slurp("rcs/test.eps");
    // Deleted so that the second read cannot return the first file's bytes.
    fs::remove("rcs/test.eps");
    draw_figure("DA4L");
    std::string second = slurp("rcs/test.eps");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // A creation date would make the files differ whenever the clock had moved on between runs.
    EXPECT_EQ(first.find("CreationDate"), std::string::npos);
}

TEST_F(EpsTest, AnExistingFileIsReplaced) {
    fs::create_directory("rcs");
    { std::ofstream("rcs/test.eps") << std::string(1000000, 'x'); }
    draw_figure("DA4L");
    EXPECT_EQ(slurp("rcs/test.eps").rfind("%!PS", 0), 0u);
    // The old file is far longer than the figure, so writing over its start without truncating
    // would leave the size at 1000000.
    EXPECT_LT(fs::file_size("rcs/test.eps"), 1000000u);
}

TEST_F(EpsTest, AnUnwritableFileGivesOneLineAndTheProgramContinues) {
    fs::create_directories("rcs/test.eps");  // a folder where the file should go
    ::testing::internal::CaptureStderr();
    draw_figure("DA4L");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("rcs/test.eps"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(hl::eps_files().empty());
    // The page is recorded even though its file failed, with written left false, while eps_files
    // lists successes alone.
    ASSERT_EQ(hl::pages().size(), 1u);
    EXPECT_FALSE(hl::pages()[0].written);
    // Back on the screen, drawing goes on.
    plotkit::metafl("CONS");
    plotkit::disini();
    plotkit::messag("still here", 10, 10);
    EXPECT_EQ(hl::display_list().size(), 1u);
}

}  // namespace
