// korvel-convert: one recording in, one LVT tape image out, from the command line.
#include <csignal>
#include <cstdio>
#include <iterator>
#include <span>
#include <sys/ioctl.h>
#include <unistd.h>

#include "convert/converter.h"
#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t StopSignal = 0;
// Which of kStopSignals have the handler; the others were ignored when the program started.
bool Handled[std::size(kStopSignals)] = {};

// The first stop signal asks the run to stop at its next poll and end as Ctrl-C does: the data
// read so far flushed to the file, the summary printed. The handler then gives way to the
// defaults, so a second stop signal ends the program at once.
void OnStopSignal(int signal) {
    if (StopSignal == 0) StopSignal = signal;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (Handled[i]) sigaction(kStopSignals[i], &fallback, nullptr);
}

// A signal ignored when the program started (SIGINT in a background job of a script, SIGHUP
// under nohup) stays ignored.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction current {};
        if (sigaction(kStopSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        Handled[i] = true;  // before the handler can run
        if (sigaction(kStopSignals[i], &action, nullptr) != 0) Handled[i] = false;
    }
}

korvel::convert::Console ProcessConsole() {
    korvel::convert::Console console;
    console.ErrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    struct winsize size {};
    if (console.ErrIsTerminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        console.Width = size.ws_col;
    return console;
}

}  // namespace

int main(int argc, char** argv) {
    InstallStopHandlers();
    // A write past the file-size limit then fails with EFBIG and is reported as the failed
    // write it is, instead of ending the program with no word and half a file.
    std::signal(SIGXFSZ, SIG_IGN);
    korvel::BindProgressTexts();
    if (!korvel::AllocateSampleBuffer()) {
        std::fputs("korvel-convert: нет памяти для буфера сэмплов\n", stderr);
        return korvel::convert::kExitNoMemory;
    }
    const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
    return korvel::convert::RunConverter(args, ProcessConsole(), StopSignal,
                                         korvel::SystemFiles());
}
