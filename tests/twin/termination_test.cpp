// A signal that asks the program to end: every fetch gives the cancel command from then on,
// the main loop is marked to end, and every loop that waits for input ends without doing what
// the input in flight would have done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "twin/button.h"
#include "twin/dialog.h"
#include "twin/message_box.h"
#include "twin/support/headless_app.h"

namespace {

using twin::Event;
using twin::Point;

constexpr std::uint16_t cmPressed = 200;

TEST(Termination, EveryFetchGivesCancelAndTheMainLoopEnds) {
    twin_test::HeadlessApp ui;
    ui.app->putEvent(Event::Command(cmPressed));
    ui.backend.pushKey('x');
    ui.backend.requestTermination(SIGTERM);
    for (int fetch = 0; fetch < 3; ++fetch) {
        const Event e = ui.next();
        EXPECT_EQ(e.what, twin::evCommand) << "fetch " << fetch;
        EXPECT_EQ(e.code, twin::cmCancel) << "fetch " << fetch;
    }
    EXPECT_TRUE(ui.app->quitRequested());
    ui.app->run();  // returns at once
    EXPECT_FALSE(ui.backend.scriptEmpty()) << "input waiting is left unread";
}

TEST(Termination, TheMainLoopWaitingForInputEnds) {
    twin_test::HeadlessApp ui;
    ui.then([&] { ui.backend.requestTermination(SIGHUP); });
    ui.app->run();
    EXPECT_TRUE(ui.app->quitRequested());
}

// Each loop is entered, and the signal comes while it waits for the next input.
TEST(Termination, EndsEveryLoopThatWaitsWithoutActingOnTheInputInFlight) {
    struct Case {
        const char* loop;
        std::function<void(twin_test::HeadlessApp&)> enter;
        std::function<void(twin_test::HeadlessApp&)> check;
    };
    twin::Dialog* dialog = nullptr;
    std::uint16_t boxResult = 0;
    const std::vector<Case> cases = {
        {"a modal message box",
         [&](twin_test::HeadlessApp& ui) {
             (void)ui;
             boxResult = twin::MessageBox("Sure?", twin::mfConfirmation | twin::mfYesButton | twin::mfNoButton);
         },
         [&](twin_test::HeadlessApp& ui) {
             EXPECT_EQ(boxResult, twin::cmCancel);
             EXPECT_FALSE(ui.shows("Sure?")) << "the box is gone";
         }},
        {"the menu",
         [](twin_test::HeadlessApp& ui) {
             Event menu = Event::Command(twin::cmMenu);
             ui.app->handleEvent(menu);
         },
         [](twin_test::HeadlessApp& ui) {
             EXPECT_EQ(ui.cell(1, 0).attr, 0x70) << "the menu item is no longer highlighted";
         }},
        {"a button held down by the mouse",
         [&](twin_test::HeadlessApp& ui) {
             ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, {5, 5}));
             Event press = ui.next();
             ui.app->handleEvent(press);
         },
         [&](twin_test::HeadlessApp& ui) {
             EXPECT_EQ(ui.cell(13, 5).ch, '\xDC') << "the button is drawn up again, with its shadow";
             const Event after = ui.next();
             EXPECT_NE(after.code, cmPressed) << "the held button pressed nothing";
         }},
        {"a window dragged by its top border",
         [&](twin_test::HeadlessApp& ui) {
             ui.backend.pushEvent(Event::Mouse(twin::evMouseDown, {20, 1}));
             ui.backend.pushEvent(Event::Mouse(twin::evMouseMove, {26, 4}));
             Event press = ui.next();
             ui.app->handleEvent(press);
         },
         [&](twin_test::HeadlessApp&) {
             EXPECT_EQ(dialog->origin, (Point{6, 3})) << "the window stays where the last move put it";
         }},
    };
    // A loop that ignores the request spins on its cancel commands for ever: the alarm's
    // default action then ends this test program instead.
    alarm(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        twin::Application::Hooks hooks = twin_test::BareBars();
        hooks.initMenuBar = [](const twin::Rect& r) {
            return std::make_unique<twin::MenuBar>(twin::Rect(r.a.x, r.a.y, r.b.x, r.a.y + 1),
                                                   std::vector<twin::MenuItem>{{"File", 0, cmPressed}});
        };
        twin_test::HeadlessApp ui(80, 25, hooks);
        // A modeless dialog at the desktop's corner: dialog cell (x,y) is screen cell (x,y+1).
        dialog = static_cast<twin::Dialog*>(
            ui.app->insertWindow(std::make_unique<twin::Dialog>(twin::Rect(0, 0, 40, 12), "Window")));
        dialog->insert(std::make_unique<twin::Button>(twin::Rect(2, 4, 14, 6), "Press", cmPressed, twin::bfNormal));
        ui.then([&ui] { ui.backend.requestTermination(SIGTERM); });
        c.enter(ui);
        EXPECT_FALSE(ui.stepsLeft()) << "the loop never waited";
        EXPECT_TRUE(ui.app->quitRequested());
        c.check(ui);
    }
    alarm(0);
}

}  // namespace
