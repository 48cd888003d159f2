#include "startup.h"

#include <cstdio>

#include "engine/progress_info.h"
#include "twin/terminal/ncurses_backend.h"
#include "ui/reader_app.h"

namespace korvel {

int RunReaderProgram(bool (*allocateSampleBuffer)()) {
    BindProgressTexts();
    if (allocateSampleBuffer == nullptr || !allocateSampleBuffer()) {
        std::fputs("KORVEL: heap overflow, no memory for the sample buffer (error 203)\n", stderr);
        return kExitNoSampleBuffer;
    }
    // The layer's terminal driver takes over the screen as it starts, so it starts only once
    // nothing can stop the program before its main loop.
    std::unique_ptr<twin::terminal::NcursesBackend> terminal = twin::terminal::NcursesBackend::Start();
    if (!terminal) {
        std::fputs("KORVEL: this program needs a terminal\n", stderr);
        return kExitNoTerminal;
    }
    {
        TReaderApp app(*terminal);
        app.run();
    }
    terminal.reset();  // restores the screen
    return kExitOk;
}

}  // namespace korvel
