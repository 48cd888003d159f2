// Push buttons in a dialog driven through the real event loop: the mouse, the keys, the
// default role and the look.
#include "twin/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "twin/dialog.h"
#include "twin/input_line.h"
#include "twin/support/headless_app.h"

namespace {

using twin::Event;
using twin::Point;

constexpr std::uint16_t cmAlpha = 200, cmBeta = 201;

// A modeless dialog at the desktop's corner, so a dialog cell (x,y) is screen cell (x,y+1):
// an input line with the focus, "~A~lpha" (normal) and "Beta" (the dialog's default button).
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = static_cast<twin::Dialog*>(
            ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 12), "Buttons")));
        line = dialog->insert(std::make_unique<twin::InputLine>(twin::Rect(2, 2, 20, 3), 20));
        alpha = dialog->insert(std::make_unique<twin::Button>(twin::Rect(2, 4, 14, 6), "~A~lpha", cmAlpha, twin::bfNormal));
        beta = dialog->insert(std::make_unique<twin::Button>(twin::Rect(16, 4, 28, 6), "Beta", cmBeta, twin::bfDefault));
        ASSERT_TRUE(line->focus());
    }

    // Delivers the scripted events one by one, as the main loop does, until one comes back
    // that nobody handled or the script and the put-back are used up; returns the commands
    // that were put back for later.
    std::vector<std::uint16_t> run() {
        std::vector<std::uint16_t> commands;
        for (int guard = 0; guard < 100; ++guard) {
            Event e = ui.next();
            if (e.what == twin::evNothing) break;
            if (e.what == twin::evCommand) {
                commands.push_back(e.command());
                lastInfo = e.info;
                continue;
            }
            ui.app->handleEvent(e);
        }
        return commands;
    }

    void mouse(std::uint16_t kind, Point where) {
        ui.backend.pushEvent(Event::Mouse(kind, where, kind == twin::evMouseUp ? 0 : twin::mbLeftButton));
    }

    twin_test::HeadlessApp ui;
    twin::Dialog* dialog = nullptr;
    twin::InputLine* line = nullptr;
    twin::Button* alpha = nullptr;
    twin::Button* beta = nullptr;
    void* lastInfo = nullptr;
};

TEST_F(ButtonTest, MousePressesOnlyWhenReleasedOverTheFace) {
    struct Path {
        const char* name;
        std::vector<std::pair<std::uint16_t, Point>> events;
        bool pressed;
    };
    const Point inside{5, 5}, inside2{12, 5}, outside{30, 10}, shadow{13, 6};
    const std::vector<Path> paths = {
        {"click", {{twin::evMouseDown, inside}, {twin::evMouseUp, inside}}, true},
        {"drag within", {{twin::evMouseDown, inside}, {twin::evMouseMove, inside2}, {twin::evMouseUp, inside2}}, true},
        {"out and back", {{twin::evMouseDown, inside}, {twin::evMouseMove, outside}, {twin::evMouseMove, inside}, {twin::evMouseUp, inside}}, true},
        {"released outside", {{twin::evMouseDown, inside}, {twin::evMouseMove, outside}, {twin::evMouseUp, outside}}, false},
        {"released outside at once", {{twin::evMouseDown, inside}, {twin::evMouseUp, outside}}, false},
        {"released on the shadow", {{twin::evMouseDown, inside}, {twin::evMouseUp, shadow}}, false},
    };
    for (const Path& path : paths) {
        for (const auto& [kind, where] : path.events) mouse(kind, where);
        lastInfo = nullptr;
        const auto commands = run();
        if (path.pressed) {
            EXPECT_EQ(commands, std::vector<std::uint16_t>{cmAlpha}) << path.name;
            EXPECT_EQ(lastInfo, alpha) << path.name;
        } else {
            EXPECT_TRUE(commands.empty()) << path.name;
        }
        // Clicking a button does not move the focus, nor the default role.
        EXPECT_TRUE(line->getState(twin::sfFocused)) << path.name;
        EXPECT_FALSE(alpha->isDefault()) << path.name;
        EXPECT_TRUE(beta->isDefault()) << path.name;
    }
}

TEST_F(ButtonTest, DrawnPressedWhileThePointerIsOverIt) {
    mouse(twin::evMouseDown, {5, 5});
    bool checked = false;
    ui.then([&] {
        // Pressed: the face starts a column later and the shadow is gone.
        EXPECT_EQ(ui.cell(3, 5).attr, 0x70);
        EXPECT_EQ(ui.cell(4, 5).attr, 0x20);
        EXPECT_EQ(ui.cell(13, 5).attr, 0x20);
        EXPECT_EQ(ui.text(1, 6, 15), std::string(15, ' '));
        checked = true;
        mouse(twin::evMouseMove, {30, 10});
    });
    ui.then([&] {
        // Outside: up again, with its shadow.
        EXPECT_EQ(ui.cell(3, 5).attr, 0x20);
        EXPECT_EQ(ui.text(1, 5, 27), "    Alpha   ▄      Beta   ▄");
        EXPECT_EQ(ui.text(1, 6, 27), "   ▀▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀▀");
        mouse(twin::evMouseUp, {30, 10});
    });
    EXPECT_TRUE(run().empty());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(ui.stepsLeft());
}

