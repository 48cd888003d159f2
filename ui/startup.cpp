#include "startup.h"

#include <csignal>
#include <cstdio>

#include "engine/progress_info.h"
#include "twin/terminal/ncurses_backend.h"
#include "ui/reader_app.h"

namespace korvel {

int RunReaderProgram(bool (*allocateSampleBuffer)()) {
    // A write beyond the file-size limit then fails with EFBIG instead of killing the
    // program, and the run reports it as it reports a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    BindProgressTexts();
    if (allocateSampleBuffer == nullptr || !allocateSampleBuffer()) {
        // Written before the terminal is taken over, so in UTF-8 straight to the console.
        std::fputs("KORVEL: переполнение кучи, нет памяти для буфера сэмплов (ошибка 203)\n", stderr);
        return kExitNoSampleBuffer;
    }
    // The layer's terminal driver takes over the screen as it starts, so it starts only once
    // nothing can stop the program before its main loop.
    std::unique_ptr<twin::terminal::NcursesBackend> terminal = twin::terminal::NcursesBackend::Start();
    if (!terminal) {
        std::fputs("KORVEL: программе нужен терминал\n", stderr);
        return kExitNoTerminal;
    }
    {
        TReaderApp app(*terminal);
        app.run();
    }
    // SIGTERM or SIGHUP ended the program as a stop and a quit would: once the terminal is
    // back, the program ends by that signal, as whoever sent it expects.
    const int endSignal = terminal->terminationSignal();
    terminal.reset();  // restores the screen
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return kExitOk;
}

}  // namespace korvel
