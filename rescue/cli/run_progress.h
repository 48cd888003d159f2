#pragma once
// What the progress line of a run shows: the share of the work done while every recording
// open tells its length, else the time of recording read so far. Each recording's job
// updates its own entry; the progress thread only reads them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "rescue/audio/audio_source.h"

namespace korvel::rescue {

struct RecordingProgress {
    enum State : int { Waiting, Open, Finished };
    std::atomic<int> Now{Waiting};
    std::atomic<std::uint64_t> FramesDone{0};  // the job's ExtractHooks::FramesDone
    std::atomic<std::uint64_t> Frames{0};      // from the header; 0 when not known
    std::atomic<int> Rate{0};

    // As ExtractHooks::Opened.
    void Opened(const AudioInfo& info) {
        Frames.store(info.LengthKnown && info.Frames > 0 ? static_cast<std::uint64_t>(info.Frames) : 0);
        Rate.store(info.Rate);
        Now.store(Open);
    }
};

struct ProgressShown {
    bool LengthKnown = true;     // false while a recording of unknown length is open
    std::int32_t Permille = 0;   // of all recordings, each weighing the same
    std::uint64_t SecondsRead = 0;
};

ProgressShown SummariseProgress(std::span<const RecordingProgress> recordings);

// The line for the terminal, at most `width` - 1 characters: the bar and share, or the time
// read ("прочитано mm:ss") when a length is not known.
std::string ProgressText(const ProgressShown& shown, std::size_t width);

}  // namespace korvel::rescue
