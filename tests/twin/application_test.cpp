// The application as a whole: construction order and layout, the main loop and the quit
// command (also when taken inside a nested handling), modeless windows, and resizing.
#include <gtest/gtest.h>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;

TEST(Application, LaysOutTheBarsAndTheDesktopBetweenThem) {
    // Rects are half-open: the far corner lies just outside. So the desktop's rows run from 1 to
    // 23, 23 in all, with the menu bar on row 0 and the status line on row 24.
    CoreApp t;
    EXPECT_EQ(t.app->getBounds(), Rect(0, 0, 80, 25));
    EXPECT_EQ(t.app->desktop()->getBounds(), Rect(0, 1, 80, 24));
    EXPECT_EQ(t.app->menuBar()->getBounds(), Rect(0, 0, 80, 1));
    EXPECT_EQ(t.app->statusLine()->getBounds(), Rect(0, 24, 80, 25));
    // The vector compare checks the order of the subviews as well as which ones there are, so a
    // change in the order of insertion fails here.
    const std::vector<View*> order = {t.app->desktop(), t.app->statusLine(), t.app->menuBar()};
    EXPECT_EQ(t.app->subviews(), order);
    EXPECT_EQ(t.app->current(), t.app->desktop());
    EXPECT_EQ(Application::instance(), t.app.get());
}

// Both hooks run inside the Application constructor. Each gets the full 100 by 30 extent, not what
// the other bar leaves over, so each must cut out its own row.
TEST(Application, HooksRunStatusLineFirstThenMenuBarWithTheWholeExtent) {
    terminal::HeadlessBackend backend(100, 30);
    std::vector<std::string> calls;
    Application::Hooks hooks;
    hooks.initStatusLine = [&](const Rect& r) {
        calls.push_back("status");
        EXPECT_EQ(r, Rect(0, 0, 100, 30));
        return std::make_unique<StatusLine>(Rect(0, 29, 100, 30), std::vector<StatusDef>{});
    };
    hooks.initMenuBar = [&](const Rect& r) {
        calls.push_back("menu");
        EXPECT_EQ(r, Rect(0, 0, 100, 30));
        return std::make_unique<MenuBar>(Rect(0, 0, 100, 1), std::vector<MenuItem>{});
    };
    Application app(backend, hooks);
    EXPECT_EQ(calls, (std::vector<std::string>{"status", "menu"}));
}

TEST(Application, TheMainLoopRunsUntilTheQuitCommand) {
    CoreApp t;
    // The letter and the click end nothing. They show that the loop carries on past ordinary
    // events, and the empty script at the end shows that it took all three.
    t.backend.pushKey('x');
    t.backend.pushClick({40, 12});
    t.backend.pushKey(kbAltX);
    t.app->run();
    EXPECT_TRUE(t.app->quitRequested());
    EXPECT_TRUE(t.backend.scriptEmpty());
}

TEST(Application, QuitTakenInsideANestedHandlingEndsTheLoopOnlyAfterItReturns) {
    // Like a conversion run that polls: the command handler fetches and handles events itself.
    struct PollingApp : Application {
        using Application::Application;
        void handleEvent(Event& e) override {
            // The base class goes first; command 100 comes back from it unhandled, which lets the
            // check below see it.
            Application::handleEvent(e);
            if (e.what == evCommand && e.code == 100) {
                for (int polls = 0; polls < 3; ++polls) {
                    Event inner;
                    getEvent(inner);
                    // The qualified call goes to the base class, so an inner event can't start a
                    // second round of polling.
                    Application::handleEvent(inner);
                    // Latched, so one poll that finds the quit requested is enough, whichever of
                    // the three it is.
                    innerQuitSeen = innerQuitSeen || quitRequested();
                }
                // Reached only if the handler was left to finish its remaining polls after the
                // quit.
                runFinished = true;
            }
            clearEvent(e);
        }
        bool innerQuitSeen = false;
        bool runFinished = false;
    };
    terminal::HeadlessBackend backend;
    Application::Hooks hooks;
    hooks.initStatusLine = [](const Rect& r) {
        return std::make_unique<StatusLine>(Rect(0, r.b.y - 1, r.b.x, r.b.y),
                                            std::vector<StatusDef>{{0, 0, {{"~Alt-X~ Exit", kbAltX, cmQuit}}}});
    };
    PollingApp app(backend, hooks);
    backend.pushEvent(Event::Command(100));
    backend.pushKey(kbAltX);  // taken by the first poll
    app.run();
    EXPECT_TRUE(app.innerQuitSeen);
    EXPECT_TRUE(app.runFinished) << "the run went on after the quit";
}

TEST(Application, InsertWindowMakesItActiveAndRefusesNothing) {
    CoreApp t;
    // A null window is handed back as null; there is nothing to insert.
    EXPECT_EQ(t.app->insertWindow(nullptr), nullptr);
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 10, 5), "w"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->owner(), t.app->desktop());
    EXPECT_TRUE(w->getState(sfActive | sfFocused));
    EXPECT_FALSE(w->getState(sfModal));
}

TEST(Application, AResizeLaysEverythingOutAgainAndKeepsCentredWindowsCentred) {
    CoreApp t;
    auto centred = std::make_unique<Window>(Rect(0, 0, 40, 15), "c");
    // Set before insertion, because that is when centring is applied.
    centred->options |= ofCentered;
    Window* c = t.app->insertWindow(std::move(centred));
    Window* far = t.app->insertWindow(std::make_unique<Window>(Rect(70, 20, 90, 25), "far"));
    // Origins are relative to the desktop, 80 by 23 here: (80 - 40) / 2 = 20 and (23 - 15) / 2 =
    // 4.
    EXPECT_EQ(c->origin, (Point{20, 4}));
    t.backend.pushResize(60, 20);
    // The event is only fetched, not handled, so the new layout must be in place by the time the
    // broadcast is delivered.
    Event e = t.next();
    EXPECT_EQ(e.what, evBroadcast);
    EXPECT_EQ(e.code, cmScreenResized);
    EXPECT_EQ(t.app->size, (Point{60, 20}));
    EXPECT_EQ(t.app->desktop()->getBounds(), Rect(0, 1, 60, 19));
    EXPECT_EQ(t.app->statusLine()->getBounds(), Rect(0, 19, 60, 20));
    EXPECT_EQ(t.app->menuBar()->getBounds(), Rect(0, 0, 60, 1));
    // The desktop is now 60 by 18: (60 - 40) / 2 = 10 and (18 - 15) / 2 = 1.
    EXPECT_EQ(c->origin, (Point{10, 1}));
    // The old origin (70,20) lies beyond the smaller desktop, so it is pulled back to the last
    // column and row, 60 - 1 and 18 - 1.
    EXPECT_EQ(far->origin, (Point{59, 17})) << "a column and a row of it stay on the desktop";
    EXPECT_EQ(t.app->screen().width(), 60);
    // The length is taken in bytes from the literal itself, since each Cyrillic letter takes two
    // bytes in UTF-8.
    EXPECT_EQ(t.row(19).substr(0, std::string(" Alt-X Выход ").size()), " Alt-X Выход ");
    EXPECT_EQ(t.backend.lastScreen().height(), 20);
}
