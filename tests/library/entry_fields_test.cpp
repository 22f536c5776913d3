// Keyboard entry fields driven by scripted keys on the headless screen, and the
// line-style buttons, read back from the recorded drawing.
#include "library/entry_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/display_fixture.h"

namespace {

using namespace disptest;

constexpr int field = 300;
// Event codes as the entry functions receive them. A click ends the entry of a number, but is
// passed over in the entry of a name.
constexpr int click = 5;
constexpr int enter = 13;

// Places the field and the status button 268 far apart, so that their texts can be told apart by
// position alone: the field's start at x = 100 + 10, the status texts at x = 2000 + 10. Each test
// queues its keys first and then calls the entry function, which takes them from that queue.
class EntryFieldTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        auto& b = dd.b(field);
        b.x1 = 100;
        b.y1 = 200;
        b.x2 = 600;
        b.y2 = 260;
        b.visible = 1;
        b.text = "Old name";
        auto& s = dd.b(268);
        s.x1 = 2000;
        s.y1 = 50;
        s.x2 = 2400;
        s.y2 = 100;
        s.visible = 1;
        dd.bhigh = 14;
    }
    // Each code is queued at the same point (700, 800), outside the field's rectangle, so the
    // entries are tested without the pointer being over the field.
    static void keys(const std::vector<int>& codes) {
        for (int c : codes) hl::push_event(700, 800, c);
    }
    // A line feed becomes code 13, so a case can be written as a plain string that ends where
    // Enter is pressed.
    static std::vector<int> typed(const std::string& s) {
        std::vector<int> out;
        for (char c : s) out.push_back(c == '\n' ? enter : static_cast<int>(c));
        return out;
    }
    // Texts echoed in the field, in order.
    static std::vector<std::string> echoes() {
        // Empty strings are skipped, so an entry without characters gives an empty list whether or
        // not an empty text was drawn.
        std::vector<std::string> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.points[0].x == 110 && p.points[0].y == 212 && !p.text.empty())
                out.push_back(p.text);
        return out;
    }
    static std::vector<std::string> status_texts() {
        std::vector<std::string> out;
        for (const auto& p : hl::display_list())
            if (p.kind == Kind::Text && p.points[0].x == 2010 && !p.text.empty()) out.push_back(p.text);
        return out;
    }
};

TEST_F(EntryFieldTest, WholeNumbers) {
    struct Case {
        std::vector<int> keys;
        int value;  // the start value is 77
        std::size_t keys_read;
        std::vector<std::string> echoed;
    };
    // Five digits are taken, not counting a sign. Enter echoes the finished text once more, hence
    // the doubled last echo, and gives 0 when no digit was typed. A wrong key, a sixth digit or a
    // click ends the entry at once and leaves the variable at 77. Of 1234567 six keys are read, so
    // the 7 and the extra 9 stay queued: 7 + 1 - 6 = 2.
    const Case cases[] = {
        {typed("123\n"), 123, 4, {"1", "12", "123", "123"}},
        {typed("-42\n"), -42, 4, {"-", "-4", "-42", "-42"}},
        {typed("12345\n"), 12345, 6, {"1", "12", "123", "1234", "12345", "12345"}},
        {typed("-12345\n"), -12345, 7, {"-", "-1", "-12", "-123", "-1234", "-12345", "-12345"}},
        {typed("1234567"), 77, 6, {"1", "12", "123", "1234", "12345", "123456"}},  // a sixth digit: no value
        {{click, '1', enter}, 77, 1, {}},
        {typed("4x\n"), 77, 2, {"4", "4x"}},
        {typed("\n"), 0, 1, {}},
        {typed("-\n"), 0, 2, {"-", "-"}},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, so the loop repeats it: the key counts and echo
        // lists hold only if each case starts with an empty queue and an empty drawing.
        SetUp();
        keys(c.keys);
        keys({'9'});  // never read
        int value = 77;
        library::get_int(field, value);
        EXPECT_EQ(value, c.value) << c.echoed.size();
        EXPECT_EQ(hl::pending_events(), c.keys.size() + 1 - c.keys_read) << c.value;
        EXPECT_EQ(echoes(), c.echoed) << c.value;
        // A number entry leaves high at 1 even when no value was accepted; a name entry leaves it
        // at 0.
        EXPECT_EQ(dd.b(field).high, 1);
        EXPECT_EQ(status_texts(), (std::vector<std::string>{"Input Integer", "Running"}));
        EXPECT_EQ(hl::settings().height, 25);
    }
}

