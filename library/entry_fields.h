// Keyboard entry fields that turn a screen button into a typing field (a whole
// number, a real number, a name), and the painters of a line-style editor's
// buttons. Each typed key is echoed in the field at once; the status button 268
// shows what is asked for while the field waits, then "Running".
#pragma once

namespace library {

// Reads up to five digits, with an optional leading "-", into button k's text.
// `value` is set only when the entry ends with Enter.
void get_int(int k, int& value);

// Reads a number of at most eight characters ("-", digits, one ".") into button
// k's text; `value` is the number when the entry ends with Enter, else -999999.0.
void get_real(int k, double& value);

// Reads a name of up to 60 printable characters into button k's text, ended by
// Enter; Enter as the first or second key keeps the old name.
void get_str(int k);

// Toggle button k (87..188) of plot-line record k - 86: its colour, and for
// records 15 and up "On" or "Off". Other buttons draw nothing.
void but_draw3(int k);

// Preview of the new line style: the width (button 191), the type (192) or the
// colour (193) of `lth`, `lst`, `lco`; every button gets its outline.
void but_draw2(int k);

}  // namespace library
