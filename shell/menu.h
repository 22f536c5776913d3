// The figure menu: the 90 entry texts, the name grid, and the menu loop.
#pragma once

#include <span>

#include "support/array.h"
#include "support/fixed_text.h"

namespace shell {

constexpr int menu_entries = 90;

// The 90 menu entry texts, 30 characters each.
extern rcs::Vec<rcs::Text<30>, menu_entries> rcnam;

// Fills `rcnam` with the entry texts.
void rcs_val();

// Draws a grid of ncol columns of at most 30 rows of 50 page units from (200, 200)
// to the right edge `gright`, holding labels(`sccc`) onwards up to item nitem, with
// the cells of the nsel items listed in sel filled in colour 14. labels[i - 1] is
// item i; sel[0] is the first selected item.
void ch_disp(int ncol, int nitem, std::span<const rcs::Text<30>> labels, int nsel, std::span<const int> sel);

// The menu entry under a click that hit the grid button 271 (any value; 2 to 90 are
// dispatched, 1 ends the menu).
int menu_entry_at(int msx, int msy);

// The menu loop: draws the menu, waits for clicks and dispatches the chosen entries
// until "Exit RCS menu" or 1000 left clicks in the menu.
void tfigs_menu();

}  // namespace shell