TEST_F(EntryFieldTest, RealNumbers) {
    struct Case {
        std::string keys;
        double value;
        std::size_t keys_read;
    };
    // Unlike the integer entry, a refused real does not keep the old value but gives -999999. A
    // second point, a second minus, a letter or a ninth digit refuses at once, without waiting for
    // Enter: of "--1\n" two keys are read and two stay queued. Enter alone gives 0.
    const Case cases[] = {
        {"3.25\n", 3.25, 5},          {"-.5\n", -0.5, 4},          {"1.2.", -999999.0, 4},
        {"\n", 0.0, 1},               {"12345678\n", 12345678.0, 9}, {"123456789", -999999.0, 9},
        {"-3\n", -3.0, 3},            {"0.125\n", 0.125, 6},        {"7a", -999999.0, 2},
        {"2.\n", 2.0, 3},             {"--1\n", -999999.0, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        keys(typed(c.keys));
        // No case expects 55, so a call that left the variable untouched would fail.
        double value = 55.0;
        library::get_real(field, value);
        EXPECT_NEAR(value, c.value, 1e-9) << c.keys;
        EXPECT_EQ(hl::pending_events(), c.keys.size() - c.keys_read) << c.keys;
        EXPECT_EQ(status_texts(), (std::vector<std::string>{"Input Real", "Running"}));
    }
    // A click as the first key counts as a refused entry here too.
    SetUp();
    keys({click});
    double value = 55.0;
    library::get_real(field, value);
    EXPECT_EQ(value, -999999.0);
}

TEST_F(EntryFieldTest, RealNumberKeysAreEchoed) {
    keys(typed("-1.5\n"));
    double value = 0.0;
    library::get_real(field, value);
    EXPECT_EQ(echoes(), (std::vector<std::string>{"-", "-1", "-1.", "-1.5", "-1.5"}));
    // The typed characters also stay in the button's own text, not just in the drawing.
    EXPECT_EQ(dd.b(field).text.trim(), "-1.5");
}

TEST_F(EntryFieldTest, Names) {
    struct Case {
        std::vector<int> keys;
        std::string name;
        std::vector<std::string> echoed;
    };
    // A name needs at least two characters: Enter alone or after a single one puts the old name
    // back, although the single character was echoed.
    const Case cases[] = {
        {typed("AB\n"), "AB", {"A", "AB", "AB"}},
        {typed("\n"), "Old name", {}},
        {typed("Q\n"), "Old name", {"Q", "Q"}},
        {typed("rcs/yml.raw\n"), "rcs/yml.raw", {}},
        // Mouse buttons and control keys are not stored in a name.
        {{'A', click, 'B', 27, 6, 1, enter}, "AB", {"A", "AB", "AB"}},
        {{click, 'C', enter}, "Old name", {"C", "C"}},
    };
    for (const Case& c : cases) {
        SetUp();
        keys(c.keys);
        library::get_str(field);
        // Compared untrimmed: the text is padded with blanks to 100 characters, so "AB" is
        // followed by 98 of them and nothing of "Old name" may remain behind it.
        EXPECT_EQ(dd.b(field).text.str(), c.name + std::string(100 - c.name.size(), ' '));
        // An empty list means that the echoes are not compared, not that none are expected.
        if (!c.echoed.empty()) {
            EXPECT_EQ(echoes(), c.echoed) << c.name;
        }
        // Everything up to Enter is consumed, including the click that would have ended a number.
        EXPECT_EQ(hl::pending_events(), 0u) << c.name;
        EXPECT_EQ(dd.b(field).high, 0);
        EXPECT_EQ(status_texts(), (std::vector<std::string>{"Input Name", "Running"}));
    }
}

TEST_F(EntryFieldTest, ANameStopsAfterSixtyCharacters) {
    std::string long_name;
    // The letters run through the alphabet repeatedly. The 60th ends the entry without Enter, so
    // the 61st is still queued afterwards.
    for (int i = 0; i < 61; ++i) long_name += static_cast<char>('a' + i % 26);
    keys(typed(long_name));
    library::get_str(field);
    EXPECT_EQ(dd.b(field).text.trim(), long_name.substr(0, 60));
    EXPECT_EQ(hl::pending_events(), 1u);
}

TEST_F(EntryFieldTest, FieldsOutsideTheButtonTableReadNothing) {
    keys(typed("12\n"));
    int v = 5;
    double r = 6.0;
    // The three keys stay queued through all nine calls, so a single read by any of them would
    // show in the final count.
    for (int k : {0, -1, detdata::max_buttons + 1}) {
        library::get_int(k, v);
        library::get_real(k, r);
        library::get_str(k);
    }
    EXPECT_EQ(v, 5);
    EXPECT_EQ(r, 6.0);
    EXPECT_EQ(hl::pending_events(), 3u);
    EXPECT_TRUE(hl::display_list().empty());
}

// All buttons share one rectangle, so the expected positions are the same whichever button a case
// draws.
class StyleButtonTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        for (int k = 1; k <= detdata::max_buttons; ++k) {
            auto& b = dd.b(k);
            b.x1 = 100;
            b.y1 = 200;
            b.x2 = 300;
            b.y2 = 250;
        }
    }
    // The pointers lead into the recorded drawing, so they are to be used before the next erase or
    // draw.
    static std::vector<const Primitive*> of_kind(Kind kind) {
        std::vector<const Primitive*> out;
        for (const auto& p : hl::display_list())
            if (p.kind == kind) out.push_back(&p);
        return out;
    }
};

