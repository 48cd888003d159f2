// The application's non-waiting fetch: its order of preference, the one-slot put-back, the
// empty event, and the status line's first look at keys and presses on itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;

namespace {

// A terminal that has several inputs waiting at once, as a real one has after a burst.
class BurstBackend : public terminal::HeadlessBackend {
public:
    // Hands over the whole queue in one call and empties it, so a later fetch with no new input
    // finds nothing. The timeout is ignored, as everything is already waiting.
    void readInput(std::deque<Event>& out, int timeoutMs) override {
        (void)timeoutMs;
        for (const Event& e : waiting) out.push_back(e);
        waiting.clear();
    }
    std::deque<Event> waiting;
};

// Checks the fields as well as the kind, because a fetch writes into an event the caller may have
// used before. In the first test the event passed in last held a key, so a code left over from it
// would show here.
void ExpectEmpty(const Event& e) {
    EXPECT_EQ(e.what, evNothing);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.info, nullptr);
    EXPECT_EQ(e.mouse.where, Point{});
    EXPECT_EQ(e.mouse.buttons, 0);
    EXPECT_FALSE(e.mouse.doubleClick);
}

}  // namespace

TEST(EventFetch, PutBackComesFirstThenMouseThenKeysThenNothing) {
    BurstBackend backend;
    Application app(backend, {});
    // Keys and mouse events are interleaved on purpose: key, press, key, release must come out as
    // press, release, key, key. Mouse events overtake keys but stay in order among themselves.
    backend.waiting = {Event::Key('a'), Event::Mouse(evMouseDown, {10, 10}), Event::Key('b'),
                       Event::Mouse(evMouseUp, {10, 10}, 0)};
    // Put back after the input above was queued, and still expected first.
    app.putEvent(Event::Command(500));
    Event e;
    app.getEvent(e);
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.code, 500);
    std::vector<std::uint16_t> kinds;
    for (int i = 0; i < 4; ++i) {
        app.getEvent(e);
        kinds.push_back(e.what);
    }
    EXPECT_EQ(kinds, (std::vector<std::uint16_t>{evMouseDown, evMouseUp, evKeyDown, evKeyDown}));
    app.getEvent(e);
    ExpectEmpty(e);
}

TEST(EventFetch, PutBackHoldsOneEventAndASecondPutReplacesIt) {
    CoreApp t;
    t.app->putEvent(Event::Command(500));
    t.app->putEvent(Event::Command(501));
    Event e = t.next();
    // The first put, 500, is lost rather than queued behind 501, so the fetch after this one is
    // empty.
    EXPECT_EQ(e.code, 501);
    ExpectEmpty(t.next());
}

TEST(EventFetch, EmptyFetchRunsTheIdleStep) {
    struct CountingApp : Application {
        using Application::Application;
        // Counts the call and then runs the base step, so the application still does its usual
        // idle work.
        void idle() override { ++idles; Application::idle(); }
        int idles = 0;
    };
    terminal::HeadlessBackend backend;
    CountingApp app(backend, {});
    Event e;
    app.getEvent(e);
    app.getEvent(e);
    EXPECT_EQ(app.idles, 2);
    backend.pushKey('x');
    app.getEvent(e);
    EXPECT_EQ(app.idles, 2) << "a fetch that found input runs no idle step";
}

TEST(EventFetch, ClearingKeepsTheWordAndNamesTheClearer) {
    View v(Rect(0, 0, 1, 1));
    Event e = Event::Command(cmCancel);
    // Only the kind becomes evNothing. The code stays readable, and info now points at the view
    // that cleared the event.
    v.clearEvent(e);
    EXPECT_EQ(e.what, evNothing);
    EXPECT_EQ(e.code, cmCancel);
    EXPECT_EQ(e.info, &v);
}

TEST(StatusLineKeys, ItemKeysBecomeTheirCommandsInPlaceHiddenOnesToo) {
    struct Case {
        std::uint16_t key;
        std::uint16_t what;
        std::uint16_t code;
    } cases[] = {
        {kbAltX, evCommand, cmQuit},
        {kbF1, evCommand, core_test::cmSecondItem},  // hidden item
        {kbF10, evCommand, cmMenu},                  // hidden item
        {kbF2, evKeyDown, kbF2},                     // no item: left alone
        {kbEsc, evKeyDown, kbEsc},
    };
    // Each row gets its own application, so no event or state from one key can reach the next.
    for (const Case& c : cases) {
        CoreApp t;
        t.backend.pushKey(c.key);
        const Event e = t.next();
        EXPECT_EQ(e.what, c.what) << std::hex << c.key;
        EXPECT_EQ(e.code, c.code) << std::hex << c.key;
        if (e.what == evCommand) {
            EXPECT_EQ(e.info, nullptr);
        }
    }
}

