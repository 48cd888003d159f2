// Drawing into the in-memory screen: a view's writes are clipped to its owners, hidden where
// windows above cover them and shaded under their shadows; unchanged cells cost no terminal
// write; colours come from the nearest window.
#include <gtest/gtest.h>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;

namespace {

// A line of text that draws itself with writeStr, as parameterised lines do at each poll.
struct TextLine : View {
    TextLine(const Rect& r, std::string t) : View(r), text(std::move(t)) {}
    void draw() override { writeStr(0, 0, text, 0x1E); }
    std::string text;
};

std::string Glyphs(CoreApp& t, int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += t.cell(x + i, y).ch;
    return cp866::ToUtf8(s);
}

}  // namespace

TEST(Drawing, ALineHiddenBehindAnotherWindowIsDrawnOnlyWhereExposed) {
    CoreApp t;
    auto* lower = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 50, 14), "lower"));
    auto* line = lower->insert(std::make_unique<TextLine>(Rect(2, 3, 48, 4), std::string(46, 'a')));
    t.app->insertWindow(std::make_unique<Window>(Rect(10, 2, 40, 12), "upper"));
    line->text = std::string(46, 'b');
    line->drawView();
    // Screen row 4 (desktop row 3): 'b' from column 2 to 9, the upper window from 10 to 39,
    // 'b' again from 40 (under the upper window's shadow at 40 and 41).
    EXPECT_EQ(Glyphs(t, 2, 4, 8), "bbbbbbbb");
    EXPECT_EQ(Glyphs(t, 10, 4, 30), "║                            ║");
    EXPECT_EQ(Glyphs(t, 40, 4, 8), "bbbbbbbb");
    EXPECT_EQ(t.cell(40, 4).attr, AppColors::shadow);
    EXPECT_EQ(t.cell(41, 4).attr, AppColors::shadow);
    EXPECT_EQ(t.cell(42, 4).attr, 0x1E);
    EXPECT_EQ(t.cell(9, 4).attr, 0x1E);
}

TEST(Drawing, TheShadowFallsTwoRightAndOneDownKeepingTheCharacters) {
    CoreApp t;
    t.app->insertWindow(std::make_unique<Window>(Rect(10, 2, 40, 12), "w"));
    // The window takes screen rows 3..12 and columns 10..39.
    const struct {
        int x, y;
        bool shaded;
    } cells[] = {
        {40, 3, false}, {40, 4, true}, {41, 12, true}, {42, 4, false},  // right edge
        {11, 13, false}, {12, 13, true}, {41, 13, true}, {42, 13, false},  // bottom edge
        {39, 12, false},                                                 // the window itself
    };
    for (const auto& c : cells) {
        const terminal::Cell cell = t.cell(c.x, c.y);
        if (c.shaded) {
            EXPECT_EQ(cell.attr, AppColors::shadow) << c.x << "," << c.y;
            EXPECT_EQ(cell.ch, AppColors::desktopPattern) << c.x << "," << c.y;
        } else {
            EXPECT_NE(cell.attr, AppColors::shadow) << c.x << "," << c.y;
        }
    }
}

TEST(Drawing, WritesAreClippedToEveryOwner) {
    CoreApp t;
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(5, 5, 15, 10), "w"));
    // A line wider than the window and starting left of it.
    auto* line = w->insert(std::make_unique<TextLine>(Rect(-3, 2, 30, 3), std::string(33, 'x')));
    line->drawView();
    EXPECT_EQ(Glyphs(t, 0, 8, 5), "░░░░░");
    EXPECT_EQ(Glyphs(t, 5, 8, 10), "xxxxxxxxxx") << "over the frame: the line is a subview above it";
    EXPECT_EQ(t.cell(15, 8).attr, AppColors::shadow) << "the window's shadow, not the line";
    EXPECT_EQ(t.cell(17, 8).ch, AppColors::desktopPattern);
    // A window pushed partly off the desktop draws nothing onto the status line.
    w->moveTo(5, 20);
    EXPECT_EQ(t.row(24).substr(0, std::string(" Alt-X Выход ").size()), " Alt-X Выход ");
}

TEST(Drawing, UnchangedCellsLeaveTheScreenCleanAndCostNoTerminalWrite) {
    CoreApp t;
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 50, 5), "w"));
    auto* line = w->insert(std::make_unique<TextLine>(Rect(2, 1, 48, 2), "same"));
    t.app->flushScreen();
    const int flushes = t.backend.flushCount();
    line->drawView();
    EXPECT_FALSE(t.app->screen().dirty);
    (void)t.next();  // a fetch sends a dirty screen; this one is clean
    EXPECT_EQ(t.backend.flushCount(), flushes);
    line->text = "diff";
    line->drawView();
    EXPECT_TRUE(t.app->screen().dirty);
    (void)t.next();
    EXPECT_EQ(t.backend.flushCount(), flushes + 1);
    EXPECT_EQ(Glyphs(t, 2, 2, 4), "diff");
}

TEST(Drawing, ColoursComeFromTheNearestWindow) {
    CoreApp t;
    auto* blue = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 20, 5), "b"));
    auto* gray = t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 6, 20, 11), "g"));
    auto* odd = t.app->insertWindow(std::make_unique<Window>(Rect(30, 0, 50, 5), "o"));
    odd->palette = 7;
    odd->drawView();
    auto* inBlue = blue->insert(std::make_unique<View>(Rect(1, 1, 2, 2)));
    auto* inGray = gray->insert(std::make_unique<View>(Rect(1, 1, 2, 2)));
    auto* inOdd = odd->insert(std::make_unique<View>(Rect(1, 1, 2, 2)));
    EXPECT_EQ(inBlue->colors().interior, 0x1F);
    EXPECT_EQ(inGray->colors().frameActive, 0x7F);
    EXPECT_EQ(inOdd->colors().interior, AppColors::fault);
    EXPECT_EQ(t.cell(40, 3).attr, AppColors::fault);
    View loose(Rect(0, 0, 1, 1));
    EXPECT_EQ(&loose.colors(), &SchemeFor(wpGrayWindow));
}

TEST(Drawing, TheDesktopIsShadedAndTheCursorShowsOnlyWhereItsViewIsExposed) {
    CoreApp t;
    EXPECT_EQ(t.cell(0, 1).ch, AppColors::desktopPattern);
    EXPECT_EQ(t.cell(79, 23).attr, AppColors::desktop);

    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 30, 8), "w"));
    auto* field = w->insert(std::make_unique<core_test::Probe>(Rect(2, 2, 20, 3)));
    field->setCursor(3, 0);
    field->showCursor();
    t.app->flushScreen();
    EXPECT_TRUE(t.backend.lastScreen().cursorVisible);
    EXPECT_EQ(t.backend.lastScreen().cursor, (Point{5, 3}));
    // A window that does not take the focus covers the cursor's cell: the cursor hides.
    auto over = std::make_unique<Window>(Rect(1, 1, 20, 5), "over");
    over->options &= static_cast<std::uint16_t>(~ofSelectable);
    Window* cover = t.app->insertWindow(std::move(over));
    ASSERT_TRUE(field->getState(sfFocused));
    t.app->flushScreen();
    EXPECT_FALSE(t.backend.lastScreen().cursorVisible);
    cover->moveTo(40, 10);
    t.app->flushScreen();
    EXPECT_TRUE(t.backend.lastScreen().cursorVisible);
}
