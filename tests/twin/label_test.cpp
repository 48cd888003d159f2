// Labels focus the view they are linked to and light up while it has the focus.
#include "twin/label.h"

#include <gtest/gtest.h>

#include "twin/button.h"
#include "twin/dialog.h"
#include "twin/input_line.h"
#include "twin/support/headless_app.h"

namespace {

using twin::Event;

// Dialog cell (x,y) is screen cell (x,y+1). "~N~ame" labels the second line.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = static_cast<twin::Dialog*>(
            ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 10), "Labels")));
        first = dialog->insert(std::make_unique<twin::InputLine>(twin::Rect(2, 3, 20, 4), 20));
        second = dialog->insert(std::make_unique<twin::InputLine>(twin::Rect(2, 6, 20, 7), 20));
        label = dialog->insert(std::make_unique<twin::Label>(twin::Rect(2, 5, 20, 6), "~N~ame", second));
        ASSERT_TRUE(first->focus());
    }
    void deliver(Event e) { ui.app->handleEvent(e); }

    twin_test::HeadlessApp ui;
    twin::Dialog* dialog = nullptr;
    twin::InputLine* first = nullptr;
    twin::InputLine* second = nullptr;
    twin::Label* label = nullptr;
};

TEST_F(LabelTest, ClickFocusesTheLinkedView) {
    ui.backend.pushClick({10, 6});
    Event press = ui.next();
    deliver(press);
    EXPECT_TRUE(second->getState(twin::sfFocused));
    EXPECT_FALSE(first->getState(twin::sfFocused));
}

TEST_F(LabelTest, HotLetterFocusesTheLinkedView) {
    // The plain letter goes into the focused line; Alt and the letter reach the label.
    deliver(Event::Key('n'));
    EXPECT_EQ(first->text(), "n");
    EXPECT_TRUE(first->getState(twin::sfFocused));
    deliver(Event::Key(twin::AltKey('N')));
    EXPECT_TRUE(second->getState(twin::sfFocused));
}

TEST_F(LabelTest, LitWhileTheLinkHasTheFocus) {
    // The text starts one column in; the hot letter has its own colour.
    EXPECT_EQ(ui.text(3, 6, 4), "Name");
    EXPECT_EQ(ui.cell(3, 6).attr, 0x7E);
    EXPECT_EQ(ui.cell(4, 6).attr, 0x70);
    ASSERT_TRUE(second->focus());
    EXPECT_EQ(ui.cell(4, 6).attr, 0x7F);
    EXPECT_EQ(ui.cell(3, 6).attr, 0x7E);
    deliver(Event::Key(twin::kbTab));
    EXPECT_TRUE(first->getState(twin::sfFocused));
    EXPECT_EQ(ui.cell(4, 6).attr, 0x70);
}

TEST_F(LabelTest, TabSkipsLabels) {
    deliver(Event::Key(twin::kbTab));
    EXPECT_TRUE(second->getState(twin::sfFocused));
    deliver(Event::Key(twin::kbTab));
    EXPECT_TRUE(first->getState(twin::sfFocused));
}

}  // namespace