TEST_F(ButtonTest, FaceShadowAndColours) {
    // Up: a blank column in the dialog's colour, the face, then the shadow.
    EXPECT_EQ(ui.cell(2, 5).attr, 0x70);
    EXPECT_EQ(ui.cell(3, 5).attr, 0x20);
    EXPECT_EQ(ui.cell(12, 5).attr, 0x20);
    EXPECT_EQ(ui.cell(13, 5).ch, '\xDC');
    EXPECT_EQ(ui.cell(13, 5).attr, 0x70);
    EXPECT_EQ(ui.text(1, 6, 3), "   ");
    EXPECT_EQ(ui.cell(4, 6).ch, '\xDF');
    EXPECT_EQ(ui.cell(13, 6).ch, '\xDF');
    EXPECT_EQ(ui.cell(14, 6).ch, ' ');
    // The caption centred on the face, its hot letter marked.
    EXPECT_EQ(ui.cell(5, 5).ch, 'A');
    EXPECT_EQ(ui.cell(5, 5).attr, 0x2E);
    EXPECT_EQ(ui.cell(6, 5).ch, 'l');
    EXPECT_EQ(ui.cell(6, 5).attr, 0x20);

    EXPECT_EQ(ui.cell(18, 5).attr, 0x2B);  // Beta holds the default role
    ASSERT_TRUE(alpha->focus());
    EXPECT_EQ(ui.cell(7, 5).attr, 0x2F);
    EXPECT_EQ(ui.cell(18, 5).attr, 0x20);
    ASSERT_TRUE(line->focus());
    alpha->setState(twin::sfDisabled, true);
    EXPECT_EQ(ui.cell(7, 5).attr, 0x78);
    EXPECT_EQ(ui.cell(5, 5).attr, 0x78);
}

TEST_F(ButtonTest, KeysThatPress) {
    struct Case {
        const char* name;
        twin::View* focus;
        std::uint16_t key;
        std::vector<std::uint16_t> commands;
        std::string lineText;
    };
    const std::vector<Case> cases = {
        {"space on the focused button", alpha, twin::kbSpace, {cmAlpha}, ""},
        {"space in the line types", line, twin::kbSpace, {}, " "},
        {"Alt and the hot letter from the line", line, twin::AltKey('A'), {cmAlpha}, ""},
        {"the plain letter in the line types", line, 'a', {}, "a"},
        {"the plain letter elsewhere presses", beta, 'a', {cmAlpha}, ""},
        {"the upper-case letter too", beta, 'A', {cmAlpha}, ""},
        {"another letter does nothing", beta, 'x', {}, ""},
    };
    for (const Case& c : cases) {
        line->setText("");
        ASSERT_TRUE(c.focus->focus()) << c.name;
        ui.backend.pushKey(c.key);
        EXPECT_EQ(run(), c.commands) << c.name;
        EXPECT_EQ(line->text(), c.lineText) << c.name;
    }
    alpha->setState(twin::sfDisabled, true);
    ui.backend.pushKey(twin::AltKey('A'));
    EXPECT_TRUE(run().empty());
}

TEST_F(ButtonTest, DefaultRoleMovesWithTheFocusAndEnterPressesItsHolder) {
    EXPECT_TRUE(beta->isDefault());
    EXPECT_FALSE(alpha->isDefault());
    ui.backend.pushKey(twin::kbEnter);
    EXPECT_EQ(run(), std::vector<std::uint16_t>{cmBeta});

    ASSERT_TRUE(alpha->focus());
    EXPECT_TRUE(alpha->isDefault());
    EXPECT_FALSE(beta->isDefault());
    ui.backend.pushKey(twin::kbEnter);
    EXPECT_EQ(run(), std::vector<std::uint16_t>{cmAlpha});

    // Tab on to Beta and back to the line: the role comes home to Beta each time.
    ui.backend.pushKey(twin::kbTab);
    run();
    EXPECT_TRUE(beta->getState(twin::sfFocused));
    EXPECT_FALSE(alpha->isDefault());
    EXPECT_TRUE(beta->isDefault());
    ASSERT_TRUE(line->focus());
    EXPECT_TRUE(beta->isDefault());
    EXPECT_FALSE(alpha->isDefault());

    // The default broadcast reaches only the holder of the role.
    Event broadcast = Event::Broadcast(twin::cmDefault);
    dialog->handleEvent(broadcast);
    EXPECT_EQ(broadcast.what, twin::evNothing);
    EXPECT_EQ(run(), std::vector<std::uint16_t>{cmBeta});
}

TEST_F(ButtonTest, BroadcastButtonTellsItsOwnerInsteadOfPuttingBack) {
    struct Listener : twin::View {
        using View::View;
        void handleEvent(Event& e) override {
            if (e.what == twin::evBroadcast && e.command() == 300) heard = e.info;
        }
        void* heard = nullptr;
    };
    auto* listener = dialog->insert(std::make_unique<Listener>(twin::Rect(30, 8, 31, 9)));
    listener->eventMask |= twin::evBroadcast;
    auto* b = dialog->insert(std::make_unique<twin::Button>(twin::Rect(2, 8, 14, 10), "Tell", 300, twin::bfBroadcast));
    b->press();
    EXPECT_EQ(listener->heard, b);
    EXPECT_TRUE(run().empty());
}

}  // namespace
