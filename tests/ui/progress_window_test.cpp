// The progress window: its geometry, settings and lines, and how the lines show
// ProgressInfo by reference.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/progress_info.h"
#include "support/app_harness.h"
#include "support/tape_run.h"
#include "twin/button.h"
#include "common/cp866.h"
#include "engine/file_access.h"
#include "engine/read_tape.h"
#include "ui/abort_poll.h"
#include "ui/progress_dialog.h"

namespace korvel::testing {
namespace {

std::string Formatted(const twin::ParamText& line) {
    char buffer[256];
    return cp866::ToUtf8(line.formatted(buffer));
}

TEST(ProgressWindow, IsBuiltAsABlueMovableWindowWithSevenLinesAndItsButton) {
    AppHarness h;  // the window's texts and colours need the application
    auto w = std::make_unique<TProgressDialog>();
    EXPECT_TRUE(w->getBounds() == twin::Rect(0, 0, 40, 15));
    EXPECT_EQ(w->title, Cp("Прогресс"));
    EXPECT_EQ(w->options & twin::ofCentered, twin::ofCentered);
    EXPECT_EQ(w->flags, twin::wfMove);
    EXPECT_EQ(w->palette, twin::wpBlueWindow);

    const twin::ParamText* lines[] = {w->WritingLine, w->ReadingLine, w->SampleCountLine, w->SamplePosLine,
                                      w->OperationLine, w->InfoLine, w->ChecksumLine};
    const int rows[] = {2, 3, 5, 6, 8, 9, 10};
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(lines[i], nullptr) << "line " << i;
        EXPECT_TRUE(lines[i]->getBounds() == twin::Rect(2, rows[i], 39, rows[i] + 1)) << "line " << i;
        EXPECT_EQ(lines[i]->owner(), w.get());
    }
    twin::Button* stop = dynamic_cast<twin::Button*>(w->current());
    ASSERT_NE(stop, nullptr) << "the button has the focus";
    EXPECT_TRUE(stop->getBounds() == twin::Rect(14, 12, 25, 14));
    EXPECT_EQ(stop->command(), twin::cmCancel);
    EXPECT_TRUE(stop->isDefault());
}

// Each line formats its entry as it stands at the draw: the texts through the buffers the
// entries refer to, the numbers in decimal with a sign, every value from the 16th column.
TEST(ProgressWindow, LinesFormatTheCurrentEntriesFromTheSixteenthColumn) {
    AppHarness h;
    auto w = std::make_unique<TProgressDialog>();
    ProgressInfo.WritingName->assign("OUT.LVT");
    ProgressInfo.ReadingName->assign("TAPE01");
    ProgressInfo.SampleCount = 642130;
    ProgressInfo.SamplePos = -5;
    ProgressInfo.OperationText->assign(Cp("Загрузка файла..."));
    ProgressInfo.InfoText->assign("B:4000,40FF,4000");
    ProgressInfo.ChecksumText->assign("7F80");
    const std::pair<const twin::ParamText*, const char*> expected[] = {
        {w->WritingLine, "Записывается:  OUT.LVT"},
        {w->ReadingLine, "Читается:      TAPE01"},
        {w->SampleCountLine, "Всего сэмплов: 642130"},
        {w->SamplePosLine, "Текущий сэмпл: -5"},
        {w->OperationLine, "Операция:      Загрузка файла..."},
        {w->InfoLine, "Информация:    B:4000,40FF,4000"},
        {w->ChecksumLine, "KC:            7F80"},
    };
    for (const auto& [line, text] : expected) EXPECT_EQ(Formatted(*line), text);

    // Changed in place, seen at the next format without binding anew.
    ProgressInfo.SamplePos = 2147483647;
    ProgressInfo.ReadingName->assign("");
    EXPECT_EQ(Formatted(*w->SamplePosLine), "Текущий сэмпл: 2147483647");
    EXPECT_EQ(Formatted(*w->ReadingLine), "Читается:      ");
}

// Drawn on the desktop, the button's neighbours take the blue scheme: the window's interior,
// the lines' static text, the focused face, and the shadow, whose blanks and half blocks must
// be blue like the window around them, never the gray dialog's.
TEST(ProgressWindow, TheButtonAndItsShadowTakeTheBlueWindowsColours) {
    AppHarness h;
    auto* w = static_cast<TProgressDialog*>(h.app.insertWindow(std::make_unique<TProgressDialog>()));
    ASSERT_NE(w, nullptr);
    h.app.flushScreen();
    const auto cell = [&](int x, int y) {
        const twin::Point at = OnScreen(*w, {x, y});
        return h.terminal.cellAt(at.x, at.y);
    };
    struct Expected {
        const char* what;
        int x, y;
        char ch;  // 0: any character
        std::uint8_t attr;
    };
    const std::vector<Expected> cells = {
        {"interior left of the button", 13, 12, ' ', 0x1F},
        {"interior right of the button", 25, 12, ' ', 0x1F},
        {"interior above the button", 20, 11, ' ', 0x1F},
        {"a line's label", 2, 2, 0, 0x1E},
        {"the focused face", 15, 12, ' ', 0x2F},
        {"the caption", 17, 12, 0, 0x2F},
        {"the face's last column", 23, 12, ' ', 0x2F},
        {"the blank before the face", 14, 12, ' ', 0x10},
        {"the shadow beside the face", 24, 12, '\xDC', 0x10},
        {"the blanks under the face's start", 14, 13, ' ', 0x10},
        {"the second blank under the face", 15, 13, ' ', 0x10},
        {"the shadow under the face", 16, 13, '\xDF', 0x10},
        {"the shadow under the caption", 20, 13, '\xDF', 0x10},
        {"the shadow's corner", 24, 13, '\xDF', 0x10},
    };
    for (const Expected& e : cells) {
        const twin::terminal::Cell c = cell(e.x, e.y);
        const std::string where = std::string(e.what) + " at (" + std::to_string(e.x) + "," + std::to_string(e.y) + ")";
        if (e.ch != 0) {
            EXPECT_EQ(c.ch, e.ch) << where;
        }
        EXPECT_EQ(int(c.attr), int(e.attr)) << where;
    }
}

// A label and a long name exceed the line's 255 characters: cut there, never past it.
TEST(ProgressWindow, ALongNameIsCutAtTheLinesLimit) {
    AppHarness h;
    auto w = std::make_unique<TProgressDialog>();
    ProgressInfo.WritingName->assign(std::string(255, 'N'));
    char buffer[256];
    const std::string_view text = w->WritingLine->formatted(buffer);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(15), std::string(240, 'N'));
}

