// What the user does while a run polls, and which poll answers true: each action is given at
// the tenth poll of the data copy of a real run over a recorded tape, and the answers of
// that poll and the ones after it are compared with the table of the poll's contract.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "engine/progress_info.h"
#include "support/tape_run.h"
#include "ui/abort_poll.h"
#include "ui/progress_dialog.h"

namespace korvel::testing {
namespace {

using twin::Event;
using twin::Point;

// The n-th poll in the copy's phase; the first is the one after the header summary is shown,
// before any data byte is read.
constexpr int kActionCopyPoll = 10;
constexpr std::size_t kHeaderBytes = 22;

// The window's button, where a user would click it.
Point StopButtonCell(TReaderApp& app) { return OnScreen(*app.ProgressWindow, {18, 12}); }

struct PollRow {
    const char* action;
    std::function<void(AppHarness&)> give;
    // The answers of the poll that takes the action and of those after it. The poll after a
    // true one is the final wait's first: false there means a second press is needed.
    std::vector<bool> answers;
    // Data bytes in the LVT file at the end: all 256, or those written before the copy stopped.
    std::size_t dataBytes;
};

void PrintTo(const PollRow& row, std::ostream* os) { *os << row.action; }

class AbortPollTable : public ::testing::TestWithParam<PollRow> {};

TEST_P(AbortPollTable, AnswersAtThePollTheTableNames) {
    const PollRow& row = GetParam();
    RecordedTape tape;
    AppHarness h;
    long actionPoll = -1;
    int copyPolls = 0;
    bool finalWaitReached = false;
    h.watch.beforePoll = [&](std::size_t poll) {
        if (PhaseIs("Загрузка файла...") && ++copyPolls == kActionCopyPoll) {
            actionPoll = static_cast<long>(poll);
            row.give(h);
        }
        // A key that cancels nothing waits for the final wait's first poll, so that poll
        // answers from what the action left behind (a put-back event comes first), not from
        // the Esc the harness gives a final wait that finds no input.
        if (PhaseIs("Всё! Жмите кнопку...") && !finalWaitReached) {
            finalWaitReached = true;
            h.terminal.pushText("x");
        }
    };
    ReadWithDefaults(h);

    ASSERT_GE(actionPoll, 0) << "the run never reached its tenth copy poll";
    const auto& answers = h.watch.answers;
    ASSERT_GE(answers.size(), static_cast<std::size_t>(actionPoll) + row.answers.size());
    for (long i = 0; i < actionPoll; ++i) EXPECT_FALSE(answers[i]) << "poll " << i << " before the action";
    for (std::size_t d = 0; d < row.answers.size(); ++d)
        EXPECT_EQ(answers[actionPoll + static_cast<long>(d)], row.answers[d]) << "poll " << d << " after the action";

    const Bytes written = ReadBytes(tape.dir.path() / "OUT.LVT");
    ASSERT_EQ(written.size(), kHeaderBytes + row.dataBytes);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), tape.lvt.begin()));
    EXPECT_EQ(h.watch.windowsOpened, 1);
    EXPECT_EQ(h.watch.windowsClosed, 1);
    EXPECT_EQ(h.app.ProgressWindow, nullptr);
    EXPECT_EQ(h.stepsLeft(), 0u);
}

// Copy polls before the action: 8 (the first poll of the phase comes before the copy), so the
// bytes written when the copy stops at the action's poll are 8, at the next one 9, and so on.
constexpr std::size_t kStoppedAtAction = kActionCopyPoll - 2;