TEST_F(StyleButtonTest, ToggleButtonsShowTheirRecordsColourAndState) {
    struct Case {
        int k, on;
        int colour;  // of record k - 86
        const char* text;
    };
    // Button k shows record k - 86: 101 shows record 15, 188 record 102. Buttons 87 and 90 draw
    // the colour without a word, in either state.
    const Case cases[] = {{101, 1, 6, "On"}, {101, 0, 6, "Off"}, {90, 1, 2, ""}, {87, 0, 5, ""}, {188, 0, 3, "Off"}};
    for (const Case& c : cases) {
        plotkit::erase();
        dd.lins(c.k - 86).on = c.on;
        dd.lins(c.k - 86).colour = c.colour;
        library::but_draw3(c.k);
        const auto filled = of_kind(Kind::Filled);
        ASSERT_EQ(filled.size(), 1u) << c.k;
        EXPECT_EQ(filled[0]->colour, c.colour);
        const auto outline = of_kind(Kind::Outline);
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_EQ(outline[0]->colour, 12);
        const auto t = texts();
        if (c.text[0] == '\0') {
            EXPECT_TRUE(t.empty()) << c.k;
        } else {
            ASSERT_EQ(t.size(), 1u) << c.k;
            EXPECT_EQ(t[0], c.text);
            EXPECT_DOUBLE_EQ(text(c.text)->points[0].x, 105);
            EXPECT_DOUBLE_EQ(text(c.text)->points[0].y, 212);
        }
        // Drawing must leave these settings at the same values each time, or the next item drawn
        // would inherit the button's fill or colour.
        EXPECT_EQ(hl::settings().pattern, 16);
        EXPECT_EQ(hl::settings().colour, 15);
    }
    // 86 and 189 lie just outside the range 87 to 188 that the cases above draw.
    for (int k : {0, 86, 189, 480, 481}) {
        plotkit::erase();
        library::but_draw3(k);
        EXPECT_TRUE(hl::display_list().empty()) << k;
    }
}

TEST_F(StyleButtonTest, PreviewsOfWidthTypeAndColour) {
    dd.lth = 3;
    dd.lst = 2;
    struct Case {
        int k, lco;
        int colour;
        int width, type;  // of the preview line; 0: no line
        bool filled;
    };
    // 191 previews the width lth with type 0, 192 the type lst with width 1, and 193 fills with
    // the colour. The colour is lco - 1, so 5 gives 4; 0 and 17 fall outside and give 0. Button
    // 150 gets its outline only, so its colour is not compared.
    const Case cases[] = {{191, 5, 4, 3, 0, false}, {192, 5, 4, 1, 2, false}, {193, 2, 1, 0, 0, true},
                          {193, 0, 0, 0, 0, true},  {193, 17, 0, 0, 0, true}, {150, 3, 2, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.k << " lco " << c.lco);
        plotkit::erase();
        dd.lco = c.lco;
        library::but_draw2(c.k);
        const auto lines = of_kind(Kind::Polyline);
        if (c.width > 0) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]->width, c.width);
            EXPECT_EQ(lines[0]->type, c.type);
            EXPECT_EQ(lines[0]->colour, c.colour);
            EXPECT_DOUBLE_EQ(lines[0]->points[0].y, 222);
            EXPECT_DOUBLE_EQ(lines[0]->points[0].x, 100);
            EXPECT_DOUBLE_EQ(lines[0]->points[1].x, 300);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        const auto filled = of_kind(Kind::Filled);
        EXPECT_EQ(filled.size(), c.filled ? 1u : 0u);
        if (c.filled) {
            EXPECT_EQ(filled[0]->colour, c.colour);
        }
        const auto outline = of_kind(Kind::Outline);
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_EQ(outline[0]->colour, 12);
        EXPECT_EQ(hl::settings().width, 1);
        EXPECT_EQ(hl::settings().type, 0);
        EXPECT_EQ(hl::settings().colour, 15);
    }
    // Numbers outside the table draw nothing at all, not even the outline that button 150 gets.
    // Since neither call draws, one erase serves both.
    plotkit::erase();
    library::but_draw2(0);
    library::but_draw2(481);
    EXPECT_TRUE(hl::display_list().empty());
}

}  // namespace
