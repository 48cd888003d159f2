// Loaded into a program under test with LD_PRELOAD: once FAILING_READS_AFTER bytes have been
// read from regular files that hold data (a recording), every further read() of such a file
// fails with EIO, as a failing disk or a lost network share does. Other reads (pipes, the
// terminal, empty /proc files) pass straight through. Without the variable nothing fails.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

ReadFn RealRead() {
    static ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    return real;
}

long long Allowance() {
    static const long long bytes = [] {
        const char* text = std::getenv("FAILING_READS_AFTER");
        return text ? std::strtoll(text, nullptr, 10) : -1LL;
    }();
    return bytes;
}

std::atomic<long long> read_so_far{0};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    const int saved_errno = errno;
    struct stat st {};
    if (Allowance() < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        errno = saved_errno;
        return RealRead()(fd, buffer, count);
    }
    if (read_so_far.load() >= Allowance()) {
        errno = EIO;
        return -1;
    }
    errno = saved_errno;
    const ssize_t got = RealRead()(fd, buffer, count);
    if (got > 0) read_so_far += got;
    return got;
}