INSTANTIATE_TEST_SUITE_P(
    WhileTheCopyPolls, AbortPollTable,
    ::testing::Values(
        PollRow{"nothing", [](AppHarness&) {}, {false, false, false}, 256},
        PollRow{"press on the button released inside it",
                [](AppHarness& h) {
                    const Point p = StopButtonCell(h.app);
                    h.give(Event::Mouse(twin::evMouseDown, p));
                    h.terminal.pushEvent(Event::Mouse(twin::evMouseUp, p, 0));
                },
                {false, true, false}, kStoppedAtAction + 1},
        PollRow{"press on the button released outside it",
                [](AppHarness& h) {
                    const Point p = StopButtonCell(h.app);
                    h.give(Event::Mouse(twin::evMouseDown, p));
                    h.terminal.pushEvent(Event::Mouse(twin::evMouseMove, {5, 20}));
                    h.terminal.pushEvent(Event::Mouse(twin::evMouseUp, {5, 20}, 0));
                },
                {false, false, false, false}, 256},
        PollRow{"Space", [](AppHarness& h) { h.give(Event::Key(twin::kbSpace)); }, {false, true, false},
                kStoppedAtAction + 1},
        PollRow{"Enter", [](AppHarness& h) { h.give(Event::Key(twin::kbEnter)); }, {false, false, true, false},
                kStoppedAtAction + 2},
        // The copy of the cancel command that Esc leaves ends the final wait: no second key.
        PollRow{"Esc", [](AppHarness& h) { h.give(Event::Key(twin::kbEsc)); }, {true, true}, kStoppedAtAction}),
    [](const ::testing::TestParamInfo<PollRow>& row) {
        std::string name;
        for (const char* c = row.param.action; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
        return name;
    });

// Esc in the final wait ends it at that very poll, and its copy is left for whoever fetches
// next: the main loop, where nothing handles it.
TEST(AbortPoll, EscInTheFinalWaitAnswersAtOnceAndLeavesItsCopy) {
    RecordedTape tape;
    AppHarness h;
    std::size_t finalPolls = 0;
    h.watch.beforePoll = [&](std::size_t) {
        if (PhaseIs("Всё! Жмите кнопку...") && ++finalPolls == 1) h.give(Event::Key(twin::kbEsc));
    };
    ReadWithDefaults(h);
    EXPECT_EQ(finalPolls, 1u);
    EXPECT_TRUE(h.watch.answers.back());
    Event next;
    h.app.getEvent(next);
    EXPECT_EQ(next.what, twin::evCommand);
    EXPECT_EQ(next.code, twin::cmCancel);
    h.app.handleEvent(next);
    EXPECT_EQ(h.app.ProgressWindow, nullptr);
    EXPECT_EQ(h.app.desktop()->subviews().size(), 0u);
}

// With no input the poll answers false, and what it does is redraw the window from
// ProgressInfo as it stands now: a value changed between two polls shows at the next.
TEST(AbortPoll, RedrawsTheLinesFromProgressInfoAndAnswersFalseWithoutInput) {
    RecordedTape tape;
    AppHarness h;
    bool checked = false;
    int copyPolls = 0;
    h.watch.beforePoll = [&](std::size_t) {
        if (!PhaseIs("Загрузка файла...") || ++copyPolls != 5) return;
        TReaderApp& app = h.app;
        const int row = app.ProgressWindow->makeGlobal({0, 6}).y;
        const std::string before = ScreenRow(app, row);
        const std::int32_t pos = ProgressInfo.SamplePos;
        EXPECT_NE(before.find("Текущий сэмпл:"), std::string::npos) << before;
        ProgressInfo.InfoText->assign(Cp("ЗАМЕНА"));
        EXPECT_EQ(ScreenRow(app, row + 3).find("ЗАМЕНА"), std::string::npos) << "drawn before the poll";
        EXPECT_FALSE(PollAbort(app));
        EXPECT_NE(ScreenRow(app, row).find("Текущий сэмпл: " + std::to_string(pos)), std::string::npos)
            << ScreenRow(app, row);
        EXPECT_NE(ScreenRow(app, row + 3).find("Информация:    ЗАМЕНА"), std::string::npos) << ScreenRow(app, row + 3);
        checked = true;
    };
    ReadWithDefaults(h);
    EXPECT_TRUE(checked);
}

// The terminal resized during the copy: the poll that reads the change lays the screen out
// again, the window centred in the new desktop, and the run goes on to its end with every
// byte written; the lines go on showing the run where the window now stands.
TEST(AbortPoll, ATerminalResizedDuringTheCopyMovesTheWindowAndTheRunGoesOn) {
    RecordedTape tape;
    AppHarness h;
    int copyPolls = 0;
    bool checked = false;
    h.watch.beforePoll = [&](std::size_t) {
        if (PhaseIs("Загрузка файла...") && ++copyPolls == kActionCopyPoll) h.terminal.pushResize(100, 30);
        if (!PhaseIs("Всё! Жмите кнопку...") || checked) return;
        checked = true;
        h.terminal.pushText("x");  // the poll's input, so that it is not the harness's Esc
        EXPECT_FALSE(PollAbort(h.app));
        TReaderApp& app = h.app;
        ASSERT_EQ(app.screen().width(), 100);
        ASSERT_EQ(app.screen().height(), 30);
        // A desktop of 100 by 28 below the menu bar: the 40 by 15 window at (30,6).
        EXPECT_EQ(app.ProgressWindow->origin.x, 30);
        EXPECT_EQ(app.ProgressWindow->origin.y, 6);
        EXPECT_EQ(ScreenRow(app, 29).rfind(" Alt-X Выход ", 0), 0u) << ScreenRow(app, 29);
        EXPECT_NE(ScreenRow(app, 1 + 6 + 8).find("║ Операция:      Всё! Жмите кнопку..."), std::string::npos)
            << ScreenRow(app, 15);
        EXPECT_EQ(app.screen().at(30, 15).ch, '\xBA') << "the window's left border";
        EXPECT_NE(ScreenRow(app, 1 + 6 + 10).find("KC:            "), std::string::npos) << ScreenRow(app, 17);
    };
    ReadWithDefaults(h);
    EXPECT_TRUE(checked);
    ASSERT_FALSE(h.watch.answers.empty());
    for (std::size_t i = 0; i + 1 < h.watch.answers.size(); ++i) EXPECT_FALSE(h.watch.answers[i]) << "poll " << i;
    EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), tape.lvt);
    EXPECT_EQ(h.app.desktop()->subviews().size(), 0u);
}

