#pragma once
// The run's host on a console: the settings come from the command line, messages go to
// standard error in UTF-8, and the progress window is a line redrawn in place on standard
// error while that is a terminal. A stop signal (Ctrl-C's SIGINT, SIGTERM, SIGHUP) is the
// cancel command. A recording whose WAV header declares another format than 8-bit mono is read
// as ever, with one line on standard error that names the program for such recordings.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/arguments.h"
#include "engine/run_host.h"

namespace korvel::convert {

struct Console {
    std::FILE* Out = stdout;     // the summary at the end
    std::FILE* Err = stderr;     // messages and the progress line
    bool ErrIsTerminal = false;  // the progress line is drawn only on a terminal
    std::size_t Width = 80;      // columns of that terminal
};

class ConsoleHost final : public RunHost {
public:
    // `stop_signal` becomes the number of the first stop signal that arrives (set by a signal
    // handler); zero until then.
    ConsoleHost(const Arguments& args, const Console& console,
                const volatile std::sig_atomic_t& stop_signal);

    // Fills the record from the command line and accepts it (command 10). The names go in
    // their code-page-866 form, with '?' for what the code page lacks; the files themselves
    // are opened by the command line's bytes (see CommandLineFiles).
    std::uint16_t RunSettingsDialog(SettingsRecord& settings) override;
    void ShowErrorMessage(std::uint8_t number, const PText& text) override;
    bool OpenProgressWindow() override;
    // True once a stop signal has arrived. In the run's final wait it answers true at once: a
    // console has no button to wait for, and the summary is printed when the run has returned.
    bool PollAbort() override;
    void CloseProgressWindow() override;

    // Whether the run opened its progress window, so that ProgressInfo describes this run.
    bool WindowOpened() const { return window_opened_; }
    // The signal for which a poll answered true (not the final wait); 0 when none did.
    int StopSignal() const { return stopped_by_; }

private:
    void DrawProgress();
    void ClearProgress();
    // Once a run has opened its recording: a WAV header that declares anything but 8-bit mono
    // gets one line on standard error naming korvel-extract. The header is read on a
    // descriptor of its own, so the run reads the recording exactly as it would without it.
    void NoteWavFormat();

    const Arguments& args_;
    Console console_;
    const volatile std::sig_atomic_t& stop_signal_;
    bool window_opened_ = false;
    bool format_noted_ = false;
    int stopped_by_ = 0;
    std::uint32_t polls_ = 0;
    std::chrono::steady_clock::time_point last_draw_{};
    std::size_t drawn_length_ = 0;  // characters of the progress line now on the terminal
};

}  // namespace korvel::convert
