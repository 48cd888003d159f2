// The input line's editing, selection, scrolling, limit and data record, driven by keys.
#include "twin/input_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "twin/button.h"
#include "twin/dialog.h"
#include "twin/support/headless_app.h"

namespace {

using twin::Event;
using twin_test::Cp;

// A line of 10 columns (8 of text between the arrow marks) taking 20 characters, in a
// modeless dialog at the desktop's corner: the line's cells are screen (2..11, 3).
class InputLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = static_cast<twin::Dialog*>(
            ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 30, 8), "Line")));
        line = dialog->insert(std::make_unique<twin::InputLine>(twin::Rect(2, 2, 12, 3), 20));
        other = dialog->insert(std::make_unique<twin::Button>(twin::Rect(2, 4, 12, 6), "Other", 200, twin::bfNormal));
        ASSERT_TRUE(line->focus());
    }

    // Hands each key to the dialog as the loop would; returns the keys the line passed on.
    std::vector<std::uint16_t> keys(const std::vector<std::uint16_t>& codes) {
        std::vector<std::uint16_t> passed;
        for (std::uint16_t code : codes) {
            Event e = Event::Key(code);
            line->handleEvent(e);
            if (e.what == twin::evKeyDown) passed.push_back(code);
        }
        return passed;
    }
    void type(const std::string& cp866) {
        for (char ch : cp866) keys({static_cast<std::uint16_t>(static_cast<unsigned char>(ch))});
    }
    // The eight text columns as shown.
    std::string shown() { return ui.text(3, 3, 8); }
    void load(const std::string& text) {
        unsigned char record[21] = {};
        record[0] = static_cast<unsigned char>(text.size());
        std::copy(text.begin(), text.end(), record + 1);
        line->setData(record);
    }

    twin_test::HeadlessApp ui;
    twin::Dialog* dialog = nullptr;
    twin::InputLine* line = nullptr;
    twin::Button* other = nullptr;
};

TEST_F(InputLineTest, EditingKeys) {
    using namespace twin;
    struct Case {
        const char* name;
        std::string start;
        std::vector<std::uint16_t> keys;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"typing replaces the selection", "OLD", {'n', 'e', 'w'}, "new"},
        {"Home then type inserts", "abc", {kbEnd, kbHome, 'X'}, "Xabc"},
        {"End then type appends", "abc", {kbEnd, 'X'}, "abcX"},
        {"Left moves back", "abc", {kbEnd, kbLeft, 'X'}, "abXc"},
        {"Right moves on", "abc", {kbHome, kbRight, 'X'}, "aXbc"},
        {"Backspace deletes before", "abc", {kbEnd, kbBack}, "ab"},
        {"Backspace at the start does nothing", "abc", {kbHome, kbBack}, "abc"},
        {"Del deletes at the cursor", "abc", {kbHome, kbDel}, "bc"},
        {"Del at the end does nothing", "abc", {kbEnd, kbDel}, "abc"},
        {"Del takes the selection", "abc", {kbDel}, ""},
        {"Backspace takes the selection", "abc", {kbBack}, ""},
        {"Ins overwrites", "abc", {kbHome, kbIns, 'X', 'Y'}, "XYc"},
        {"overwrite past the end appends", "ab", {kbEnd, kbIns, 'X'}, "abX"},
        {"Ins twice inserts again", "abc", {kbHome, kbIns, kbIns, 'X'}, "Xabc"},
        {"Right beyond the end stays", "ab", {kbEnd, kbRight, kbRight, 'X'}, "abX"},
    };
    for (const Case& c : cases) {
        load(c.start);
        EXPECT_TRUE(keys(c.keys).empty()) << c.name;
        EXPECT_EQ(line->text(), c.text) << c.name;
        // Back to inserting for the next case.
        if (std::count(c.keys.begin(), c.keys.end(), kbIns) % 2 != 0) keys({kbIns});
    }
}

TEST_F(InputLineTest, KeysItDoesNotUsePassOn) {
    using namespace twin;
    load("abc");
    const std::vector<std::uint16_t> others = {kbEnter, kbEsc, kbTab, kbShiftTab, kbUp, kbDown, kbF1, kbF10,
                                               kbAltX, kbCtrlK, kbPgUp};
    EXPECT_EQ(keys(others), others);
    EXPECT_EQ(line->text(), "abc");
}

TEST_F(InputLineTest, CodePage866TextIsTyped) {
    load("");
    type(Cp("Имя ёлк"));
    EXPECT_EQ(line->text(), Cp("Имя ёлк"));
    EXPECT_EQ(ui.text(3, 3, 8), "Имя ёлк ");
}