// The actions that open a loop of their own inside the poll: the poll that takes them waits
// for that loop, answers false, and the run goes on to its end with every byte written.
class AbortPollModal : public ::testing::Test {
protected:
    // A step to take when a loop waits for input inside the poll `afterAction` polls after
    // the one that took the action.
    struct Inside {
        long afterAction;
        std::function<void()> step;
    };

    // Gives the event `action` makes at the tenth copy poll; the steps run, in turn, each
    // time a loop waits for input inside the poll they name, the run standing still.
    void runWith(const std::function<Event()>& action, std::vector<Inside> inside) {
        int copyPolls = 0;
        h.watch.beforePoll = [&, inside](std::size_t poll) {
            samplePosAtPoll = ProgressInfo.SamplePos;
            if (!PhaseIs("Загрузка файла...") || ++copyPolls != kActionCopyPoll) return;
            actionPoll = static_cast<long>(poll);
            h.give(action());
            for (const Inside& in : inside)
                h.whenWaiting([this, in] {
                    EXPECT_EQ(static_cast<long>(h.watch.answers.size()), actionPoll + in.afterAction)
                        << "not inside the poll";
                    EXPECT_EQ(ProgressInfo.SamplePos, samplePosAtPoll) << "the run went on";
                    in.step();
                });
        };
        ReadWithDefaults(h);
        ASSERT_GE(actionPoll, 0);
        EXPECT_EQ(h.stepsLeft(), 0u);
        for (std::size_t i = 0; i + 1 < h.watch.answers.size(); ++i)
            EXPECT_FALSE(h.watch.answers[i]) << "poll " << i << ", the action's was " << actionPoll;
        EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), tape.lvt);
        EXPECT_EQ(h.watch.settingsDialogs, 1);
    }

    RecordedTape tape;
    AppHarness h;
    long actionPoll = -1;
    std::int32_t samplePosAtPoll = 0;  // as the poll going on found it
};

