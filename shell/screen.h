// Screen primitives of the program's interaction: message items, buttons, the click
// wait with its hit test, and the help panel shown on a right click.
#pragma once

#include <span>
#include <string_view>

namespace shell {

// Fills the box in the colour, outlines it in 12, and leaves solid fill and colour 15.
void fill_box(int x1, int y1, int x2, int y2, int colour);

// Draws message item k: its text at (x, y + 15) of its box, colour 15.
void mwrite(int k);

// Draws button k when it is visible: the box filled (highlight colour `bhigh` or 7),
// outlined in 12, then the given text, or the button's own text when the given one
// is blank.
void but_draw(int k, std::string_view text = {});

// Waits for a left click (a right click shows the help of `context` and the wait
// goes on; keys are ignored), then sets `msx`, `msy` and `mous`: the lowest-numbered
// visible button among first..last whose box holds the click, 0 for none.
void mouse_click(int context, int first, int last);

// Shows the help panel of the help context for the click in `msx`, `msy`.
void pav_help(int context);

// Finds the help target under `msx`, `msy`: a visible button of first..last, else
// the first of the listed message items whose box holds the click; shows its block
// of "help.prn". No target: nothing is drawn and the file is not opened.
void prog_help(std::span<const int> list, int first, int last);

}  // namespace shell