// A terminal that shows a frame every 20 ms, as a real one shows one at most every 16.
class FramedTerminal : public twin::terminal::HeadlessBackend {
public:
    int flushIntervalMs() const override { return 20; }
};

// The moving counters are drawn once a frame; a changed text, and with it every line, at
// the poll that first sees it.
TEST(ProgressWindow, RefreshDrawsATextChangeAtOnceAndTheCountersOncePerFrame) {
    BindProgressTexts();
    FramedTerminal terminal;
    TReaderApp app(terminal);
    ProgressInfo.OperationText->assign(Cp("Загрузка файла..."));
    ProgressInfo.SamplePos = 100;
    auto* w = static_cast<TProgressDialog*>(app.insertWindow(std::make_unique<TProgressDialog>()));
    ASSERT_NE(w, nullptr);
    RefreshProgress(*w);
    const int posRow = w->makeGlobal({0, 6}).y;
    const int operationRow = w->makeGlobal({0, 8}).y;
    ASSERT_NE(ScreenRow(app, posRow).find("Текущий сэмпл: 100 "), std::string::npos) << ScreenRow(app, posRow);

    ProgressInfo.SamplePos = 200;
    RefreshProgress(*w);
    EXPECT_NE(ScreenRow(app, posRow).find("Текущий сэмпл: 100 "), std::string::npos) << "drawn within the frame";

    ProgressInfo.SamplePos = 300;
    ProgressInfo.OperationText->assign(Cp("Всё! Жмите кнопку..."));
    RefreshProgress(*w);
    EXPECT_NE(ScreenRow(app, operationRow).find("Всё! Жмите кнопку..."), std::string::npos) << ScreenRow(app, operationRow);
    EXPECT_NE(ScreenRow(app, posRow).find("Текущий сэмпл: 300 "), std::string::npos) << ScreenRow(app, posRow);

    ProgressInfo.SamplePos = 400;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int poll = 0; poll < 100; ++poll) RefreshProgress(*w);
    EXPECT_NE(ScreenRow(app, posRow).find("Текущий сэмпл: 400 "), std::string::npos) << "not drawn after a frame";
}

// The system's files, with a look at the terminal before every block read of a recording: on
// a slow medium each read can take long, and what the terminal shows then is what the user
// sees for all that time.
class WatchedReads : public FileAccess {
public:
    std::function<void()> beforeRead;