TEST_F(AbortPollModal, F1ShowsTheAboutBoxAndEscThereOnlyClosesTheBox) {
    runWith([] { return Event::Key(twin::kbF1); }, {{0, [this] {
                EXPECT_TRUE(ScreenHas(h.app, "KORVEL 0.11"));
                EXPECT_TRUE(ScreenHas(h.app, "Information"));
                h.terminal.pushKey(twin::kbEsc);
            }}});
    EXPECT_FALSE(ScreenHas(h.app, "KORVEL 0.11"));
}

// F10 opens the menu; "Прочитать" picked there reaches the handler at the next poll and does
// not start a second run inside the first.
TEST_F(AbortPollModal, F10OpensTheMenuAndTheReadCommandPickedThereIsIgnored) {
    runWith([] { return Event::Key(twin::kbF10); }, {{0, [this] {
                // The menu is open on its first item, drawn highlighted.
                EXPECT_EQ(ScreenAttr(h.app, 2, 0), 0x20) << ScreenRow(h.app, 0);
                h.terminal.pushKey(twin::kbEnter);
            }}});
    EXPECT_FALSE(h.watch.answers[static_cast<std::size_t>(actionPoll) + 1]);
}

TEST_F(AbortPollModal, AltXLetsTheRunGoOnAndOnlyMarksTheMainLoopToEnd) {
    EXPECT_FALSE(h.app.quitRequested());
    runWith([] { return Event::Key(twin::kbAltX); }, {});
    EXPECT_TRUE(h.app.quitRequested());
}

// A click on the menu bar opens the menu inside the poll; the item released on there is
// fetched by the next poll, which shows the About box inside itself.
TEST_F(AbortPollModal, AClickOnTheMenuBarOpensTheMenuAndItsPickComesAtTheNextPoll) {
    runWith([] { return Event::Mouse(twin::evMouseDown, {3, 0}); },
            {{0, [this] { h.terminal.pushEvent(Event::Mouse(twin::evMouseMove, {15, 0})); }},
             {0, [this] { h.terminal.pushEvent(Event::Mouse(twin::evMouseUp, {15, 0}, 0)); }},
             {1, [this] {
                  EXPECT_TRUE(ScreenHas(h.app, "KORVEL 0.11"));
                  h.terminal.pushKey(twin::kbEnter);
              }}});
}

// A click on "Alt-X Выход": the status line follows the press, and its quit command is
// fetched by the next poll; the run goes on all the same.
TEST_F(AbortPollModal, AClickOnTheQuitItemIsTakenByTheNextPollAndTheRunGoesOn) {
    bool quitBeforeNextPoll = true;
    runWith([] { return Event::Mouse(twin::evMouseDown, {3, 24}); },
            {{0, [this, &quitBeforeNextPoll] {
                 quitBeforeNextPoll = h.app.quitRequested();
                 h.terminal.pushEvent(Event::Mouse(twin::evMouseUp, {3, 24}, 0));
             }}});
    EXPECT_FALSE(quitBeforeNextPoll);
    EXPECT_TRUE(h.app.quitRequested());
}

// Dragging the window by its top border: the move loop runs inside the poll, the run waits,
// and it goes on once the button is released, the window where it was dropped.
TEST_F(AbortPollModal, DraggingTheWindowMakesTheRunWait) {
    twin::Point grab, originBefore;
    runWith(
        [&] {
            originBefore = h.app.ProgressWindow->origin;
            grab = OnScreen(*h.app.ProgressWindow, {8, 0});
            return Event::Mouse(twin::evMouseDown, grab);
        },
        {{0, [&] { h.terminal.pushEvent(Event::Mouse(twin::evMouseMove, grab + twin::Point{-12, 3})); }},
         {0, [&] {
              const twin::Point moved = h.app.ProgressWindow->origin;
              EXPECT_EQ(moved.x, originBefore.x - 12);
              EXPECT_EQ(moved.y, originBefore.y + 3);
              h.terminal.pushEvent(Event::Mouse(twin::evMouseUp, grab + twin::Point{-12, 3}, 0));
          }}});
}

}  // namespace
}  // namespace korvel::testing
