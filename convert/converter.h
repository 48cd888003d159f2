#pragma once
// The batch converter as a whole, minus the process around it: one command line in, one run,
// the summary out, an exit status back.
#include <csignal>
#include <span>

#include "convert/console_host.h"
#include "engine/file_access.h"
#include "engine/read_tape.h"

namespace korvel::convert {

// Exit statuses beyond the run's own message numbers (1 to 4).
inline constexpr int kExitComplete = 0;
inline constexpr int kExitSamplesRanOut = 5;   // the recording ended before the tape file
inline constexpr int kExitUsage = 64;          // the command line cannot be used
inline constexpr int kExitInternal = 70;       // the run did not take place as asked
inline constexpr int kExitSummaryLost = 74;    // complete, but the summary could not be written
inline constexpr int kExitSignalBase = 128;    // stopped by a signal: 128 + its number
inline constexpr int kExitNoMemory = 203;      // no sample buffer, as for the application

// The signals that stop a run the way Ctrl-C does: SIGINT, SIGTERM and SIGHUP.
bool IsStopSignal(int signal);

// The exit status for how a run ended; `stop_signal` is the signal that stopped it, if any.
int ExitStatus(const RunResult& result, int stop_signal);

// Runs the converter on `args` (the program name first). `stop_signal` is set to a stop
// signal's number by the process's handler. The process must have bound the progress texts
// and allocated the sample buffer.
int RunConverter(std::span<const char* const> args, const Console& console,
                 const volatile std::sig_atomic_t& stop_signal, FileAccess& files);

}  // namespace korvel::convert
