// Windows: the frame's look, dragging by the top border with its limits and its help
// context, and the close icon.
#include <gtest/gtest.h>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;

namespace {

std::string Glyphs(CoreApp& t, int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += t.cell(x + i, y).ch;
    return cp866::ToUtf8(s);
}

}  // namespace

TEST(WindowFrame, ActiveDoubleWithIconAndCentredTitlePassiveSingle) {
    CoreApp t;
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 20, 5), "Title"));
    // Desktop row 0 is screen row 1. The title " Title " (7 cells) centred in 20: from 6.
    EXPECT_EQ(Glyphs(t, 0, 1, 20), "╔═[■]═ Title ══════╗");
    EXPECT_EQ(Glyphs(t, 0, 2, 20), "║                  ║");
    EXPECT_EQ(Glyphs(t, 0, 5, 20), "╚══════════════════╝");
    EXPECT_EQ(t.cell(0, 1).attr, SchemeFor(wpBlueWindow).frameActive);
    EXPECT_EQ(t.cell(3, 1).attr, SchemeFor(wpBlueWindow).frameIcon);

    t.app->insertWindow(std::make_unique<Window>(Rect(30, 0, 50, 5), "Other"));
    EXPECT_FALSE(w->getState(sfActive));
    EXPECT_EQ(Glyphs(t, 0, 1, 20), "┌───── Title ──────┐") << "passive: single lines, no icon";
    EXPECT_EQ(t.cell(0, 1).attr, SchemeFor(wpBlueWindow).framePassive);
}

TEST(WindowFrame, DialogsAreGrayWithMovableAndCloseFlags) {
    Dialog d(Rect(0, 0, 10, 5), "d");
    EXPECT_EQ(d.palette, wpGrayWindow);
    EXPECT_EQ(d.flags, wfMove | wfClose);
    EXPECT_EQ(&d.colors(), &SchemeFor(wpGrayWindow));
}

TEST(WindowDrag, FollowsTheMouseUntilReleaseWithContextOneMeanwhile) {
    CoreApp t;
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(10, 5, 30, 13), "drag"));
    const Point grab = w->makeGlobal({8, 0});
    t.backend.pushEvent(Event::Mouse(evMouseDown, grab));
    t.backend.pushEvent(Event::Mouse(evMouseMove, grab + Point{10, 4}));
    t.then([&] {
        EXPECT_EQ(w->origin, (Point{20, 9}));
        EXPECT_EQ(w->getHelpCtx(), hcDragging);
        EXPECT_EQ(t.row(24).find("Alt-X"), std::string::npos) << "the status line is empty while dragging";
        EXPECT_EQ(Glyphs(t, 20, 10, 1), "┌") << "single lines while dragged";
        // Keys are not for the status line now: F1 stays a key and the drag goes on.
        t.backend.pushKey(kbF1);
        t.backend.pushEvent(Event::Mouse(evMouseUp, grab + Point{11, 4}, 0));
    });
    Event e = t.next();
    t.app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    EXPECT_EQ(w->origin, (Point{21, 9}));
    EXPECT_EQ(w->getHelpCtx(), hcNoContext);
    EXPECT_NE(t.row(24).find("Alt-X"), std::string::npos);
    EXPECT_EQ(Glyphs(t, 21, 10, 1), "╔");
    EXPECT_EQ(Glyphs(t, 10, 6, 1), "░") << "the old place shows the desktop again";
}

TEST(WindowDrag, AColumnAndARowStayOnTheDesktopAndTheTopNeverRisesAboveIt) {
    const struct {
        Point to;        // where the grabbed cell is released, on the screen
        Point expected;  // the window's origin in the desktop (80 by 23)
    } cases[] = {
        {{-50, -5}, {-19, 0}},  // 20 wide: column 19 stays at the left edge
        {{200, 100}, {79, 22}},
        {{5, 0}, {5, 0}},       // the menu bar's row: the top stays at the desktop's top
        {{40, 12}, {40, 11}},
    };
    for (const auto& c : cases) {
        CoreApp t;
        auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(10, 5, 30, 13), "drag"));
        const Point grab = w->makeGlobal({0, 0}) + Point{6, 0};
        t.backend.pushEvent(Event::Mouse(evMouseDown, grab));
        t.backend.pushEvent(Event::Mouse(evMouseMove, c.to + Point{6, 0}));
        t.backend.pushEvent(Event::Mouse(evMouseUp, c.to + Point{6, 0}, 0));
        Event e = t.next();
        t.app->handleEvent(e);
        EXPECT_EQ(w->origin, c.expected) << c.to.x << "," << c.to.y;
    }
}

TEST(WindowDrag, OnlyTheTopBorderOfAMovableWindowDragsAndNotItsIcon) {
    const struct {
        std::uint8_t flags;
        Point at;  // relative to the window
        bool moves;
    } cases[] = {
        {wfMove | wfClose, {8, 0}, true},
        {wfMove | wfClose, {3, 0}, false},  // the close icon
        {wfMove, {3, 0}, true},             // no icon there
        {wfMove, {8, 3}, false},            // the interior
        {wfMove, {0, 7}, false},            // the bottom border
        {0, {8, 0}, false},
    };
    for (const auto& c : cases) {
        CoreApp t;
        auto w = std::make_unique<Window>(Rect(10, 5, 30, 13), "drag");
        w->flags = c.flags;
        Window* win = t.app->insertWindow(std::move(w));
        const Point from = win->makeGlobal(c.at);
        t.backend.pushEvent(Event::Mouse(evMouseDown, from));
        t.backend.pushEvent(Event::Mouse(evMouseMove, from + Point{5, 2}));
        t.backend.pushEvent(Event::Mouse(evMouseUp, from + Point{5, 2}, 0));
        for (int i = 0; i < 3; ++i) {
            Event e = t.next();
            t.app->handleEvent(e);
        }
        EXPECT_EQ(win->origin == (Point{15, 7}), c.moves) << int(c.flags) << " at " << c.at.x << "," << c.at.y;
    }
}
