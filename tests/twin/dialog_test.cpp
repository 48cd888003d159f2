// Dialogs run modally on a data record: loading and copying back, refusals, the keys a
// dialog turns into commands, and the commands that end it.
#include <gtest/gtest.h>

#include <cstring>

#include "support/core_app.h"

using namespace twin;
using core_test::CoreApp;
using core_test::Probe;

namespace {

// A dialog whose record is 2 + 3 bytes, in insertion order, with a flag set when it dies.
struct RecordDialog : Dialog {
    // The probes give 2, 0 and 3 bytes, so the record is 5 bytes long: bytes 0 and 1 belong to
    // first, bytes 2 to 4 to second. The dialog owns the probes, so both pointers are good only
    // while it lives.
    explicit RecordDialog(bool* destroyed) : Dialog(Rect(0, 0, 30, 10), "rec"), destroyed_(destroyed) {
        first = insert(std::make_unique<Probe>(Rect(2, 2, 10, 3), 2));
        insert(std::make_unique<Probe>(Rect(2, 3, 10, 4), 0, false));  // no data, like a label
        second = insert(std::make_unique<Probe>(Rect(2, 4, 10, 5), 3));
    }
    ~RecordDialog() override {
        // Tests that don't watch the dialog's end pass null.
        if (destroyed_) *destroyed_ = true;
    }
    bool* destroyed_;
    Probe* first;
    Probe* second;
};

}  // namespace

TEST(ExecuteDialog, LoadsTheRecordRunsModallyAndCopiesBack) {
    CoreApp t;
    bool destroyed = false;
    auto d = std::make_unique<RecordDialog>(&destroyed);
    // Taken before the move, as the unique_ptr is empty afterwards. The steps use it while the
    // dialog runs; after executeDialog returns it dangles.
    RecordDialog* dialog = d.get();
    unsigned char rec[5] = {1, 2, 3, 4, 5};
    // The step has to be queued before executeDialog, which doesn't return until the dialog has
    // ended. It runs from inside the modal loop, where the loaded record can be seen.
    t.then([&] {
        EXPECT_TRUE(dialog->getState(sfModal));
        EXPECT_EQ(dialog->first->bytes, (std::vector<unsigned char>{1, 2}));
        EXPECT_EQ(dialog->second->bytes, (std::vector<unsigned char>{3, 4, 5}));
        // Only the second probe is changed, so the result must show 7, 8, 9 in bytes 2 to 4 and
        // the loaded 1, 2 untouched before them.
        dialog->second->bytes = {7, 8, 9};
        t.backend.pushEvent(Event::Command(cmOK));
    });
    EXPECT_EQ(t.app->executeDialog(std::move(d), rec, sizeof rec), cmOK);
    EXPECT_TRUE(destroyed);
    const unsigned char expected[5] = {1, 2, 7, 8, 9};
    EXPECT_EQ(std::memcmp(rec, expected, sizeof rec), 0);
    EXPECT_TRUE(t.app->desktop()->subviews().empty());
}

// The edit to the first probe is made while the dialog runs and must be lost: Esc becomes
// cmCancel, and that ending skips the copy back.
TEST(ExecuteDialog, CancelLeavesTheRecordAlone) {
    CoreApp t;
    auto d = std::make_unique<RecordDialog>(nullptr);
    RecordDialog* dialog = d.get();
    unsigned char rec[5] = {1, 2, 3, 4, 5};
    t.then([&] {
        dialog->first->bytes = {9, 9};
        t.backend.pushKey(kbEsc);
    });
    EXPECT_EQ(t.app->executeDialog(std::move(d), rec, sizeof rec), cmCancel);
    const unsigned char expected[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(rec, expected, sizeof rec), 0);
}