TEST_F(InputLineTest, TextBeyondTheLimitIsDropped) {
    load("");
    type("abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(line->text(), "abcdefghijklmnopqrst");
    // Overwriting inside a full line still works; inserting does not.
    keys({twin::kbHome, 'X'});
    EXPECT_EQ(line->text(), "abcdefghijklmnopqrst");
    keys({twin::kbIns, 'X'});
    EXPECT_EQ(line->text(), "Xbcdefghijklmnopqrst");
}

TEST_F(InputLineTest, ScrollsSidewaysWithArrowMarks) {
    load("");
    EXPECT_EQ(ui.cell(2, 3).ch, ' ');
    EXPECT_EQ(ui.cell(11, 3).ch, ' ');
    type("0123456789AB");
    // The cursor after the last character keeps a column of its own.
    EXPECT_EQ(shown(), "56789AB ");
    EXPECT_EQ(ui.cell(2, 3).ch, '\x11');
    EXPECT_EQ(ui.cell(2, 3).attr, 0x1A);
    EXPECT_EQ(ui.cell(11, 3).ch, ' ');
    keys({twin::kbHome});
    EXPECT_EQ(shown(), "01234567");
    EXPECT_EQ(ui.cell(2, 3).ch, ' ');
    EXPECT_EQ(ui.cell(11, 3).ch, '\x10');
    EXPECT_EQ(ui.cell(11, 3).attr, 0x1A);
    keys({twin::kbRight, twin::kbRight, twin::kbRight, twin::kbRight, twin::kbRight, twin::kbRight,
          twin::kbRight, twin::kbRight});
    EXPECT_EQ(shown(), "12345678");
    // The terminal's cursor stands at the line's cursor.
    ui.app->flushScreen();
    EXPECT_TRUE(ui.app->screen().cursorVisible);
    EXPECT_EQ(ui.app->screen().cursor, (twin::Point{3 + 7, 3}));
}

TEST_F(InputLineTest, SetDataSelectsAllWithTheCursorAtTheStartAndRedrawsAtOnce) {
    load("SOUND001.WAV");
    EXPECT_EQ(shown(), "SOUND001");
    for (int x = 3; x < 11; ++x) EXPECT_EQ(ui.cell(x, 3).attr, 0x2F) << x;
    ui.app->flushScreen();
    EXPECT_EQ(ui.app->screen().cursor, (twin::Point{3, 3}));
    type("x");
    EXPECT_EQ(line->text(), "x");
    EXPECT_EQ(ui.cell(3, 3).attr, 0x1F);

    // Loading a line that lacks the focus does not take it, and the text shows at once.
    ASSERT_TRUE(other->focus());
    load("OUT.LVT");
    EXPECT_EQ(shown(), "OUT.LVT ");
    EXPECT_TRUE(other->getState(twin::sfFocused));
    // Gaining the focus selects all again.
    ASSERT_TRUE(line->focus());
    type("y");
    EXPECT_EQ(line->text(), "y");
}

TEST_F(InputLineTest, DataRecordIsALengthByteAndTheText) {
    EXPECT_EQ(line->dataSize(), 21u);
    load("abc");
    unsigned char record[21];
    std::fill(std::begin(record), std::end(record), 0xEE);
    line->getData(record);
    EXPECT_EQ(record[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 1), 3), "abc");
    // A length byte beyond the limit loads no more than the limit.
    unsigned char big[21] = {200};
    std::fill(big + 1, big + 21, 'z');
    line->setData(big);
    EXPECT_EQ(line->text(), std::string(20, 'z'));
    // The length byte caps the limit itself.
    twin::InputLine huge(twin::Rect(0, 0, 10, 1), 1000);
    EXPECT_EQ(huge.dataSize(), 256u);
}

TEST_F(InputLineTest, MousePlacesTheCursorAndDragSelects) {
    load("abcdef");
    ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, {5, 3}));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseMove, {7, 3}));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseUp, {7, 3}, 0));
    Event press = ui.next();
    ui.app->handleEvent(press);
    type("X");
    EXPECT_EQ(line->text(), "abXef");

    // A click into a line without the focus focuses it and places the cursor at once.
    ASSERT_TRUE(other->focus());
    ui.backend.pushClick({4, 3});
    press = ui.next();
    ui.app->handleEvent(press);
    EXPECT_TRUE(line->getState(twin::sfFocused));
    type("Y");
    EXPECT_EQ(line->text(), "aYbXef");
}

}  // namespace
