#pragma once
// One whole conversion: settings, both files, the phases of one tape file, the LVT file and
// the progress texts, from the read command until the progress window is closed again.
#include <cstdint>

#include "run_host.h"

namespace korvel {

class FileAccess;           // file_access.h
FileAccess& SystemFiles();  // the operating system's files

// How a run ended, for hosts that report it (the batch converter's exit code).
enum class RunEnd : std::uint8_t {
    SettingsCancelled,  // the settings dialog ended with cancel; nothing was touched
    Failed,             // a failure test reported message `Message` (1 to 4)
    NoWindow,           // the progress window could not be opened; both files closed
    Cancelled,          // cancel taken before the copy; the LVT file holds the signature only
    Complete,           // every data byte up to EndAddr was written
    CopyStopped,        // cancel taken during the copy
    SamplesRanOut,      // the samples ended before the tape file was complete
};

struct RunResult {
    RunEnd End = RunEnd::SettingsCancelled;
    std::uint8_t Message = 0;  // the error message shown, 0 for none
};

// Runs one conversion. Only one run may exist at a time: a call made while a run is active
// (through a command taken inside a poll) returns at once with SettingsCancelled.
RunResult ReadTape(RunHost& host, FileAccess& files = SystemFiles());

// True while a run is active.
bool RunActive();

// True while the active run waits, after its last phase, for the cancel command that closes
// the progress window: every poll from now on only waits for the user. A console host
// answers its polls with true here.
bool RunAwaitingClose();

// Obtains the 32,768-byte sample buffer once, before the user interface starts. False when
// it cannot be had; the program then stops with exit code 203.
bool AllocateSampleBuffer();

}  // namespace korvel
