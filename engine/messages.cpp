/*
 * Messages are counted, drawn at one fixed spot, kept up until wait_key returns and then painted
 * over. io_err acts on the shared status dd.ios and leaves it set, while out_err may have its text
 * held for later.
 */
#include "engine/messages.h"

#include <atomic>
#include <string>

#include "engine/detdata.h"
#include "engine/parallel.h"
#include "plotkit/plotkit.h"
#include "support/fixed_text.h"
#include "support/records.h"

namespace stand {

namespace {

// Atomic because out_err can be called from several worker threads at once.
std::atomic<long> raised{0};

constexpr int text_x = 310;
constexpr int text_y = 1560;

// The corner (300, 1550) lies 10 units before text_x and text_y, so the fill takes in the line's
// start.
void blank_area(int y2) {
    const int xs[4] = {300, 2100, 2100, 300};
    const int ys[4] = {1550, 1550, y2, y2};
    plotkit::setclr(0);
    plotkit::areaf(xs, ys, 4);
    plotkit::setclr(15);
}

void wait_key() { plotkit::csrpos(detdata::dd.msx, detdata::dd.msy); }

}  // namespace

bool io_err(std::string_view operation, std::string_view file) {
    auto& dd = detdata::dd;
    if (dd.ios == 0) return false;
    ++raised;
    plotkit::setclr(15);
    std::string text(operation);
    text += rcs::trim(file);
    text += " fail err =";
    text += rcs::format_record("(I6)", dd.ios);
    plotkit::messag(text, text_x, text_y);
    wait_key();
    blank_area(1760);
    return true;
}

void out_err(std::string_view text) {
    // Counted before the hold test, so held messages also raise the count.
    ++raised;
    // A fit on a worker thread: shown later, in the order one thread would show it.
    if (detail::message_held(text)) return;
    plotkit::setclr(15);
    std::string line(text);
    line += " - hit key to continue";
    plotkit::messag(line, text_x, text_y);
    wait_key();
    blank_area(1610);
}

long messages_raised() { return raised.load(); }

}  // namespace stand
