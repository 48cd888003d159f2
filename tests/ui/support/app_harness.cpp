/*
 * Drives the application on an in-memory terminal through queued callbacks. When the terminal runs
 * out of input, the next step runs, looks at the screen and pushes more. The run's host is
 * wrapped, so calls to it are recorded and passed on to the real one. Screen text is compared as
 * UTF-8, run phases as code page 866.
 */
#include "app_harness.h"

#include <gtest/gtest.h>

#include "common/cp866.h"
#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace korvel::testing {

std::string Cp(const char* utf8) { return cp866::FromUtf8(utf8); }

std::string ScreenRow(twin::Application& app, int y) {
    const auto& screen = app.screen();
    std::string row;
    // Offsets found in the converted row count bytes, so past a Cyrillic letter they no longer
    // equal columns.
    for (int x = 0; x < screen.width(); ++x) row.push_back(screen.at(x, y).ch);
    return cp866::ToUtf8(row);
}

std::string ScreenText(twin::Application& app) {
    std::string all;
    for (int y = 0; y < app.screen().height(); ++y) all += ScreenRow(app, y) + "\n";
    return all;
}

bool ScreenHas(twin::Application& app, const char* utf8) {
    return ScreenText(app).find(utf8) != std::string::npos;
}

std::uint8_t ScreenAttr(twin::Application& app, int x, int y) { return app.screen().at(x, y).attr; }

std::uint16_t RunWatch::RunSettingsDialog(SettingsRecord& settings) {
    ++settingsDialogs;
    return inner_.RunSettingsDialog(settings);
}

void RunWatch::ShowErrorMessage(std::uint8_t number, const PText& text) {
    errors.push_back(number);
    inner_.ShowErrorMessage(number, text);
}

bool RunWatch::OpenProgressWindow() {
    finalWaitPolls_ = 0;
    const bool opened = inner_.OpenProgressWindow();
    if (opened) ++windowsOpened;
    return opened;
}

bool RunWatch::PollAbort() {
    // Beyond these the run is stuck: the test has failed, and the run is let go.
    constexpr std::size_t kRunaway = 5'000'000;
    constexpr std::size_t kFinalWaitRunaway = 1000;
    // Copied before the hook and the poll run, so the record keeps the phase in which the poll
    // began.
    const std::string phase(ProgressInfo.OperationText ? ProgressInfo.OperationText->view() : "");
    if (beforePoll) beforePoll(answers.size());
    const bool answer = inner_.PollAbort();
    answers.push_back(answer);
    phases.push_back(phase);
    finalWaitPolls_ = phase == Cp("Всё! Жмите кнопку...") ? finalWaitPolls_ + 1 : 0;
    // Only a false answer is overridden: the 1001st final-wait poll in a row fails the test and
    // returns true, though answers keeps the false.
    if (!answer && (answers.size() > kRunaway || finalWaitPolls_ > kFinalWaitRunaway)) {
        ADD_FAILURE() << "the run never took a cancel command";
        return true;
    }
    return answer;
}

void RunWatch::CloseProgressWindow() {
    ++windowsClosed;
    inner_.CloseProgressWindow();
}

long RunWatch::nthPollIn(const char* utf8, int n) const {
    const std::string wanted = Cp(utf8);
    // n drops only on a matching phase: with matches at 4 and 7, n = 1 passes over 4 and returns
    // 7.
    for (std::size_t i = 0; i < phases.size(); ++i)
        if (phases[i] == wanted && n-- == 0) return static_cast<long>(i);
    return -1;
}

AppHarness::AppHarness(int frameMs) : terminal(80, 25, frameMs) {
    BindProgressTexts();
    static const bool buffer = AllocateSampleBuffer();
    EXPECT_TRUE(buffer);
    app.setRunHost(&watch);
    terminal.onStarved = [this](twin::terminal::HeadlessBackend&) {
        if (steps_.empty()) {
            const bool finalWait = ProgressInfo.OperationText != nullptr &&
                                   ProgressInfo.OperationText->view() == Cp("Всё! Жмите кнопку...") &&
                                   RunActive();
            if (finalWait) terminal.pushKey(twin::kbEsc);
            return;
        }
        // Taken off the queue before it runs, so a step may queue itself again through
        // whenWaiting.
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
    };
}

// watch is declared after app and so destroyed first; app must let go of it before that.
AppHarness::~AppHarness() { app.setRunHost(nullptr); }

void AppHarness::whenWaiting(std::function<void()> step) { steps_.push_back(std::move(step)); }

void AppHarness::give(const twin::Event& event) { app.putEvent(event); }

}  // namespace korvel::testing