// cmNo copies back just as cmYes does, so a caller that wants No to discard the edits must do that
// itself.
TEST(ExecuteDialog, OtherEndingCommandsCopyBackAndAreReturned) {
    for (std::uint16_t cmd : {cmYes, cmNo}) {
        // A fresh application for each command, so that no script or window carries over.
        CoreApp t;
        auto d = std::make_unique<RecordDialog>(nullptr);
        RecordDialog* dialog = d.get();
        unsigned char rec[5] = {};
        t.then([&] {
            dialog->first->bytes = {6, 6};
            t.backend.pushEvent(Event::Command(cmd));
        });
        EXPECT_EQ(t.app->executeDialog(std::move(d), rec, sizeof rec), cmd);
        EXPECT_EQ(rec[0], 6);
    }
}

TEST(ExecuteDialog, RefusesAMissingDialogAndARecordOfAnotherSize) {
    CoreApp t;
    // A refusal returns the same cmCancel as a user's cancel, so the caller can't tell them apart
    // by the result.
    EXPECT_EQ(t.app->executeDialog(nullptr, nullptr, 0), cmCancel);
    // One byte below and one above the 5 that the dialog needs. The array holds 6, so the larger
    // size still describes real memory.
    for (std::size_t size : {std::size_t{4}, std::size_t{6}}) {
        bool destroyed = false;
        unsigned char rec[6] = {1, 2, 3, 4, 5, 6};
        // Nothing is scripted: a dialog that ran would starve the script and abort.
        EXPECT_EQ(t.app->executeDialog(std::make_unique<RecordDialog>(&destroyed), rec, size), cmCancel);
        // The dialog was handed over by value, so it is destroyed even when it is refused.
        EXPECT_TRUE(destroyed);
        const unsigned char same[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(std::memcmp(rec, same, sizeof rec), 0);
    }
}

TEST(ExecuteDialog, RefusesADialogThatReportsItselfInvalid) {
    struct Invalid : Dialog {
        Invalid() : Dialog(Rect(0, 0, 10, 5), "") {}
        // Says no to whatever command it is asked about. Nothing is scripted here either, so the
        // refusal has to come before the modal loop starts.
        bool valid(std::uint16_t) override { return false; }
    };
    CoreApp t;
    EXPECT_EQ(t.app->executeDialog(std::make_unique<Invalid>(), nullptr, 0), cmCancel);
}

TEST(ExecuteDialog, CentringOptionsApplyAtInsertion) {
    CoreApp t;
    // The odd width leaves 39 spare columns, which shows that the halving rounds down.
    auto d = std::make_unique<Dialog>(Rect(0, 0, 41, 15), "c");
    d->options |= ofCentered;
    Dialog* dialog = d.get();
    t.then([&] {
        // The desktop is 80 by 23: (80 - 41) div 2 = 19, (23 - 15) div 2 = 4.
        EXPECT_EQ(dialog->origin, (Point{19, 4}));
        t.backend.pushKey(kbEsc);
    });
    t.app->executeDialog(std::move(d), nullptr, 0);
}

TEST(DialogKeys, EscTurnsTheKeyIntoCancelAndPutsACopyBack) {
    CoreApp t;
    auto* d = static_cast<Dialog*>(t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 0, 20, 8), "m")));
    Event e = Event::Key(kbEsc);
    t.app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    // Clearing resets what but leaves code, so a caller can still read there what the key was
    // turned into.
    EXPECT_EQ(e.code, cmCancel) << "the cleared event reads as cancel";
    const Event back = t.next();
    EXPECT_EQ(back.what, evCommand);
    EXPECT_EQ(back.code, cmCancel);
    EXPECT_EQ(back.info, nullptr);
    (void)d;
}

// Unlike Esc, Enter doesn't rewrite the event it came in: the code stays kbEnter, and the
// broadcast is a separate event fetched next.
TEST(DialogKeys, EnterPutsTheDefaultBroadcastBack) {
    CoreApp t;
    t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 0, 20, 8), "m"));
    Event e = Event::Key(kbEnter);
    t.app->handleEvent(e);
    EXPECT_EQ(e.what, evNothing);
    EXPECT_EQ(e.code, kbEnter);
    const Event back = t.next();
    EXPECT_EQ(back.what, evBroadcast);
    EXPECT_EQ(back.code, cmDefault);
}

