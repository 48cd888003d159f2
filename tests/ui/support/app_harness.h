#pragma once
// The application on a headless terminal, driven the way a user drives it: scripted input,
// steps that look at the screen whenever a loop waits for input, and a watch on the run's
// host that sees every poll of a real conversion run and can act just before a chosen one.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_host.h"
#include "twin/terminal/headless_backend.h"
#include "ui/reader_app.h"

namespace korvel::testing {

// Code page 866 of a UTF-8 literal.
std::string Cp(const char* utf8);

// The application's in-memory screen (what the next flush sends), as UTF-8.
std::string ScreenRow(twin::Application& app, int y);
std::string ScreenText(twin::Application& app);
bool ScreenHas(twin::Application& app, const char* utf8);
// The attribute of one cell of the in-memory screen.
std::uint8_t ScreenAttr(twin::Application& app, int x, int y);

// Watches the polls, dialogs and windows of the runs the application starts.
class RunWatch : public RunHost {
public:
    explicit RunWatch(RunHost& inner) : inner_(inner) {}

    std::uint16_t RunSettingsDialog(SettingsRecord& settings) override;
    void ShowErrorMessage(std::uint8_t number, const PText& text) override;
    bool OpenProgressWindow() override;
    bool PollAbort() override;
    void CloseProgressWindow() override;

    // Called just before each poll with the poll's index (0 for a run's first).
    std::function<void(std::size_t poll)> beforePoll;

    std::vector<bool> answers;          // of every poll, in order
    std::vector<std::string> phases;    // OperationText (code page 866) at every poll
    int settingsDialogs = 0;
    std::vector<std::uint8_t> errors;   // message numbers shown
    int windowsOpened = 0;
    int windowsClosed = 0;

    // The index of the n-th poll (from 0) whose phase was `utf8`, or -1.
    long nthPollIn(const char* utf8, int n) const;

private:
    RunHost& inner_;
    std::size_t finalWaitPolls_ = 0;
};

class AppHarness {
public:
    // `frameMs`: the terminal's frame (0: every changed screen is sent at once).
    explicit AppHarness(int frameMs = 0);
    ~AppHarness();

    // The next thing to do when a loop waits and the script is empty: look at the screen and
    // push more input. Steps run once each, in order. With no step left, a run that waits in
    // its final wait gets Esc, as a user ends it; any other wait is a fault of the test,
    // which the headless terminal reports.
    void whenWaiting(std::function<void()> step);
    std::size_t stepsLeft() const { return steps_.size(); }

    // Gives one event to the application as the next it fetches. The put-back slot is the
    // only input a non-waiting fetch is sure to take at once.
    void give(const twin::Event& event);

    twin::terminal::HeadlessBackend terminal;
    TReaderApp app{terminal};
    RunWatch watch{app.runHost()};

private:
    std::deque<std::function<void()>> steps_;
};

}  // namespace korvel::testing
