#pragma once
// A run host driven by a script: it answers the settings dialog with chosen names, records
// every error message and every poll (with the phase text and sample position of that
// moment), and answers each poll as the test says. It checks the run's promises about the
// window: polls only while it is open, one close for one open.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_host.h"

namespace korvel::testing {

struct PollRecord {
    std::string Operation;  // OperationText in UTF-8
    std::int32_t SamplePos = 0;
    bool AwaitingClose = false;
};

struct ErrorRecord {
    std::uint8_t Number = 0;
    std::string Text;  // UTF-8
    bool WindowOpen = false;
    // OperationText as the window behind the message box would show it.
    std::string Operation;
};

class ScriptedHost : public korvel::RunHost {
public:
    // Settings the dialog "types in" (UTF-8); empty keeps the record's defaults.
    std::string Source;
    std::string Target;
    std::uint16_t Inverse = 0;
    std::uint16_t DialogAnswer = 10;  // 11 cancels
    bool WindowOpens = true;

    // Answers a poll; given the 0-based index of the poll in this run. The default answers
    // true only in the final wait.
    std::function<bool(int index, const PollRecord&)> Answer;

    // Called at a poll before it answers (to act inside a poll, e.g. a nested read command).
    std::function<void(int index)> DuringPoll;

    // Cancels at the `nth` (0-based) poll that shows `operation_utf8` outside the final wait;
    // answers true in the final wait.
    void CancelAt(const std::string& operation_utf8, int nth = 0);

    // What the run did.
    std::vector<SettingsRecord> DialogSawRecords;
    std::vector<ErrorRecord> Errors;
    std::vector<PollRecord> Polls;
    int WindowsOpened = 0;
    int WindowsClosed = 0;
    int PollsWithoutWindow = 0;
    bool WindowOpen = false;
    bool RunawayFinalWait = false;  // the final wait outlasted kFinalPollLimit polls

    // Polls that showed `operation_utf8`, outside the final wait.
    int PollsShowing(const std::string& operation_utf8) const;

    std::uint16_t RunSettingsDialog(SettingsRecord& settings) override;
    void ShowErrorMessage(std::uint8_t number, const PText& text) override;
    bool OpenProgressWindow() override;
    bool PollAbort() override;
    void CloseProgressWindow() override;

private:
    static constexpr int kFinalPollLimit = 10000;
    int final_polls_ = 0;
};

// UTF-8 forms of the progress texts, for comparing.
std::string Utf8(const PText& text);

}  // namespace korvel::testing
