#include "rescue/cli/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvel::rescue {
namespace {

// What the handler may touch: both are written before the handlers go in.
volatile std::sig_atomic_t g_signalled = 0;
int g_wake_fd = -1;

extern "C" void OnStopSignal(int signal) {
    if (g_signalled != 0) ::_exit(128 + signal);
    g_signalled = signal;
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_wake_fd, &byte, 1);
    errno = saved;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

StopSignals::StopSignals() {
    if (::pipe2(pipe_, O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
    g_wake_fd = pipe_[1];
    std::signal(SIGXFSZ, SIG_IGN);
    if (pipe_[0] >= 0) {
        watcher_ = std::thread([this] {
            unsigned char byte = 0;
            for (;;) {
                const ssize_t n = ::read(pipe_[0], &byte, 1);
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            // A zero byte is the destructor's, to end the watcher.
            if (byte != 0) stop_.store(true);
        });
    }
    for (int signal : kStopSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = OnStopSignal;
        sigemptyset(&handler.sa_mask);
        for (int other : kStopSignals) sigaddset(&handler.sa_mask, other);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

int StopSignals::Signal() const { return g_signalled; }

StopSignals::~StopSignals() {
    if (watcher_.joinable()) {
        // The watcher reads one byte: a signal's, or this zero. A write that loses the race
        // to a signal's byte is harmless, the watcher has ended either way.
        const unsigned char zero = 0;
        [[maybe_unused]] const ssize_t n = ::write(pipe_[1], &zero, 1);
        watcher_.join();
    }
}

}  // namespace korvel::rescue