TEST(DialogKeys, AFocusedViewThatTakesTheKeyComesFirst) {
    CoreApp t;
    auto* d = static_cast<Dialog*>(t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 0, 20, 8), "m")));
    auto* p = d->insert(std::make_unique<Probe>(Rect(1, 1, 5, 2)));
    // The probe takes the key before the dialog's own translation sees it. The code still being
    // kbEsc proves this, since the dialog would have changed it to cmCancel.
    p->consumeKeys = true;
    Event e = Event::Key(kbEsc);
    t.app->handleEvent(e);
    EXPECT_EQ(e.code, kbEsc);
    EXPECT_EQ(t.next().what, evNothing) << "nothing put back";
}

TEST(DialogCommands, AModelessDialogIgnoresTheEndingCommands) {
    CoreApp t;
    t.app->insertWindow(std::make_unique<Dialog>(Rect(0, 0, 20, 8), "m"));
    for (std::uint16_t cmd : {cmOK, cmCancel, cmYes, cmNo}) {
        Event e = Event::Command(cmd);
        // Sent straight to the desktop, so only the desktop and the dialog inside it get a chance
        // to take the command. An event still marked evCommand means neither did.
        t.app->desktop()->handleEvent(e);
        EXPECT_EQ(e.what, evCommand) << cmd;
    }
    EXPECT_EQ(t.app->desktop()->subviews().size(), 1u);
}

TEST(DialogCommands, QuitInsideAModalDialogIsDropped) {
    CoreApp t;
    t.backend.pushKey(kbAltX);  // the status line makes it the quit command
    // The dropped quit doesn't end the dialog, so a later Esc is needed to get out of the modal
    // loop.
    t.then([&] { t.backend.pushKey(kbEsc); });
    EXPECT_EQ(t.app->executeDialog(std::make_unique<Dialog>(Rect(0, 0, 20, 8), "m"), nullptr, 0), cmCancel);
    EXPECT_FALSE(t.app->quitRequested());
}

TEST(DialogCommands, TheCloseIconOfAModalDialogGivesCancel) {
    CoreApp t;
    auto d = std::make_unique<Dialog>(Rect(10, 5, 30, 12), "m");
    Dialog* dialog = d.get();
    t.then([&] {
        // Columns 2..4 of the top row hold "[■]".
        const Point top = dialog->makeGlobal({0, 0});
        std::string glyphs;
        // Cells hold single code page bytes, so the row is gathered first and converted to UTF-8
        // as a whole for the compare.
        for (int x = 0; x < 5; ++x) glyphs += t.cell(top.x + x, top.y).ch;
        EXPECT_EQ(cp866::ToUtf8(glyphs), "╔═[■]");
        t.backend.pushClick(dialog->makeGlobal({3, 0}));
    });
    EXPECT_EQ(t.app->executeDialog(std::move(d), nullptr, 0), cmCancel);
}

TEST(DialogCommands, TheCloseIconOfAModelessWindowClosesIt) {
    CoreApp t;
    bool destroyed = false;
    struct Noted : Window {
        Noted(bool* f) : Window(Rect(10, 5, 30, 12), "w"), flag(f) {}
        ~Noted() override { *flag = true; }
        bool* flag;
    };
    auto* w = t.app->insertWindow(std::make_unique<Noted>(&destroyed));
    // Column 2 is the left bracket, so the whole icon reacts and not just its middle at column 3.
    t.backend.pushClick(w->makeGlobal({2, 0}));
    Event e = t.next();
    t.app->handleEvent(e);  // the press: the frame follows it to the release
    e = t.next();           // the close command it put back
    EXPECT_EQ(e.code, cmClose);
    // The window dies while this command is handled, so w must not be used from here on.
    t.app->handleEvent(e);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(t.app->desktop()->subviews().empty());
}
