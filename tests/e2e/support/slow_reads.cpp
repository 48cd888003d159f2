// Loaded into a program under test with LD_PRELOAD: every read() of 32 KiB or more from a
// regular file (a block of a recording) first sleeps SLOW_READS_MS milliseconds, as on a slow
// medium. Other reads (the terminal, small files) pass straight through.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

ReadFn RealRead() {
    static ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    return real;
}

long DelayMs() {
    static const long ms = [] {
        const char* text = std::getenv("SLOW_READS_MS");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    return ms;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const int savedErrno = errno;
    struct stat st {};
    if (count >= 32768 && DelayMs() > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        timespec wait{DelayMs() / 1000, (DelayMs() % 1000) * 1000000L};
        // A signal cuts the sleep short, as it would cut a slow read short.
        nanosleep(&wait, nullptr);
    }
    errno = savedErrno;
    return RealRead()(fd, buffer, count);
}
