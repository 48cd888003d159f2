#pragma once
// Start-up and shut-down of the text-mode program, in order: the progress texts bound to
// their buffers, the sample buffer obtained, the terminal taken over, the application object
// constructed, its main loop run until the quit command, the application destroyed and the
// terminal restored. SIGTERM and SIGHUP end a run as its stop button does (the copy ends, the
// file is flushed and closed) and then the program, which ends by that signal once the
// terminal is back.
namespace korvel {

// Exit codes of the program.
enum : int {
    kExitOk = 0,
    kExitNoTerminal = 1,      // the terminal could not be taken over
    kExitNoSampleBuffer = 203,  // the sample buffer could not be had
};

// Runs the program and returns its exit code. `allocateSampleBuffer` obtains the sample
// buffer (the engine's AllocateSampleBuffer). Without the buffer the program stops with 203
// before the terminal is touched.
int RunReaderProgram(bool (*allocateSampleBuffer)());

}  // namespace korvel
