#pragma once
// How a run is stopped from outside: SIGINT, SIGTERM and SIGHUP ask it to stop (the first
// one sets the flag the extraction watches, through a thread that waits for it, so that the
// handler itself only writes a byte); a second one ends the process at once with 128 + its
// number. A signal ignored when the program started (nohup) stays ignored. SIGXFSZ is
// ignored, so that a file-size limit gives a write error (EFBIG) instead of ending the run.
// One watcher per process: the handlers are process-wide.
#include <atomic>
#include <thread>

namespace korvel::rescue {

class StopSignals {
public:
    // Installs the handlers and starts the watcher.
    StopSignals();
    // Ends the watcher; the handlers stay, so a signal after the work still ends it at once.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Set once a stop is asked for; ExtractHooks::Stop.
    const std::atomic<bool>& Stop() const { return stop_; }
    // The first stop signal the process got, 0 while none has (also after the watcher ended).
    int Signal() const;

private:
    std::atomic<bool> stop_{false};
    int pipe_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace korvel::rescue
