// KORVEL, the text-mode program: started with no arguments in the directory that holds the
// recording. It has no command-line options and reads no environment variable.
#include "engine/read_tape.h"
#include "ui/startup.h"

int main() { return korvel::RunReaderProgram(&korvel::AllocateSampleBuffer); }
