// Focus inside a group: insertion, Tab order, wrapping, the focus broadcasts and the
// press that selects before it acts.
#include <gtest/gtest.h>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;
using core_test::Probe;

namespace {

// Each test gets its own dialog, already on the desktop when the probes go in. Insertion order a,
// label, b, c is the Tab order the tests walk; label is built so that it cannot be selected, and
// c, inserted last, starts out current. The pointers are borrowed: insert takes over each view, so
// they are good only while the app passed in lives.
struct DialogWithProbes {
    explicit DialogWithProbes(CoreApp& t) {
        dialog = static_cast<Dialog*>(t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 0, 40, 12), "d")));
        a = dialog->insert(std::make_unique<Probe>(Rect(2, 2, 10, 3)));
        label = dialog->insert(std::make_unique<Probe>(Rect(2, 4, 10, 5), 0, false));
        b = dialog->insert(std::make_unique<Probe>(Rect(2, 6, 10, 7)));
        c = dialog->insert(std::make_unique<Probe>(Rect(2, 8, 10, 9)));
    }
    Dialog* dialog;
    Probe *a, *label, *b, *c;
};

}  // namespace

TEST(Focus, InsertionOfASelectableViewMakesItCurrentOthersDoNot) {
    CoreApp t;
    DialogWithProbes d(t);
    EXPECT_EQ(d.dialog->current(), d.c);
    EXPECT_TRUE(d.c->getState(sfSelected | sfFocused));
    EXPECT_FALSE(d.a->getState(sfFocused));
    EXPECT_FALSE(d.label->getState(sfSelected));
    EXPECT_EQ(t.app->desktop()->current(), d.dialog);
    EXPECT_TRUE(d.dialog->getState(sfActive));
}

TEST(Focus, TabAndShiftTabFollowInsertionOrderSkipUnselectableAndWrap) {
    CoreApp t;
    DialogWithProbes d(t);
    d.dialog->selectNext(true);  // from the last inserted: wraps to the first
    EXPECT_EQ(d.dialog->current(), d.a);
    // Each row starts from the view the row before left current, so the order matters. From a, Tab
    // gives b, c and then a again by wrapping; Shift-Tab wraps back to c, then gives b and a.
    // label sits between a and b but is never expected.
    const struct {
        std::uint16_t key;
        View* expected;
    } steps[] = {
        {kbTab, d.b}, {kbTab, d.c}, {kbTab, d.a}, {kbShiftTab, d.c}, {kbShiftTab, d.b}, {kbShiftTab, d.a},
    };
    for (const auto& s : steps) {
        Event e = Event::Key(s.key);
        d.dialog->handleEvent(e);
        EXPECT_EQ(e.what, evNothing);
        EXPECT_EQ(d.dialog->current(), s.expected);
    }
}

TEST(Focus, DisabledAndHiddenViewsAreSkipped) {
    CoreApp t;
    DialogWithProbes d(t);
    // Starting from a puts the disabled b next in line, so reaching c shows that b was passed
    // over.
    d.a->select();
    d.b->setState(sfDisabled, true);
    d.dialog->selectNext(true);
    EXPECT_EQ(d.dialog->current(), d.c);
    // Now a is hidden, b disabled and label unselectable. With no other candidate, selectNext has
    // to leave c current rather than leave the dialog with no current view.
    d.a->setState(sfVisible, false);
    d.dialog->selectNext(true);
    EXPECT_EQ(d.dialog->current(), d.c) << "nothing else can take the focus";
}

TEST(Focus, ChangesAreBroadcastToTheOwnersSubviews) {
    CoreApp t;
    DialogWithProbes d(t);
    // Building the fixture already moved the focus about, so that news is dropped before the
    // change under test.
    for (Probe* p : {d.a, d.label, d.b, d.c}) p->focusNews.clear();
    d.a->select();
    // The release comes before the receipt, and each message carries the view it is about: c loses
    // the focus, then a gains it.
    const std::vector<std::pair<std::uint16_t, void*>> expected = {{cmReleasedFocus, d.c}, {cmReceivedFocus, d.a}};
    EXPECT_EQ(d.c->focusNews, expected);
    EXPECT_EQ(d.label->focusNews, expected) << "views that cannot be focused hear it too";
}

TEST(Focus, KeysGoToTheFocusedViewOnly) {
    CoreApp t;
    DialogWithProbes d(t);
    d.a->select();
    // Anything recorded during set-up or by select would spoil the count of exactly one event
    // below.
    d.a->seen.clear();
    d.c->seen.clear();
    t.backend.pushKey('q');
    Event e = t.next();
    t.app->handleEvent(e);
    ASSERT_EQ(d.a->seen.size(), 1u);
    EXPECT_EQ(d.a->seen[0].code, 'q');
    EXPECT_TRUE(d.c->seen.empty());
}

