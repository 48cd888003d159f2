// korvel-convert: one recording in, one LVT tape image out, from the command line.
#include <csignal>
#include <cstdio>
#include <span>
#include <sys/ioctl.h>
#include <unistd.h>

#include "convert/converter.h"
#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace {

volatile std::sig_atomic_t Interrupted = 0;

// The first Ctrl-C asks the run to stop at its next poll and end cleanly; the handler then
// gives way to the default, so a second Ctrl-C ends the program at once.
void OnInterrupt(int) { Interrupted = 1; }

// A program started with SIGINT ignored (a background job of a script) keeps it ignored.
void InstallInterruptHandler() {
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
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
    InstallInterruptHandler();
    // A write past the file-size limit then fails with EFBIG and is reported as the failed
    // write it is, instead of ending the program with no word and half a file.
    std::signal(SIGXFSZ, SIG_IGN);
    korvel::BindProgressTexts();
    if (!korvel::AllocateSampleBuffer()) {
        std::fputs("korvel-convert: нет памяти для буфера сэмплов\n", stderr);
        return korvel::convert::kExitNoMemory;
    }
    const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
    return korvel::convert::RunConverter(args, ProcessConsole(), Interrupted,
                                         korvel::SystemFiles());
}
