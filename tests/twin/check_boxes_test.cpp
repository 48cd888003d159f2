// Check boxes: the look, the data word, and toggling by Space, hot letter and mouse.
#include "twin/check_boxes.h"

#include <gtest/gtest.h>

#include "twin/dialog.h"
#include "twin/input_line.h"
#include "twin/support/headless_app.h"

namespace {

using twin::Event;
using twin_test::Cp;

// Three items in rows 3..5 of a dialog at the desktop's corner: screen rows 4..6, from
// column 2.
class CheckBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = static_cast<twin::Dialog*>(
            ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 10), "Boxes")));
        line = dialog->insert(std::make_unique<twin::InputLine>(twin::Rect(2, 1, 20, 2), 20));
        boxes = dialog->insert(std::make_unique<twin::CheckBoxes>(
            twin::Rect(2, 3, 30, 6), std::vector<std::string>{Cp("Инверсный сигнал"), "~S~econd", "Third"}));
        ASSERT_TRUE(boxes->focus());
    }
    void deliver(Event e) { ui.app->handleEvent(e); }
    std::uint16_t data() {
        std::uint16_t word = 0;
        boxes->getData(&word);
        return word;
    }

    twin_test::HeadlessApp ui;
    twin::Dialog* dialog = nullptr;
    twin::InputLine* line = nullptr;
    twin::CheckBoxes* boxes = nullptr;
};

TEST_F(CheckBoxesTest, DataWordKeepsTheBitsOfNoItem) {
    EXPECT_EQ(boxes->dataSize(), 2u);
    const std::uint16_t loaded = 0xA5F0 | 0x0002;  // item 1 set, item 0 and 2 clear, others noise
    boxes->setData(&loaded);
    EXPECT_TRUE(boxes->mark(1));
    EXPECT_FALSE(boxes->mark(0));
    deliver(Event::Key(twin::kbSpace));  // toggles item 0, the focused one
    EXPECT_EQ(data(), 0xA5F3);
    deliver(Event::Key(twin::kbSpace));
    EXPECT_EQ(data(), 0xA5F2);
    deliver(Event::Key(twin::kbDown));
    deliver(Event::Key(twin::kbSpace));
    EXPECT_EQ(data(), 0xA5F0);
}

TEST_F(CheckBoxesTest, DrawsMarksAndTexts) {
    boxes->press(0);
    EXPECT_EQ(ui.text(2, 4, 21), " [X] Инверсный сигнал");
    EXPECT_EQ(ui.text(2, 5, 11), " [ ] Second");
    // The focused item in its own colour, the others plain, hot letters marked.
    EXPECT_EQ(ui.cell(3, 4).attr, 0x3F);
    EXPECT_EQ(ui.cell(3, 5).attr, 0x30);
    EXPECT_EQ(ui.cell(7, 5).attr, 0x3E);
    ASSERT_TRUE(line->focus());
    EXPECT_EQ(ui.cell(3, 4).attr, 0x30);
}

TEST_F(CheckBoxesTest, HotLetterAndMouseToggle) {
    ASSERT_TRUE(line->focus());
    deliver(Event::Key(twin::AltKey('S')));
    EXPECT_TRUE(boxes->mark(1));
    EXPECT_TRUE(boxes->getState(twin::sfFocused));

    // A click released on the item it was pressed on toggles it; released elsewhere, not.
    ui.backend.pushClick({4, 6});
    deliver(ui.next());
    EXPECT_TRUE(boxes->mark(2));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, {4, 6}));
    ui.backend.pushEvent(Event::Mouse(twin::evMouseUp, {4, 5}, 0));
    deliver(ui.next());
    EXPECT_TRUE(boxes->mark(2));
    EXPECT_TRUE(boxes->mark(1));
}

TEST_F(CheckBoxesTest, ClickOnAnUnfocusedClusterFocusesAndToggles) {
    ASSERT_TRUE(line->focus());
    ui.backend.pushClick({10, 4});
    deliver(ui.next());
    EXPECT_TRUE(boxes->getState(twin::sfFocused));
    EXPECT_TRUE(boxes->mark(0));
}

}  // namespace
