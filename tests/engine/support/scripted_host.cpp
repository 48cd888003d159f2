/*
 * Plays the user's part in a run and records what the run shows. PollAbort notes the progress
 * state first, then lets DuringPoll act, and only then asks Answer for the reply. CancelAt
 * installs an Answer that relies on this order, because it counts the recorded polls.
 */
#include "scripted_host.h"

#include <algorithm>

#include "common/cp866.h"
#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace korvel::testing {

std::string Utf8(const PText& text) { return cp866::ToUtf8(text.view()); }

void ScriptedHost::CancelAt(const std::string& operation_utf8, int nth) {
    // Replaces any earlier Answer and captures this object, which must therefore stay in place
    // while the script is used.
    Answer = [this, operation_utf8, nth](int, const PollRecord& poll) {
        if (poll.AwaitingClose) return true;
        // The current poll is already in Polls, so nth 0 matches when the count is 1. Later polls
        // exceed the count and answer false.
        return poll.Operation == operation_utf8 && PollsShowing(operation_utf8) == nth + 1;
    };
}

int ScriptedHost::PollsShowing(const std::string& operation_utf8) const {
    return static_cast<int>(std::count_if(Polls.begin(), Polls.end(), [&](const PollRecord& p) {
        return !p.AwaitingClose && p.Operation == operation_utf8;
    }));
}

std::uint16_t ScriptedHost::RunSettingsDialog(SettingsRecord& settings) {
    // Copied before any edit, so tests see the settings as the run offered them.
    DialogSawRecords.push_back(settings);
    if (DialogAnswer == 11) return DialogAnswer;
    if (!Source.empty()) settings.SourceName.assign(cp866::FromUtf8(Source));
    if (!Target.empty()) settings.TargetName.assign(cp866::FromUtf8(Target));
    // Unlike the names, this has no "keep" value: 0 overwrites the record's setting too.
    settings.InverseSignal = Inverse;
    return DialogAnswer;
}

void ScriptedHost::ShowErrorMessage(std::uint8_t number, const PText& text) {
    ErrorRecord error{number, Utf8(text), WindowOpen, {}};
    if (ProgressInfo.OperationText) error.Operation = Utf8(*ProgressInfo.OperationText);
    Errors.push_back(error);
}

bool ScriptedHost::OpenProgressWindow() {
    if (!WindowOpens) return false;
    ++WindowsOpened;
    WindowOpen = true;
    return true;
}

bool ScriptedHost::PollAbort() {
    if (!WindowOpen) ++PollsWithoutWindow;
    PollRecord poll;
    if (ProgressInfo.OperationText) poll.Operation = Utf8(*ProgressInfo.OperationText);
    poll.SamplePos = ProgressInfo.SamplePos;
    poll.AwaitingClose = RunAwaitingClose();
    Polls.push_back(poll);
    // Taken before DuringPoll, since a nested run may add polls of its own.
    const int index = static_cast<int>(Polls.size()) - 1;
    if (DuringPoll) DuringPoll(index);
    // A script that never ends the final wait would hang the test; end it and say so.
    if (poll.AwaitingClose && ++final_polls_ > kFinalPollLimit) {
        RunawayFinalWait = true;
        return true;
    }
    if (Answer) return Answer(index, poll);
    return poll.AwaitingClose;
}

void ScriptedHost::CloseProgressWindow() {
    ++WindowsClosed;
    WindowOpen = false;
}

}  // namespace korvel::testing
