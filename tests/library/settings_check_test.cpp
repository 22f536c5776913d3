// The range check of the settings codes: corrected codes and the messages in order.
#include "library/settings_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/reader_test_support.h"

namespace {

using readers_test::dd;

// The codes the check looks at, in its order.
struct Codes {
    // The defaults form a valid set that the check must leave alone, so a case need name only the
    // codes it changes. They are also the replacements for most invalid codes, which is why many
    // expected results are simply the defaults. An idt of -2 selects RCS, on which several other
    // checks depend.
    int idt = -2, itn = 1, rdt = 1, ind = 1, krb = 1, isb = 1, sfo = 2, poo = 1, src = 1, trc = 1, gtr = 1, bfc = 1,
        idb = 1, jrb = 1, srcno = 1, sfono = 10, rdtno = 60;
    // Compares member by member, so a code changed without being expected fails the case too.
    friend bool operator==(const Codes&, const Codes&) = default;
};

// Sets all seventeen codes each time, so corrections made in one case do not carry over to the
// next.
void put(const Codes& c) {
    dd.idt = c.idt, dd.itn = c.itn, dd.rdt = c.rdt, dd.ind = c.ind, dd.krb = c.krb, dd.isb = c.isb;
    dd.sfo = c.sfo, dd.poo = c.poo, dd.src = c.src, dd.trc = c.trc, dd.gtr = c.gtr, dd.bfc = c.bfc;
    dd.idb = c.idb, dd.jrb = c.jrb, dd.srcno = c.srcno, dd.sfono = c.sfono, dd.rdtno = c.rdtno;
}

// The values are matched to the members by position. All are int, so a changed order would still
// compile and put codes in the wrong members; keep it in step with the declaration.
Codes get() {
    return {dd.idt, dd.itn, dd.rdt, dd.ind, dd.krb, dd.isb, dd.sfo, dd.poo, dd.src,
            dd.trc, dd.gtr, dd.bfc, dd.idb, dd.jrb, dd.srcno, dd.sfono, dd.rdtno};
}

// Starts from the valid defaults and lets f change a few, so an f that does nothing yields the
// default set.
Codes make(const std::function<void(Codes&)>& f) {
    Codes c;
    f(c);
    return c;
}

struct Case {
    const char* what;
    Codes in;
    // The full set expected after the check, including codes that are corrected without a message.
    Codes out;
    // Only the text after the settings file name and before the shared ending; empty when nothing
    // is reported.
    std::vector<std::string> messages;
};

// Cases sit on both sides of a limit: idt 9999 and -999 stay, 10000 and -1000 become 2; srcno 11
// stays, 12 becomes 1. Others show that a correction decides later checks: gtr 2 is kept with src,
// itn and ind all 2, but lost once an invalid itn has become 1. Some corrections are silent: with
// rdt 7 an rdtno of 20 becomes -10, with rdt 6 an rdtno of 4 becomes 60, and bfc 5 becomes 1
// without a message under single RCS but with one under multi RCS.
std::vector<Case> cases() {
    // Serves as both input and expected result of the first case, so a check that alters valid
    // codes fails at once.
    const Codes ok;
    return {
        {"all valid", ok, ok, {}},
        {"idt 8", make([](Codes& c) { c.idt = 8; }), make([](Codes& c) { c.idt = 2; }), {" Invalid IDT, NEXP used"}},
        {"idt 10 is a spline", make([](Codes& c) { c.idt = 10; }), make([](Codes& c) { c.idt = 10; }), {}},
        {"idt -10", make([](Codes& c) { c.idt = -10; }), make([](Codes& c) { c.idt = -10; }), {}},
        {"idt 9999", make([](Codes& c) { c.idt = 9999; }), make([](Codes& c) { c.idt = 9999; }), {}},
        {"idt -999", make([](Codes& c) { c.idt = -999; }), make([](Codes& c) { c.idt = -999; }), {}},
        {"idt -3", make([](Codes& c) { c.idt = -3; }), make([](Codes& c) { c.idt = 2; }),
         {" Invalid IDT, NEXP used"}},
        {"idt -1", make([](Codes& c) { c.idt = -1; }), make([](Codes& c) { c.idt = 2; }), {" Invalid IDT, NEXP used"}},
        {"idt 10000", make([](Codes& c) { c.idt = 10000; }), make([](Codes& c) { c.idt = 2; }), {" Invalid IDT, NEXP used"}},
        {"idt -1000", make([](Codes& c) { c.idt = -1000; }), make([](Codes& c) { c.idt = 2; }), {" Invalid IDT, NEXP used"}},
        // Once idt is no longer RCS, rdt and src are not checked and bfc becomes 1 silently.
        {"invalid idt frees rdt and src", make([](Codes& c) { c.idt = -4, c.rdt = 9, c.src = 7, c.bfc = 3; }),
         make([](Codes& c) { c.idt = 2, c.rdt = 9, c.src = 7, c.bfc = 1; }), {" Invalid IDT, NEXP used"}},
        {"trc 0 without RCS passes", make([](Codes& c) { c.idt = 3, c.trc = 0; }),
         make([](Codes& c) { c.idt = 3, c.trc = 0; }), {}},
        {"trc 0 with RCS", make([](Codes& c) { c.trc = 0; }), make([](Codes& c) { c.trc = 1; }), {" Invalid TRC"}},
        {"trc 4 without RCS", make([](Codes& c) { c.idt = 3, c.trc = 4; }), make([](Codes& c) { c.idt = 3, c.trc = 1; }),
         {" Invalid TRC"}},
        {"gtr 2 with itn 1", make([](Codes& c) { c.gtr = 2; }), make([](Codes&) {}), {" Invalid GTR, No transform"}},
        {"gtr 2 kept: RCS, multi, power transform, residuals",
         make([](Codes& c) { c.gtr = 2, c.src = 2, c.itn = 2, c.ind = 2; }),
         make([](Codes& c) { c.gtr = 2, c.src = 2, c.itn = 2, c.ind = 2; }), {}},
        // itn is corrected before gtr is judged on it.
        {"gtr 2 lost with an invalid itn", make([](Codes& c) { c.gtr = 2, c.src = 2, c.itn = 0, c.ind = 2; }),
         make([](Codes& c) { c.gtr = 1, c.src = 2, c.itn = 1, c.ind = 2; }),
         {" Invalid ITN, No transform used", " Invalid GTR, No transform"}},
        // src is corrected to 1 before gtr and bfc are judged on it.
        {"invalid src, then gtr and bfc", make([](Codes& c) { c.src = 5, c.itn = 2, c.ind = 2, c.gtr = 2, c.bfc = 3; }),
         make([](Codes& c) { c.src = 1, c.itn = 2, c.ind = 2, c.gtr = 1, c.bfc = 1; }),
         {" Invalid SRC, Single RCS used", " Invalid GTR, No transform"}},
        {"gtr 3", make([](Codes& c) { c.gtr = 3, c.src = 2, c.itn = 2, c.ind = 2; }),
         make([](Codes& c) { c.gtr = 1, c.src = 2, c.itn = 2, c.ind = 2; }), {" Invalid GTR, No transform"}},
        {"bfc 5 with single RCS", make([](Codes& c) { c.bfc = 5; }), make([](Codes&) {}), {}},
        {"bfc 5 with multi RCS", make([](Codes& c) { c.bfc = 5, c.src = 2; }), make([](Codes& c) { c.src = 2; }),
         {" Invalid BFC, Mean of trees used"}},
        {"rdt 8 with RCS", make([](Codes& c) { c.rdt = 8; }), make([](Codes&) {}), {" Invalid RDT, Age Dependant used"}},
        {"rdt 7, rdtno 20", make([](Codes& c) { c.rdt = 7, c.rdtno = 20; }),
         make([](Codes& c) { c.rdt = 7, c.rdtno = -10; }), {}},
        {"rdt 7, rdtno -999", make([](Codes& c) { c.rdt = 7, c.rdtno = -999; }),
         make([](Codes& c) { c.rdt = 7, c.rdtno = -999; }), {}},
        {"rdt 6, rdtno 4", make([](Codes& c) { c.rdt = 6, c.rdtno = 4; }), make([](Codes& c) { c.rdt = 6; }), {}},
        {"rdt 6, rdtno 999", make([](Codes& c) { c.rdt = 6, c.rdtno = 999; }),
         make([](Codes& c) { c.rdt = 6, c.rdtno = 999; }), {}},
        // An invalid rdt becomes 1 first, so rdtno is no longer a spline length to check.
        {"rdt 9 before rdtno", make([](Codes& c) { c.rdt = 9, c.rdtno = 3; }), make([](Codes& c) { c.rdtno = 3; }),
         {" Invalid RDT, Age Dependant used"}},
        {"srcno and sfono silently", make([](Codes& c) { c.srcno = 12, c.sfono = 1; }), make([](Codes&) {}), {}},
        {"srcno 11, sfono 100", make([](Codes& c) { c.srcno = 11, c.sfono = 100; }),
         make([](Codes& c) { c.srcno = 11, c.sfono = 100; }), {}},
        {"several, in the order of the checks",
         make([](Codes& c) { c.jrb = 4, c.idb = 0, c.poo = 3, c.sfo = 0, c.isb = 4, c.krb = 0, c.ind = 3, c.itn = 0; }),
         make([](Codes& c) { c.sfo = 2, c.isb = 2; }),
         {" Invalid ITN, No transform used", " Invalid IND, Ratio used", " Invalid KRB, Arith mean used",
          " Invalid ISB, Variance stabilised", " Invalid SFO, Sig Free used", " Invalid POO, Pith offset used",
          " Invalid IDB, Distribution unchanged", " Invalid JRB, Use STD chronology"}},
    };
}

// Gives the suite its own name; run, which collects the messages, comes from the base fixture.
class SettingsCheckTest : public readers_test::ReaderTest {};

TEST_F(SettingsCheckTest, InvalidCodesAreReplacedWithOneMessageEach) {
    for (const Case& c : cases()) {
        // The comparison of the codes below reports only true or false, so this text is what
        // identifies the failing case.
        SCOPED_TRACE(c.what);
        put(c.in);
        // The name is passed with trailing blanks, while the messages are expected with the blanks
        // removed.
        readers_test::Outcome o = run([] { library::par_valid("RCSdefault.fil    "); });
        // An invalid code is corrected and the check returns; it must not end the run.
        EXPECT_FALSE(o.stopped);
        EXPECT_TRUE(get() == c.out);
        std::vector<std::string> want;
        // Builds the full messages in the order listed, which is the order in which the checks
        // must report.
        for (const std::string& m : c.messages) want.push_back("RCSdefault.fil" + m + readers_test::hit);
        // Compares the whole list, so an extra, lost or reordered message fails, and a silent
        // correction must leave it empty.
        EXPECT_EQ(o.messages, want);
    }
}

}  // namespace
