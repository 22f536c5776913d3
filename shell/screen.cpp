#include "shell/screen.h"

#include <fstream>
#include <string>
#include <vector>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "plotkit/plotkit.h"
#include "support/file_status.h"
#include "support/fixed_text.h"
#include "support/program_stop.h"
#include "support/records.h"

namespace shell {

namespace {

const char* const help_file = "help.prn";

bool button_exists(int k) { return k >= 1 && k <= detdata::max_buttons; }
bool message_exists(int k) { return k >= 1 && k <= detdata::max_messages; }

bool inside(int x, int y, int x1, int y1, int x2, int y2) {
    return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

// The lowest-numbered visible button of first..last whose box holds (x, y); 0 for none.
int button_at(int first, int last, int x, int y) {
    auto& dd = detdata::dd;
    if (first < 1) first = 1;
    if (last > detdata::max_buttons) last = detdata::max_buttons;
    for (int i = first; i <= last; ++i) {
        const auto& b = dd.b(i);
        if (b.visible != 0 && inside(x, y, b.x1, b.y1, b.x2, b.y2)) return i;
    }
    return 0;
}

// Tests the status of the last help-file operation; a failure has been shown and
// waited for, and ends the program.
void check(const char* operation) {
    if (stand::io_err(operation, help_file)) rcs::stop_program();
}

// Reads one line of the help file into `line`, setting `ios`.
void next_line(std::ifstream& in, std::string& line) { detdata::dd.ios = rcs::read_line(in, line); }

// Panel of a help block: the title, then its text lines. Lines are drawn only while
// they stay on the page (at most five), so a huge line count neither draws below the
// page nor reads on without end; reading stops at the end of the file, showing the
// lines read so far.
void show_block(std::ifstream& in, const rcs::Text<80>& title, int count) {
    constexpr int page_bottom = 2100;
    constexpr int line_height = 20;
    fill_box(80, 1800, 1250, 2080, 7);
    plotkit::messag(title.view(), 88, 1822);
    plotkit::height(line_height);
    std::string line;
    for (int j = 1; j <= count; ++j) {
        const int y = 1872 + 50 * (j - 1);
        if (y + line_height > page_bottom) break;
        if (rcs::read_line(in, line) != rcs::ios_ok) break;
        rcs::Text<80> text;
        rcs::read_record(line, "(A80)", text);
        plotkit::messag(text.view(), 88, y);
    }
    plotkit::height(25);
}

}  // namespace

void fill_box(int x1, int y1, int x2, int y2, int colour) {
    const int xs[4] = {x1, x2, x2, x1};
    const int ys[4] = {y1, y1, y2, y2};
    plotkit::setclr(colour);
    plotkit::areaf(xs, ys, 4);
    plotkit::setclr(12);
    plotkit::shdpat(0);
    plotkit::areaf(xs, ys, 4);
    plotkit::shdpat(16);
    plotkit::setclr(15);
}

void mwrite(int k) {
    if (!message_exists(k)) return;
    auto& dd = detdata::dd;
    plotkit::setclr(15);
    plotkit::messag(dd.mtext(k).view(), dd.madd(1, k), dd.madd(2, k) + 15);
}

void but_draw(int k, std::string_view text) {
    if (!button_exists(k)) return;
    auto& dd = detdata::dd;
    const auto& b = dd.b(k);
    if (b.visible == 0) return;
    fill_box(b.x1, b.y1, b.x2, b.y2, b.high != 0 ? dd.bhigh : 7);
    const std::string_view label = rcs::trim(text).empty() ? b.text.view() : text;
    plotkit::messag(label, b.x1 + 10, b.y1 + 12);
}

void mouse_click(int context, int first, int last) {
    auto& dd = detdata::dd;
    plotkit::sendbf();
    for (;;) {
        const int code = plotkit::csrpos(dd.msx, dd.msy);
        if (code == 5) break;
        if (code == 6) pav_help(context);
    }
    dd.mous = button_at(first, last, dd.msx, dd.msy);
    plotkit::sendbf();
}

void pav_help(int context) {
    static const std::vector<int> none;
    static const std::vector<int> c1{1, 2, 7, 20, 21, 22, 23, 24, 41};
    static const std::vector<int> c2{7, 8, 9, 55, 56};
    static const std::vector<int> c3 = [] {
        std::vector<int> v;
        for (int i = 26; i <= 30; ++i) v.push_back(i);
        for (int i = 67; i <= 87; ++i) v.push_back(i);
        for (int i : {101, 102, 103, 105, 106, 107, 109, 110, 111, 113, 117, 121, 125, 129, 133, 137, 141, 145})
            v.push_back(i);
        return v;
    }();
    static const std::vector<int> c4 = [] {
        std::vector<int> v;
        for (int i = 10; i <= 19; ++i) v.push_back(i);
        for (int i = 199; i <= 209; ++i) v.push_back(i);
        for (int i = 211; i <= 223; ++i) v.push_back(i);
        return v;
    }();
    static const std::vector<int> c6{4, 5, 268};
    static const std::vector<int> c7{271, 273};
    static const std::vector<int> c8{45, 46, 47, 48, 49, 50};
    static const std::vector<int> c13 = [] {
        std::vector<int> v;
        for (int i = 303; i <= 319; ++i) v.push_back(i);
        return v;
    }();
    switch (context) {
        case 1: prog_help(c1, 1, 58); break;
        case 2: prog_help(c2, 55, 61); break;
        case 3: prog_help(c3, 66, 193); break;
        case 4: prog_help(c4, 199, 224); break;
        case 6: prog_help(c6, 264, 268); break;
        case 7: prog_help(c7, 271, 273); break;
        case 8: prog_help(c8, 340, 359); break;
        case 9: prog_help(none, 365, 384); break;
        case 10: prog_help(none, 391, 406); break;
        case 13: prog_help(c13, 451, 465); break;
        default: break;  // contexts without help
    }
}

void prog_help(std::span<const int> list, int first, int last) {
    auto& dd = detdata::dd;
    dd.mous = 0;
    bool is_button = true;
    int target = button_at(first, last, dd.msx, dd.msy);
    if (target == 0) {
        is_button = false;
        for (int k : list) {
            if (message_exists(k) &&
                inside(dd.msx, dd.msy, dd.madd(1, k), dd.madd(2, k), dd.madd(3, k), dd.madd(4, k))) {
                target = k;
                break;
            }
        }
    }
    if (target == 0) return;
    dd.mous = target;

    std::ifstream in;
    dd.ios = rcs::open_read(in, help_file);
    check("Open");
    std::string line;
    for (int head = 1; head <= 2; ++head) {
        next_line(in, line);
        check("Read Head");
    }
    constexpr int max_headers = 500;
    for (int h = 1; h <= max_headers; ++h) {
        int more = 0, button = 0, message = 0, count = 0;
        rcs::Text<80> title;
        next_line(in, line);
        if (dd.ios == rcs::ios_ok) dd.ios = rcs::read_record(line, "(I2,3I4,A80)", more, button, message, count, title);
        check("Read");
        if ((is_button ? button : message) == target || more == 0) {
            show_block(in, title, count);
            return;
        }
        for (int j = 1; j <= count; ++j) {
            next_line(in, line);
            check("Read Lines");
        }
    }
    // 500 blocks without a match and without an end block: the search gives up and
    // shows nothing rather than text that belongs to no block.
}

}  // namespace shell
