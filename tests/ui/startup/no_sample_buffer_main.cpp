// The program's start-up with a sample buffer that cannot be had: the only way to reach exit
// code 203, which users never meet. Run by the end-to-end start-up test.
#include "ui/startup.h"

namespace {
bool NoMemoryForTheSampleBuffer() { return false; }
}  // namespace

int main() { return korvel::RunReaderProgram(&NoMemoryForTheSampleBuffer); }
