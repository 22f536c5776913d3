// The EPS device: the page as an Encapsulated PostScript file on white paper.
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plotkit/devices.h"
#include "plotkit/render.h"

namespace plotkit::detail {

namespace {

// Removes the lines that would differ between two saves of the same figure.
std::string normalise(const std::string& ps) {
    std::istringstream in(ps);
    std::string out, line;
    out.reserve(ps.size());
    while (std::getline(in, line)) {
        // The match must sit at position 0, so only a line that begins with this keyword is
        // dropped; the same text further along a line stays.
        if (line.rfind("%%CreationDate", 0) == 0) continue;
        out += line;
        out += '\n';
    }
    return out;
}

// Cairo calls this repeatedly with pieces of the output, so it appends; closure is the string
// given at surface creation, which must live until the surface is finished.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Builds the whole page in memory and opens the file only once cairo reports success, so a
// rendering error leaves an existing file untouched.
bool eps_write(const KitState& k, const std::string& file, std::string& reason) {
    if (file.empty()) {
        reason = "no file name";
        return false;
    }
    std::filesystem::path path(file);
    std::error_code ec;
    // With ec these calls don't throw; a directory that can't be made shows up as a failed open
    // further down.
    if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec))
        std::filesystem::create_directories(path.parent_path(), ec);

    // Points per page unit (0.1 mm); pages round to whole points: A4 landscape
    // 842 x 595, A3 portrait 842 x 1191.
    const double pt = 72.0 / 254.0;
    const double w = std::round(k.page_w * pt), h = std::round(k.page_h * pt);
    std::string ps;
    cairo_surface_t* surface = cairo_ps_surface_create_for_stream(append, &ps, w, h);
    cairo_ps_surface_set_eps(surface, 1);
    cairo_ps_surface_restrict_to_level(surface, CAIRO_PS_LEVEL_2);
    cairo_t* cr = cairo_create(surface);
    paint_background(cr, w, h, true);
    View v;
    // Rounding makes the two ratios differ slightly: for A4 landscape 842/2970 is 0.28350 and
    // 595/2100 is 0.28333. The smaller one keeps the whole page on the paper.
    v.scale = std::min(w / k.page_w, h / k.page_h);
    v.min_line = 0.25;
    render(cr, k.list, 0, k.list.size(), v, true);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing pushes the rest of the document through append, so ps is complete and the status
    // final only after it; the status must be read before the surface is destroyed.
    cairo_surface_finish(surface);
    cairo_status_t st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) {
        reason = cairo_status_to_string(st);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        reason = std::strerror(errno);
        return false;
    }
    std::string text = normalise(ps);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a full disk may show only in the check after it.
    out.close();
    if (!out) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace plotkit::detail