    Handle OpenExisting(const std::string& path) override { return files_.OpenExisting(path); }
    CreateResult CreateTruncated(const std::string& path, Handle source, Handle& handle) override {
        return files_.CreateTruncated(path, source, handle);
    }
    bool Size(Handle file, std::int64_t& size) override { return files_.Size(file, size); }
    bool Seek(Handle file, std::int64_t offset) override { return files_.Seek(file, offset); }
    std::ptrdiff_t Read(Handle file, void* buffer, std::size_t count) override {
        if (beforeRead) beforeRead();
        return files_.Read(file, buffer, count);
    }
    std::ptrdiff_t Write(Handle file, const void* data, std::size_t count) override {
        return files_.Write(file, data, count);
    }
    bool Close(Handle file) override { return files_.Close(file); }

private:
    FileAccess& files_ = SystemFiles();
};

// The name header and the address words are read with no poll in between. The poll that
// starts each of these phases must send its text to the terminal at once, with the sample
// position of that poll: the terminal's frame is made so long here that nothing else sends
// the screen during the run, as with reads that each outlast a frame.
TEST(ProgressWindow, APhaseWithoutPollsShowsOnTheTerminalFromItsFirstRead) {
    RecordedTape tape;
    AppHarness h(3'600'000);
    std::int32_t polledPos = -1;
    h.watch.beforePoll = [&](std::size_t) { polledPos = ProgressInfo.SamplePos; };
    struct Seen {
        std::string phase, operationRow, samplePosRow;
        std::int32_t polledPos;
    };
    std::vector<Seen> seen;
    WatchedReads files;
    files.beforeRead = [&] {
        if (h.app.ProgressWindow == nullptr) return;
        const auto row = [&](int y) { return h.terminal.rowText(OnScreen(*h.app.ProgressWindow, {0, y}).y); };
        seen.push_back({cp866::ToUtf8(ProgressInfo.OperationText->view()), row(8), row(6), polledPos});
    };
    h.whenWaiting([&h] { h.terminal.pushKey(twin::kbEnter); });
    const RunResult result = ReadTape(h.watch, files);
    EXPECT_EQ(result.End, RunEnd::Complete);
    EXPECT_EQ(ReadBytes(tape.dir.path() / "OUT.LVT"), tape.lvt);

    for (const char* phase : {"Поиск заголовка...", "Поиск тела файла..."}) {
        int reads = 0;
        for (const Seen& s : seen) {
            if (s.phase != phase) continue;
            ++reads;
            EXPECT_NE(s.operationRow.find(std::string("Операция:      ") + phase), std::string::npos)
                << "read " << reads << " of " << phase << ": " << s.operationRow;
            EXPECT_NE(s.samplePosRow.find("Текущий сэмпл: " + std::to_string(s.polledPos) + " "), std::string::npos)
                << "read " << reads << " of " << phase << ": " << s.samplePosRow;
        }
        EXPECT_GT(reads, 0) << "the recording has no block read while the run is in " << phase;
    }
}

// On the screen, through a real run: a target name of 22 characters shows in full after its
// label; one of 23 moves to the line's hidden second row and leaves the label alone.
TEST(ProgressWindow, AWritingNameOfUpTo22CharactersShowsAfterItsLabel) {
    struct Case {
        const char* target;
        bool shown;
    };
    const Case cases[] = {{"ABCDEFGHIJKLMNOPQR.LVT", true}, {"ABCDEFGHIJKLMNOPQRS.LVT", false}};
    for (const Case& c : cases) {
        RecordedTape tape;
        AppHarness h;
        std::string row, screen;
        h.watch.beforePoll = [&](std::size_t) {
            if (PhaseIs("Всё! Жмите кнопку...") && row.empty()) {
                PollAbort(h.app);  // the first poll that shows the end
                row = ScreenRow(h.app, h.app.ProgressWindow->makeGlobal({0, 2}).y);
                screen = ScreenText(h.app);
            }
        };
        h.whenWaiting([&h, &c] {
            h.terminal.pushKey(twin::kbTab);
            h.terminal.pushKey(twin::kbTab);
            h.terminal.pushText(c.target);
            h.terminal.pushKey(twin::kbEnter);
        });
        twin::Event read = twin::Event::Command(cmRead);
        h.app.handleEvent(read);
        const std::size_t label = row.find("Записывается:");
        ASSERT_NE(label, std::string::npos) << row;
        if (c.shown) {
            EXPECT_NE(row.find(std::string("Записывается:  ") + c.target), std::string::npos) << row;
        } else {
            EXPECT_EQ(row.find("ABCDEF"), std::string::npos) << row;
            EXPECT_EQ(screen.find("ABCDEF"), std::string::npos) << screen;
        }
        EXPECT_EQ(ReadBytes(tape.dir.path() / c.target), tape.lvt);
    }
}

}  // namespace
}  // namespace korvel::testing
