// The menu bar: drawn items, the modal menu by keys and by mouse, the put-back of the
// picked command, and item keys while it is closed.
#include <gtest/gtest.h>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;
using core_test::cmFirstItem;
using core_test::cmSecondItem;

namespace {

// " Прочитать " spans columns 1..11, " О программе " 12..24.
constexpr int kFirstX = 3;
// Column 15 is the third cell of the second item, as column 3 is of the first, so a colour check
// at either reads a letter of the text rather than its padding.
constexpr int kSecondX = 15;

// Opens the menu as the main loop would (F10 through the status line) and runs it on the
// given keys; returns the command it put back, 0 when none.
std::uint16_t PickWithKeys(CoreApp& t, std::vector<std::uint16_t> keys) {
    // The whole script is queued first, because handleEvent below returns only once the menu has
    // closed. Each list used here therefore ends with a key that closes it: Enter, Esc or F10.
    t.backend.pushKey(kbF10);
    for (std::uint16_t k : keys) t.backend.pushKey(k);
    Event e = t.next();
    EXPECT_EQ(e.code, cmMenu);
    t.app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    // The menu does not run the picked command itself but puts it back, so it arrives as the next
    // event.
    const Event back = t.next();
    return back.what == evCommand ? back.code : 0;
}

}  // namespace

TEST(MenuBar, ItemsStartAtColumnOneInTheBarColours) {
    CoreApp t;
    // The length comes from the literal because substr counts bytes, and a Cyrillic letter takes
    // two in UTF-8; a column number would cut the row short. Of the two leading blanks, one is the
    // empty column 0 and one is the item's own padding.
    EXPECT_EQ(t.row(0).substr(0, std::string("  Прочитать  О программе ").size()), "  Прочитать  О программе ");
    EXPECT_EQ(t.cell(0, 0).attr, AppColors::menuText);
    EXPECT_EQ(t.cell(kFirstX, 0).attr, AppColors::menuText);
}

TEST(MenuBar, KeysMoveAndPick) {
    const struct {
        std::vector<std::uint16_t> keys;
        std::uint16_t picked;
    } cases[] = {
        {{kbEnter}, cmFirstItem},
        {{kbRight, kbEnter}, cmSecondItem},
        {{kbRight, kbRight, kbEnter}, cmFirstItem},  // wraps
        {{kbLeft, kbEnter}, cmSecondItem},           // wraps backwards
        {{kbEnd, kbHome, kbEnter}, cmFirstItem},
        {{kbRight, kbEsc}, 0},
        {{'z', kbAltX, kbRight, kbEnter}, cmSecondItem},  // stray keys and commands are ignored
        {{kbF10}, 0},                                     // the menu key again closes it
    };
    // A new app for each row, since a menu reopens on the item last used and would start the next
    // row from there.
    for (const auto& c : cases) {
        CoreApp t;
        EXPECT_EQ(PickWithKeys(t, c.keys), c.picked);
        // This matters for the row with kbAltX: an open menu must swallow that key, not let it
        // quit the program.
        EXPECT_FALSE(t.app->quitRequested());
    }
}

TEST(MenuBar, TheOpenMenuIsHighlightedAndReopensOnTheLastUsedItem) {
    CoreApp t;
    t.backend.pushKey(kbF10);
    Event e = t.next();
    // These checks need the menu open, so they are handed over before handleEvent enters it. They
    // also queue the keys that close it again.
    t.then([&] {
        EXPECT_EQ(t.cell(kFirstX, 0).attr, AppColors::menuSelected);
        EXPECT_EQ(t.cell(kSecondX, 0).attr, AppColors::menuText);
        t.backend.pushKey(kbRight);
        t.backend.pushKey(kbEsc);
    });
    t.app->handleEvent(e);
    EXPECT_EQ(t.cell(kSecondX, 0).attr, AppColors::menuText) << "closed again";
    // Esc cancelled the menu after Right had moved to the second item, yet that position is
    // remembered: Enter alone now picks the second item.
    EXPECT_EQ(PickWithKeys(t, {kbEnter}), cmSecondItem);
}