TEST(StatusLineKeys, ItemsWorkOnlyWhileTheFocusedContextIsInRange) {
    CoreApp t;
    auto* w = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 20, 6), "w"));
    auto* probe = w->insert(std::make_unique<core_test::Probe>(Rect(1, 1, 5, 2)));
    // A context of 7 lies outside the range the status line's items are defined for. The row is
    // read only after idle(), as setting the field draws nothing by itself.
    probe->helpCtx = 7;
    t.app->idle();
    EXPECT_EQ(t.row(24).find("Alt-X"), std::string::npos) << "out of range: nothing shown";
    t.backend.pushKey(kbAltX);
    // With no item in range the key comes through unchanged, with its own kind and code.
    Event e = t.next();
    EXPECT_EQ(e.what, evKeyDown);
    EXPECT_EQ(e.code, kbAltX);

    probe->helpCtx = 0;
    t.app->idle();
    EXPECT_NE(t.row(24).find("Alt-X"), std::string::npos);
    t.backend.pushKey(kbAltX);
    e = t.next();
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.code, cmQuit);
}

TEST(StatusLineMouse, AClickGivesTheItemsCommandOnRelease) {
    CoreApp t;
    // " Alt-X Выход " takes columns 0..12 of the bottom row.
    t.backend.pushClick({3, 24});
    // The press yields an empty event and the command comes with the next fetch, so a caller must
    // not take one empty event to mean that the click had no effect.
    Event e = t.next();
    EXPECT_EQ(e.what, evNothing) << "the press is taken by the status line";
    e = t.next();
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.code, cmQuit);
}

TEST(StatusLineMouse, ReleaseAwayFromTheItemOrAClickOnEmptyRowGivesNothing) {
    CoreApp t;
    // The press lands on the item, but the pointer is at column 30 when the button is released,
    // beyond the item's last column, 12. The press alone must not give the command.
    t.backend.pushEvent(Event::Mouse(evMouseDown, {3, 24}));
    t.backend.pushEvent(Event::Mouse(evMouseMove, {30, 24}));
    t.backend.pushEvent(Event::Mouse(evMouseUp, {30, 24}, 0));
    EXPECT_EQ(t.next().what, evNothing);
    EXPECT_EQ(t.next().what, evNothing);

    // Hidden items take no room: the rest of the row is empty.
    t.backend.pushClick({20, 24});
    EXPECT_EQ(t.next().what, evNothing);
    EXPECT_EQ(t.next().what, evNothing);
}

TEST(StatusLineDrawing, VisibleItemsFromColumnZeroWithHighlightedParts) {
    CoreApp t;
    // The row is UTF-8, so the length is taken from the literal in bytes: these 13 columns are 18
    // bytes, as each of the five Cyrillic letters takes two.
    EXPECT_EQ(t.row(24).substr(0, std::string(" Alt-X Выход ").size()), " Alt-X Выход ");
    // Column 0 is the blank before the text, columns 1 to 5 hold the highlighted "Alt-X", column 6
    // is the blank after it, and column 60 is empty row in the plain colour.
    EXPECT_EQ(t.cell(0, 24).attr, AppColors::menuText);
    EXPECT_EQ(t.cell(1, 24).attr, AppColors::menuHot);   // 'A' of the highlighted part
    EXPECT_EQ(t.cell(5, 24).attr, AppColors::menuHot);   // 'X'
    EXPECT_EQ(t.cell(6, 24).attr, AppColors::menuText);
    EXPECT_EQ(t.cell(60, 24).attr, AppColors::menuText);
}

// Both cases of a letter give the same Alt key, and the way back gives the capital: 'a' returns as
// 'A'. Zero means there is no answer, as for a digit or for a function key.
TEST(KeyHelpers, LettersAndAltKeys) {
    EXPECT_EQ(AltKey('x'), kbAltX);
    EXPECT_EQ(AltKey('X'), kbAltX);
    EXPECT_EQ(ScanCodeOfLetter('q'), 0x10);
    EXPECT_EQ(ScanCodeOfLetter('m'), 0x32);
    EXPECT_EQ(ScanCodeOfLetter('1'), 0);
    EXPECT_EQ(LetterOfAltKey(kbAltX), 'X');
    EXPECT_EQ(LetterOfAltKey(AltKey('a')), 'A');
    EXPECT_EQ(LetterOfAltKey(kbF1), 0);
    EXPECT_EQ(LetterOfAltKey(kbCtrlK), 0) << "a key with a character is no Alt key";
    EXPECT_EQ(LetterOfAltKey(0), 0);
}

TEST(EventFetch, AHeldButtonRepeatsAtItsLastPlaceUntilReleased) {
    CoreApp t;
    t.backend.pushEvent(Event::Mouse(evMouseDown, {40, 12}));
    t.backend.pushEvent(Event::Mouse(evMouseMove, {41, 12}));
    EXPECT_EQ(t.next().what, evMouseDown);
    EXPECT_EQ(t.next().what, evMouseMove);
    EXPECT_EQ(t.next().what, evNothing) << "no repeat before its delay";
    // The wait is in real time and has to outlast the delay before the first repeat; a shorter one
    // would find an empty event, as the fetch above did.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    Event e = t.next();
    EXPECT_EQ(e.what, evMouseAuto);
    // The repeat carries the place of the last move, column 41, and not that of the press, column
    // 40.
    EXPECT_EQ(e.mouse.where, (Point{41, 12}));
    EXPECT_EQ(e.mouse.buttons, mbLeftButton);
    t.backend.pushEvent(Event::Mouse(evMouseUp, {41, 12}, 0));
    EXPECT_EQ(t.next().what, evMouseUp);
    // The same wait that produced a repeat above now produces none, which shows that the release
    // ended it.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(t.next().what, evNothing);
}
