// The application shell: its menu bar and status line, the About box, the read command, and
// the main loop from the first key to Alt-X.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "support/app_harness.h"
#include "support/tape_run.h"

namespace korvel::testing {
namespace {

using twin::Event;

TEST(ReaderApp, HasTheMenuBarOnTheTopRowAndTheStatusLineOnTheBottomRow) {
    AppHarness h;
    ASSERT_NE(h.app.menuBar(), nullptr);
    ASSERT_NE(h.app.statusLine(), nullptr);
    EXPECT_TRUE(h.app.menuBar()->getBounds() == twin::Rect(0, 0, 80, 1));
    EXPECT_TRUE(h.app.statusLine()->getBounds() == twin::Rect(0, 24, 80, 25));
    EXPECT_TRUE(h.app.desktop()->getBounds() == twin::Rect(0, 1, 80, 24));
    const auto& items = h.app.menuBar()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, Cp("Прочитать"));
    EXPECT_EQ(items[0].keyCode, 0);
    EXPECT_EQ(items[0].command, 100);
    EXPECT_EQ(items[1].text, Cp("О программе"));
    EXPECT_EQ(items[1].keyCode, twin::kbF1);
    EXPECT_EQ(items[1].command, 102);
    h.app.redraw();
    EXPECT_EQ(ScreenRow(h.app, 0).find(" Прочитать  О программе "), 1u) << ScreenRow(h.app, 0);
    EXPECT_EQ(ScreenRow(h.app, 24).rfind(" Alt-X Выход ", 0), 0u) << ScreenRow(h.app, 24);
}

// The About box: the information kind with its one OK button, 40 by 9 in the middle of the
// desktop, the text as given, four blanks included.
void ExpectAboutBox(AppHarness& h) {
    const auto& s = h.app.screen();
    EXPECT_NE(ScreenRow(h.app, 8).find("Information"), std::string::npos) << ScreenRow(h.app, 8);
    const std::string text = "    KORVEL 0.11";
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(s.at(23 + static_cast<int>(i), 10).ch, text[i]);
    EXPECT_NE(ScreenRow(h.app, 14).find("OK"), std::string::npos) << ScreenRow(h.app, 14);
    // Its frame from (20,8) to (59,16): 40 columns and 9 rows.
    EXPECT_EQ(s.at(20, 8).ch, '\xC9') << ScreenRow(h.app, 8);
    EXPECT_EQ(s.at(59, 16).ch, '\xBC') << ScreenRow(h.app, 16);
    EXPECT_NE(s.at(60, 16).ch, '\xBC');
}

// From the first key to Alt-X in the main loop: F1 and "О программе" show the About box;
// a stray key and a click on the empty desktop change nothing; Alt-X ends the loop.
TEST(ReaderApp, MainLoopShowsTheAboutBoxDropsStrayEventsAndQuitsOnAltX) {
    AppHarness h;
    h.terminal.pushKey(twin::kbF1);
    h.whenWaiting([&h] {
        ExpectAboutBox(h);
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([&h] {
        EXPECT_FALSE(ScreenHas(h.app, "KORVEL"));
        h.terminal.pushKey(twin::kbF10);
        h.terminal.pushKey(twin::kbRight);
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([&h] {
        ExpectAboutBox(h);
        h.terminal.pushKey(twin::kbEsc);
    });
    h.whenWaiting([&h] {
        EXPECT_FALSE(ScreenHas(h.app, "KORVEL"));
        h.terminal.pushText("q");
        h.terminal.pushClick({5, 20});
        h.terminal.pushEvent(Event::Command(555));
    });
    h.whenWaiting([&h] {
        EXPECT_EQ(h.app.desktop()->subviews().size(), 0u) << "something opened";
        EXPECT_FALSE(h.app.quitRequested());
        h.terminal.pushKey(twin::kbAltX);
    });
    h.app.run();
    EXPECT_TRUE(h.app.quitRequested());
    EXPECT_EQ(h.stepsLeft(), 0u);
    EXPECT_EQ(h.watch.settingsDialogs, 0);
}

// A whole session: F10 and Enter choose "Прочитать", Enter accepts the defaults, Alt-X is
// pressed during the copy. The run goes on to its end and its final wait, and the program
// quits once the run has returned, without taking further input.
TEST(ReaderApp, AltXDuringARunQuitsOnlyAfterTheRunHasReturned) {
    RecordedTape tape;
    AppHarness h;
    h.terminal.pushKey(twin::kbF10);
    h.terminal.pushKey(twin::kbEnter);
    h.whenWaiting([&h] {
        EXPECT_TRUE(ScreenHas(h.app, "Начальные данные"));
        h.terminal.pushKey(twin::kbEnter);
    });
    int copyPolls = 0;
    bool quitSeenInFinalWait = false;
    h.watch.beforePoll = [&](std::size_t) {
        if (PhaseIs("Загрузка файла...") && ++copyPolls == 20) h.give(Event::Key(twin::kbAltX));
        if (PhaseIs("Всё! Жмите кнопку...")) quitSeenInFinalWait = h.app.quitRequested();
    };
    h.app.run();
    EXPECT_TRUE(quitSeenInFinalWait);
    EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), tape.lvt);
    EXPECT_EQ(h.watch.windowsOpened, 1);
    EXPECT_EQ(h.watch.windowsClosed, 1);
    EXPECT_EQ(h.stepsLeft(), 0u);
    EXPECT_TRUE(h.terminal.scriptEmpty());
}

// A signal asking the program to end (SIGTERM, SIGHUP), given in the copy, in the settings
// dialog or in the final wait: the run ends as "Хватит!" would end it there, the window closes
// with no further press, the bytes decoded up to the stop are in the file, and the main loop
// ends once the run has returned.
TEST(ReaderApp, ASignalToEndStopsTheRunWhereItIsAndThenTheProgram) {
    constexpr std::size_t kHeader = 22;
    enum class When { CopyPoll, FinalWait, SettingsDialog };
    struct Case {
        const char* where;
        When when;
        std::size_t fileBytes;
        std::vector<bool> lastAnswers;
    };
    // The copy's first poll is the one that shows the summary; each later one follows the
    // read of a byte, which the poll's true answer keeps from the file. So the signal before
    // the copy's 100th poll leaves 98 data bytes.
    constexpr int kSignalCopyPoll = 100;
    const std::vector<Case> cases = {
        {"in the copy", When::CopyPoll, kHeader + 98, {false, true, true}},
        {"while the final wait sleeps", When::FinalWait, kHeader + 256, {false, false, true}},
        {"in the settings dialog", When::SettingsDialog, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        RecordedTape tape;
        AppHarness h;
        h.terminal.pushKey(twin::kbF10);
        h.terminal.pushKey(twin::kbEnter);
        h.whenWaiting([&h, &c] {
            EXPECT_TRUE(ScreenHas(h.app, "Начальные данные"));
            if (c.when == When::SettingsDialog) h.terminal.requestTermination(SIGTERM);
            else h.terminal.pushKey(twin::kbEnter);
        });
        // The polls of the decoding read the terminal too, without waiting: the step comes
        // back until the run is in its final wait.
        std::function<void()> signalInFinalWait = [&] {
            if (!PhaseIs("Всё! Жмите кнопку...")) h.whenWaiting(signalInFinalWait);
            else h.terminal.requestTermination(SIGHUP);
        };
        if (c.when == When::FinalWait) h.whenWaiting(signalInFinalWait);
        int copyPolls = 0;
        h.watch.beforePoll = [&](std::size_t) {
            if (c.when == When::CopyPoll && PhaseIs("Загрузка файла...") && ++copyPolls == kSignalCopyPoll)
                h.terminal.requestTermination(SIGTERM);
        };
        h.app.run();
        EXPECT_TRUE(h.app.quitRequested());
        EXPECT_EQ(h.stepsLeft(), 0u);
        EXPECT_EQ(h.watch.windowsOpened, h.watch.windowsClosed);
        EXPECT_EQ(h.app.ProgressWindow, nullptr);
        if (c.when == When::SettingsDialog) {
            EXPECT_EQ(h.watch.windowsOpened, 0);
            EXPECT_FALSE(std::filesystem::exists(tape.dir.path() / "OUT.LVT")) << "no file was created";
            continue;
        }
        ASSERT_GE(h.watch.answers.size(), c.lastAnswers.size());
        const std::vector<bool> last(h.watch.answers.end() - static_cast<long>(c.lastAnswers.size()),
                                     h.watch.answers.end());
        EXPECT_EQ(last, c.lastAnswers);
        const Bytes expected(tape.lvt.begin(), tape.lvt.begin() + static_cast<long>(c.fileBytes));
        EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), expected);
    }
}

// A failed run reports its message in the Error box; the next run starts from the default
// names with the focus in the source line, whatever the last one used.
TEST(ReaderApp, AMissingSourceShowsTheErrorBoxAndTheNextRunStartsFromTheDefaults) {
    WorkDir dir;
    AppHarness h;
    h.whenWaiting([&h] {
        h.terminal.pushText("NONE.WAV");
        h.terminal.pushKey(twin::kbTab);
        h.terminal.pushKey(twin::kbTab);
        h.terminal.pushText("OTHER.LVT");
        h.terminal.pushKey(twin::kbTab);
        h.terminal.pushKey(twin::kbTab);
        h.terminal.pushKey(twin::kbSpace);
        h.terminal.pushKey(twin::kbEnter);
    });
    h.whenWaiting([&h] {
        EXPECT_TRUE(ScreenHas(h.app, "Error"));
        EXPECT_TRUE(ScreenHas(h.app, "Исходный файл не найден"));
        EXPECT_TRUE(ScreenHas(h.app, "OK"));
        h.terminal.pushKey(twin::kbEnter);
    });
    Event read = Event::Command(cmRead);
    h.app.handleEvent(read);
    EXPECT_EQ(h.watch.errors, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "OTHER.LVT"));
    EXPECT_EQ(h.watch.windowsOpened, 0);
    EXPECT_EQ(h.app.desktop()->subviews().size(), 0u);

    h.whenWaiting([&h] {
        EXPECT_TRUE(ScreenHas(h.app, "SOUND001.WAV"));
        EXPECT_TRUE(ScreenHas(h.app, "OUT.LVT"));
        EXPECT_TRUE(ScreenHas(h.app, "[ ] Инверсный сигнал"));
        EXPECT_FALSE(ScreenHas(h.app, "NONE.WAV"));
        h.terminal.pushKey(twin::kbEsc);
    });
    read = Event::Command(cmRead);
    h.app.handleEvent(read);
    EXPECT_EQ(h.watch.settingsDialogs, 2);
    EXPECT_EQ(h.watch.errors.size(), 1u);
}

// The run's failures before its window opens, each in the Error box with its own text; the
// box closed, nothing is left on the desktop.
TEST(ReaderApp, FailuresBeforeTheWindowShowTheirMessagesInTheErrorBox) {
    struct Case {
        const char* message;
        std::size_t sourceBytes;  // of SOUND001.WAV; 0: none
        const char* target;       // typed over OUT.LVT
        std::uint8_t number;
        long targetBytes;  // -1: no target file
    };
    const Case cases[] = {
        {"Исходный файл не найден", 0, "OUT.LVT", 1, -1},
        {"Ошибка создания файла", 40000, "NO-SUCH-DIR/OUT.LVT", 2, -1},
        {"Ошибка чтения файла", 32811, "OUT.LVT", 3, 9},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        if (c.sourceBytes) WriteBytes(dir.path() / "SOUND001.WAV", Bytes(c.sourceBytes, 0x80));
        AppHarness h;
        std::string shown;
        h.whenWaiting([&h, &c] {
            h.terminal.pushKey(twin::kbTab);
            h.terminal.pushKey(twin::kbTab);
            h.terminal.pushText(c.target);
            h.terminal.pushKey(twin::kbEnter);
        });
        h.whenWaiting([&h, &shown] {
            shown = ScreenText(h.app);
            h.terminal.pushKey(twin::kbEnter);
        });
        Event read = Event::Command(cmRead);
        h.app.handleEvent(read);
        EXPECT_NE(shown.find("Error"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        EXPECT_EQ(h.watch.errors, std::vector<std::uint8_t>{c.number});
        EXPECT_EQ(h.watch.windowsOpened, 0);
        EXPECT_EQ(h.app.desktop()->subviews().size(), 0u);
        EXPECT_FALSE(ScreenHas(h.app, c.message));
        const auto target = dir.path() / c.target;
        if (c.targetBytes < 0) EXPECT_FALSE(std::filesystem::exists(target)) << c.message;
        else EXPECT_EQ(static_cast<long>(ReadBytes(target).size()), c.targetBytes) << c.message;
    }
}

// Cancelling the settings dialog leaves an existing target alone and shows nothing.
TEST(ReaderApp, CancellingTheSettingsTouchesNoFile) {
    RecordedTape tape;
    AppHarness h;
    WriteBytes(tape.dir.path() / "OUT.LVT", {'k', 'e', 'e', 'p'});
    h.whenWaiting([&h] { h.terminal.pushKey(twin::kbEsc); });
    Event read = Event::Command(cmRead);
    h.app.handleEvent(read);
    EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(h.watch.errors.empty());
    EXPECT_EQ(h.watch.windowsOpened, 0);
    EXPECT_EQ(h.stepsLeft(), 0u);
}

}  // namespace
}  // namespace korvel::testing
