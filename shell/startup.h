// Program entry and start-up: the fixed screen layout, the start-up defaults, the
// window size from "RCSdefault.fil" and the plotting-kit set-up.
#pragma once

namespace shell {

// Writes the fixed screen items (the entry-grid button, "Continue", the menu title
// and the notice area) and the start-up defaults.
void korvel_setup();

// Fills the menu texts, reads the window size from records 2 and 3 of
// "RCSdefault.fil", opens the plotting window, sets up the kit and reads the rest of
// the settings file. A missing or unreadable settings header is reported on the
// console and ends the program before any window opens.
void start_initt();

// Whether start-up has opened the plotting kit (so an early stop need not close it).
bool kit_opened();

// The whole run: start-up, the menu loop, the kit closed at the end. Returns the exit
// status: 0 for a normal end (also when the window is closed), 1 when the program
// was stopped after a message or could not open its window.
int run_program();

}  // namespace shell
