// The program's start-up in a build whose allocator has no memory for a block of the sample
// buffer's size: the only way to reach exit code 203, which users never meet. The start-up
// and the engine's allocation are the real ones. Run by the end-to-end start-up test.
#include <cstdlib>
#include <new>

#include "engine/read_tape.h"
#include "ui/startup.h"

namespace {
constexpr std::size_t kSampleBufferBytes = 32768;
}  // namespace

// The allocation the sample buffer is made with. Everything else is served as usual; the
// default deletes free what malloc gave.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (size == kSampleBufferBytes) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

int main() { return korvel::RunReaderProgram(&korvel::AllocateSampleBuffer); }
