/*
 * Repairs the option codes in the shared store `dd` in place: a code outside its range gets a
 * default, in most cases with a message that begins with the caller's text. Order matters, since
 * later ranges depend on codes repaired earlier.
 */
#include "library/settings_check.h"

#include <string>

#include "engine/detdata.h"
#include "engine/messages.h"
#include "support/fixed_text.h"

namespace library {

namespace {

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

void par_valid(std::string_view text) {
    auto& dd = detdata::dd;
    const std::string source(rcs::trim(text));
    // Replaces an invalid code; a message when the step has one.
    auto fix = [&](int& code, bool valid, int substitute, const char* message) {
        if (valid) return;
        code = substitute;
        if (message != nullptr) stand::out_err(source + message);
    };
    // Accepts -999 to -10, -2, 0 to 7 and 10 to 9999.
    const bool idt_ok = in(dd.idt, -999, 9999) && !in(dd.idt, -9, -3) && dd.idt != -1 && dd.idt != 8 && dd.idt != 9;
    fix(dd.idt, idt_ok, 2, " Invalid IDT, NEXP used");
    // Taken after the repair: an invalid `idt` has become 2, so the checks for -2 are skipped.
    const bool rcs = dd.idt == -2;
    fix(dd.itn, in(dd.itn, 1, 3), 1, " Invalid ITN, No transform used");
    if (rcs) fix(dd.rdt, in(dd.rdt, 1, 7), 1, " Invalid RDT, Age Dependant used");
    fix(dd.ind, in(dd.ind, 1, 2), 1, " Invalid IND, Ratio used");
    fix(dd.krb, in(dd.krb, 1, 2), 1, " Invalid KRB, Arith mean used");
    fix(dd.isb, in(dd.isb, 1, 3), 2, " Invalid ISB, Variance stabilised");
    fix(dd.sfo, in(dd.sfo, 1, 2), 2, " Invalid SFO, Sig Free used");
    fix(dd.poo, in(dd.poo, 1, 2), 1, " Invalid POO, Pith offset used");
    if (rcs) fix(dd.src, in(dd.src, 1, 3), 1, " Invalid SRC, Single RCS used");
    // Without `idt` -2 there is no lower bound, so zero and negative codes stay.
    fix(dd.trc, rcs ? in(dd.trc, 1, 3) : dd.trc <= 3, 1, " Invalid TRC");
    // Group adjustment only for multi-curve RCS of power-transformed residuals.
    const bool gtr_two = rcs && dd.src != 1 && dd.itn == 2 && dd.ind != 1;
    // Needs `src`, `itn` and `ind` already repaired: an `src` of 5 has become 1 by now, so a `gtr`
    // of 2 falls back to 1.
    fix(dd.gtr, dd.gtr == 1 || (dd.gtr == 2 && gtr_two), 1, " Invalid GTR, No transform");
    if (rcs && dd.src != 1)
        fix(dd.bfc, in(dd.bfc, 1, 3), 1, " Invalid BFC, Mean of trees used");
    else
        dd.bfc = 1;
    fix(dd.idb, in(dd.idb, 1, 3), 1, " Invalid IDB, Distribution unchanged");
    fix(dd.jrb, in(dd.jrb, 1, 3), 1, " Invalid JRB, Use STD chronology");
    fix(dd.srcno, in(dd.srcno, 1, 11), 1, nullptr);
    fix(dd.sfono, in(dd.sfono, 2, 100), 10, nullptr);
    // The sign of `rdtno` follows `rdt`: 6 takes 5 to 999, 7 takes -999 to -5.
    if (dd.rdt == 6) fix(dd.rdtno, in(dd.rdtno, 5, 999), 60, nullptr);
    if (dd.rdt == 7) fix(dd.rdtno, in(dd.rdtno, -999, -5), -10, nullptr);
}

}  // namespace library
