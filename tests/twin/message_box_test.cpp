// The message box as the user meets it: where it stands, what it says and what it answers.
#include "twin/message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "twin/support/headless_app.h"

namespace {

using twin::Event;

// An 80x25 screen: the desktop is rows 1..23, so the 40x9 box stands at (20,8)-(60,17).
class MessageBoxTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // screen and an empty input script.
    twin_test::HeadlessApp ui;
};

TEST_F(MessageBoxTest, CentredWithItsTitleTextAndButton) {
    // Proves that the step below really ran: if the box returned without waiting for input, the
    // checks inside it would be skipped silently.
    bool looked = false;
    // Queued before the call because MessageBox blocks in its modal loop; the step runs there once
    // the input script is empty, when the box is already drawn.
    ui.then([&] {
        // The 7 cells of " Error " start at (40 - 7) / 2 = 16, so 16 frame cells stand before
        // them.
        EXPECT_EQ(ui.text(20, 8, 40), "╔═[■]═══════════ Error ════════════════╗");
        EXPECT_EQ(ui.text(20, 16, 40), "╚══════════════════════════════════════╝");
        EXPECT_EQ(ui.text(19, 12, 1), "░");  // the desktop beside it
        EXPECT_EQ(ui.text(23, 10, 18), "Invalid file name.");
        // One button, 10 wide, centred on row 6: the face's caption "OK", focused.
        EXPECT_EQ(ui.text(36, 14, 8), "   OK   ");
        EXPECT_EQ(ui.cell(36, 14).attr, 0x2F);
        EXPECT_EQ(ui.cell(40, 14).attr, 0x2E);  // K, the hot letter
        EXPECT_EQ(ui.text(44, 14, 1), "▄");
        looked = true;
        // Without this key the modal loop would have no input left to end it.
        ui.backend.pushKey(twin::kbEnter);
    });
    EXPECT_EQ(twin::MessageBox("Invalid file name.", twin::mfError | twin::mfOKButton), twin::cmOK);
    EXPECT_TRUE(looked);
    // Gone again once answered.
    EXPECT_FALSE(ui.shows("Invalid file name."));
}

TEST_F(MessageBoxTest, TitleByKind) {
    const std::pair<std::uint16_t, const char*> kinds[] = {
        {twin::mfWarning, " Warning "},
        {twin::mfError, " Error "},
        {twin::mfInformation, " Information "},
        {twin::mfConfirmation, " Confirm "},
    };
    for (const auto& [kind, title] : kinds) {
        // The init-capture copies the title because C++17 lambdas cannot capture a structured
        // binding directly.
        ui.then([&, title = title] {
            EXPECT_NE(ui.text(20, 8, 40).find(title), std::string::npos) << title;
            ui.backend.pushKey(twin::kbEsc);
        });
        // Esc answers cancel even though the box has just an OK button.
        EXPECT_EQ(twin::MessageBox("text", kind | twin::mfOKButton), twin::cmCancel);
    }
}

TEST_F(MessageBoxTest, ButtonsCentredTwoColumnsApartAndTheFirstFocused) {
    ui.then([&] {
        // Yes, No, Cancel: 34 columns from column 3 of the box.
        EXPECT_EQ(ui.text(23, 14, 34), "   Yes   ▄      No   ▄    Cancel ▄");
        // Both cells are blank parts of a button face, so the attributes differ by focus alone:
        // the buttons start at columns 23, 35 and 47.
        EXPECT_EQ(ui.cell(24, 14).attr, 0x2F);
        EXPECT_EQ(ui.cell(36, 14).attr, 0x20);
        ui.backend.pushKey(twin::kbEsc);
    });
    EXPECT_EQ(twin::MessageBox("?", twin::mfConfirmation | twin::mfYesNoCancel), twin::cmCancel);
}

TEST_F(MessageBoxTest, AnswersTheCommandOfThePressedButton) {
    using namespace twin;
    struct Case {
        const char* name;
        std::uint16_t options;
        std::vector<Event> input;
        std::uint16_t answer;
    };
    // With two buttons the row takes 10 + 2 + 10 = 22 columns and starts at 20 + 9 = 29, so x = 33
    // hits the first button and x = 45 the second.
    const std::vector<Case> cases = {
        {"Enter on the first", mfYesNoCancel, {Event::Key(kbEnter)}, cmYes},
        {"Tab moves the default role", mfYesNoCancel, {Event::Key(kbTab), Event::Key(kbEnter)}, cmNo},
        {"Space presses the focused one", mfOKCancel, {Event::Key(kbTab), Event::Key(kbSpace)}, cmCancel},
        {"the plain hot letter", mfYesNoCancel, {Event::Key('n')}, cmNo},
        {"Alt and the hot letter", mfYesNoCancel, {Event::Key(AltKey('Y'))}, cmYes},
        {"Esc cancels", mfYesButton | mfNoButton, {Event::Key(kbEsc)}, cmCancel},
        {"a click on OK", mfOKCancel, {Event::Mouse(evMouseDown, {33, 14}), Event::Mouse(evMouseUp, {33, 14}, 0)}, cmOK},
        {"a click on Cancel", mfOKCancel, {Event::Mouse(evMouseDown, {45, 14}), Event::Mouse(evMouseUp, {45, 14}, 0)}, cmCancel},
        {"the close icon", mfOKButton, {Event::Mouse(evMouseDown, {23, 8}), Event::Mouse(evMouseUp, {23, 8}, 0)}, cmCancel},
    };
    for (const Case& c : cases) {
        // The whole input is queued before the box opens and is read by its modal loop.
        for (const Event& e : c.input) ui.backend.pushEvent(e);
        EXPECT_EQ(MessageBox("Question", mfConfirmation | c.options), c.answer) << c.name;
        // The cases share one backend, so an event left over here would answer the next case's
        // box.
        EXPECT_TRUE(ui.backend.scriptEmpty()) << c.name;
    }
}

TEST_F(MessageBoxTest, LongTextWrapsInsideTheBox) {
    ui.then([&] {
        // The first 33 characters fit; " row" would make 37 and reach column 59, the right border.
        EXPECT_EQ(ui.text(23, 10, 35), "A text far too long to fit on one  ");
        EXPECT_EQ(ui.text(23, 11, 35), "row of the box wraps at blanks.    ");
        ui.backend.pushKey(twin::kbEsc);
    });
    twin::MessageBox("A text far too long to fit on one row of the box wraps at blanks.",
                     twin::mfInformation | twin::mfOKButton);
}

// Uses no fixture, so no application exists to run a modal loop and the call has to return by
// itself.
TEST(MessageBoxWithoutApplication, Cancels) {
    EXPECT_EQ(twin::MessageBox("nobody sees this", twin::mfOKButton), twin::cmCancel);
}

}  // namespace