TEST(Focus, APressOnAnUnselectedViewSelectsItAndIsConsumedUnlessFirstClick) {
    for (bool firstClick : {false, true}) {
        CoreApp t;
        DialogWithProbes d(t);
        // With this option the press that selects the view is also handed to it; without it, the
        // press is used up by the selecting.
        if (firstClick) d.a->options |= ofFirstClick;
        d.a->seen.clear();
        Event e = Event::Mouse(evMouseDown, d.a->makeGlobal({1, 0}));
        t.app->handleEvent(e);
        EXPECT_EQ(d.dialog->current(), d.a);
        // Looks for the press anywhere in the record, so other events that come with the selection
        // do not matter.
        const bool delivered = std::any_of(d.a->seen.begin(), d.a->seen.end(),
                                           [](const Event& s) { return s.what == evMouseDown; });
        EXPECT_EQ(delivered, firstClick);
        EXPECT_EQ(e.what == evNothing, !firstClick);
    }
}

TEST(Focus, APressOnABackWindowBringsItForward) {
    CoreApp t;
    auto* back = t.app->insertWindow(std::make_unique<Window>(Rect(0, 0, 30, 10), "back"));
    auto* front = t.app->insertWindow(std::make_unique<Window>(Rect(10, 5, 40, 15), "front"));
    EXPECT_EQ(t.app->desktop()->current(), front);
    EXPECT_FALSE(back->getState(sfActive));
    // Desktop row 5 is screen row 6. Column 20 lies in both windows, back spanning columns 0 to 29
    // and front 10 to 39, so this cell shows whichever is on top: front's border now, back's
    // interior later.
    EXPECT_EQ(t.cell(20, 6).ch, '\xCD') << "the front window's active top border";
    // Column 1 of back lies left of front's first column, 10, so the press hits back although
    // front is on top.
    Event e = Event::Mouse(evMouseDown, back->makeGlobal({1, 2}));
    t.app->handleEvent(e);
    EXPECT_EQ(t.app->desktop()->current(), back);
    EXPECT_TRUE(back->getState(sfActive));
    EXPECT_FALSE(front->getState(sfActive));
    // The back window is now on top: its interior covers the front one's top border.
    EXPECT_EQ(t.cell(20, 6).ch, ' ');
    EXPECT_EQ(t.cell(20, 6).attr, SchemeFor(wpBlueWindow).interior);
}

TEST(Dispatch, FocusedEventsGoToPreProcessThenTheCurrentViewThenPostProcess) {
    // Writes its name for each key that reaches it uncleared, so the log gives the order of
    // delivery. The log is borrowed and must outlive the group holding the views.
    struct Logger : View {
        Logger(const Rect& r, std::string n, std::vector<std::string>* l, std::uint16_t opts, bool clears)
            : View(r), name(std::move(n)), log(l), clearsKeys(clears) {
            options |= opts;
        }
        void handleEvent(Event& e) override {
            View::handleEvent(e);
            if (e.what != evKeyDown) return;
            log->push_back(name);
            if (clearsKeys) clearEvent(e);
        }
        std::string name;
        std::vector<std::string>* log;
        bool clearsKeys;
    };
    for (const char* clearer : {"", "pre", "current"}) {
        std::vector<std::string> log;
        Group g(Rect(0, 0, 40, 10));
        auto add = [&](const char* name, std::uint16_t opts) {
            // The comparison goes through std::string because comparing two char pointers would
            // compare addresses, not text.
            g.insert(std::make_unique<Logger>(Rect(0, 0, 1, 1), name, &log, opts, std::string(clearer) == name));
        };
        // The views go in out of phase order, so a log of pre, current, post can only come from
        // their options. "other" has no option at all: it neither becomes current nor takes part
        // in a phase, and is missing from every expected log.
        add("post", ofPostProcess);
        add("current", ofSelectable);
        add("pre", ofPreProcess);
        add("other", 0);
        Event e = Event::Key('k');
        g.handleEvent(e);
        std::vector<std::string> expected = {"pre", "current", "post"};
        // A cleared key stops there: the phases after the clearing view never see it.
        if (std::string(clearer) == "pre") expected = {"pre"};
        if (std::string(clearer) == "current") expected = {"pre", "current"};
        EXPECT_EQ(log, expected) << "cleared by '" << clearer << "'";
    }
}
