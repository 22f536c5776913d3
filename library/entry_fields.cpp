#include "library/entry_fields.h"

#include <cctype>

#include "engine/detdata.h"
#include "plotkit/plotkit.h"
#include "shell/screen.h"
#include "support/fixed_text.h"

namespace library {

namespace {

using detdata::dd;

constexpr int status_button = 268;
constexpr int enter = 13;

bool button_exists(int k) { return k >= 1 && k <= detdata::max_buttons; }

// Shows on the status button what the program is doing.
void status(const char* text) {
    shell::mwrite(status_button);
    shell::but_draw(status_button, text);
    plotkit::sendbf();
}

bool printable(int code) { return code >= 32 && code < 127; }

bool digit(int code) { return code >= '0' && code <= '9'; }

// Reads one key, stores it at position p of button k's text and shows the text up
// to p. A key without a printing character (Enter, a mouse button, a control key)
// is stored as a blank, so the text holds no control codes.
int key_at(int k, std::size_t p) {
    auto& b = dd.b(k);
    const int code = plotkit::csrpos(dd.msx, dd.msy);
    b.text.set(p, printable(code) ? static_cast<char>(code) : ' ');
    plotkit::messag(b.text.sub(1, p), b.x1 + 10, b.y1 + 12);
    return code;
}

// Blanks button k's text and draws the empty field, highlighted when asked.
void open_field(int k, bool highlight) {
    auto& b = dd.b(k);
    b.text = "";
    if (highlight) b.high = 1;
    shell::but_draw(k);
}

void outline_box(int x1, int y1, int x2, int y2) {
    const int xs[4] = {x1, x2, x2, x1};
    const int ys[4] = {y1, y1, y2, y2};
    plotkit::setclr(12);
    plotkit::shdpat(0);
    plotkit::areaf(xs, ys, 4);
    plotkit::shdpat(16);
    plotkit::setclr(15);
}

}  // namespace

void get_int(int k, int& value) {
    if (!button_exists(k)) return;
    status("Input Integer");
    plotkit::height(30);
    open_field(k, true);
    int sign = 1, v = 0, code = 0;
    std::size_t shift = 0;
    for (std::size_t j = 1; j <= 6; ++j) {
        code = key_at(k, j + shift);
        if (j == 1 && code == '-') {
            code = key_at(k, 2);
            sign = -1;
            shift = 1;
        }
        if (!digit(code)) break;
        v = 10 * v + (code - '0');
    }
    plotkit::height(25);
    // A sixth digit leaves no room for Enter: the entry has no value.
    if (code == enter) value = sign * v;
    status("Running");
}

void get_real(int k, double& value) {
    if (!button_exists(k)) return;
    status("Input Real");
    plotkit::height(25);
    value = 0.0;
    open_field(k, true);
    double sign = 1.0, f = 0.1;
    bool integer_part = true;
    int code = 0;
    for (std::size_t j = 1; j <= 9; ++j) {
        code = key_at(k, j);
        if (j == 1 && code == '-') {
            sign = -1.0;
        } else if (code == '.' && integer_part) {
            integer_part = false;
        } else if (!digit(code)) {
            break;
        } else if (integer_part) {
            value = 10.0 * value + (code - '0');
        } else {
            value += f * (code - '0');
            f *= 0.1;
        }
    }
    value = code == enter ? sign * value : -999999.0;
    plotkit::height(25);
    status("Running");
}

void get_str(int k) {
    if (!button_exists(k)) return;
    status("Input Name");
    auto& b = dd.b(k);
    const rcs::Text<100> kept = b.text;
    open_field(k, false);
    // The name may become a file name: only printable characters are stored; other
    // keys and mouse buttons are passed over.
    std::size_t j = 1;
    while (j <= 60) {
        const int code = plotkit::csrpos(dd.msx, dd.msy);
        if (code != enter && !printable(code)) continue;
        b.text.set(j, code == enter ? ' ' : static_cast<char>(code));
        plotkit::messag(b.text.sub(1, j), b.x1 + 10, b.y1 + 12);
        if (code == enter) {
            if (j <= 2) b.text = kept;
            break;
        }
        ++j;
    }
    status("Running");
}

void but_draw3(int k) {
    if (k < 87 || k > 86 + detdata::read_plotlines) return;
    const auto& b = dd.b(k);
    const detdata::PlotLine& rec = dd.lins(k - 86);
    shell::fill_box(b.x1, b.y1, b.x2, b.y2, rec.colour);
    if (k > 100) plotkit::messag(rec.on != 0 ? "On" : "Off", b.x1 + 5, b.y1 + 12);
}

void but_draw2(int k) {
    if (!button_exists(k)) return;
    const auto& b = dd.b(k);
    const int colour = dd.lcol(dd.lco);
    plotkit::setclr(colour);
    if (k == 191) {
        plotkit::linwid(dd.lth);
        plotkit::line(b.x1, b.y1 + 22, b.x2, b.y1 + 22);
        plotkit::linwid(1);
    } else if (k == 192) {
        plotkit::lintyp(dd.lst);
        plotkit::line(b.x1, b.y1 + 22, b.x2, b.y1 + 22);
        plotkit::lintyp(0);
    } else if (k == 193) {
        shell::fill_box(b.x1, b.y1, b.x2, b.y2, colour);
        return;
    }
    outline_box(b.x1, b.y1, b.x2, b.y2);
}

}  // namespace library