TEST(MenuBar, AClickOnAnItemPicksItOnRelease) {
    CoreApp t;
    t.backend.pushClick({kSecondX, 0});
    Event e = t.next();
    t.app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    // The very next event is the command, so the menu used up the release as well as the press.
    e = t.next();
    EXPECT_EQ(e.what, evCommand);
    EXPECT_EQ(e.code, cmSecondItem);
}

TEST(MenuBar, DraggingAlongTheBarPicksWhereReleased) {
    CoreApp t;
    t.backend.pushEvent(Event::Mouse(evMouseDown, {kFirstX, 0}));
    t.backend.pushEvent(Event::Mouse(evMouseMove, {kSecondX, 0}));
    t.then([&] {
        EXPECT_EQ(t.cell(kSecondX, 0).attr, AppColors::menuSelected);
        EXPECT_EQ(t.cell(kFirstX, 0).attr, AppColors::menuText);
        // The release is queued only after the colours are checked, so they are read in mid-drag,
        // with the highlight already moved to the second item.
        t.backend.pushEvent(Event::Mouse(evMouseUp, {kSecondX, 0}, 0));
    });
    Event e = t.next();
    t.app->handleEvent(e);
    EXPECT_EQ(t.next().code, cmSecondItem);
}

TEST(MenuBar, ReleasingOffTheBarOrClickingElsewhereClosesWithoutACommand) {
    {
        CoreApp t;
        t.backend.pushEvent(Event::Mouse(evMouseDown, {kFirstX, 0}));
        // Row 10 is well below the bar, so letting go there picks nothing, although the press
        // began on an item.
        t.backend.pushEvent(Event::Mouse(evMouseUp, {kFirstX, 10}, 0));
        Event e = t.next();
        t.app->handleEvent(e);
        EXPECT_EQ(t.next().what, evNothing);
    }
    {
        CoreApp t;
        // Opened by key, so the click's press is the event that closes the menu.
        t.backend.pushKey(kbF10);
        t.backend.pushClick({40, 12});
        Event e = t.next();
        t.app->handleEvent(e);
        EXPECT_EQ(t.next().what, evMouseUp) << "the press closed the menu; its release is left";
        EXPECT_EQ(t.next().what, evNothing);
    }
}

TEST(MenuBar, AnItemsKeyGivesItsCommandWhileClosed) {
    // Without a status line, so the key reaches the bar itself.
    terminal::HeadlessBackend backend;
    Application::Hooks hooks;
    hooks.initMenuBar = [](const Rect& r) {
        return std::make_unique<MenuBar>(Rect(0, 0, r.b.x, 1),
                                         std::vector<MenuItem>{{"Read", kbNoKey, cmFirstItem, 0},
                                                               {"About", kbF1, cmSecondItem, 0},
                                                               {"~Q~uit", kbNoKey, cmQuit, 0}});
    };
    // The app works on this backend, so the backend is declared first and outlives it.
    Application app(backend, hooks);
    using KeyAndCommand = std::pair<std::uint16_t, std::uint16_t>;
    // The two pairs cover both ways to reach an item: F1 is the key given in the "About" entry,
    // while "Quit" has kbNoKey and answers to Alt with its marked letter.
    for (auto [key, command] : {KeyAndCommand{kbF1, cmSecondItem}, KeyAndCommand{AltKey('q'), cmQuit}}) {
        Event e = Event::Key(key);
        app.menuBar()->handleEvent(e);
        EXPECT_EQ(e.what, evNothing);
        Event back;
        app.getEvent(back);
        EXPECT_EQ(back.what, evCommand);
        EXPECT_EQ(back.code, command);
    }
    // A key that belongs to no item must stay uncleared, so that other views can still use it.
    Event other = Event::Key(kbF2);
    app.menuBar()->handleEvent(other);
    EXPECT_EQ(other.what, evKeyDown);
}
