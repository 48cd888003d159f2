/*
 * Turns the counters the jobs update into one line for the terminal. SummariseProgress boils the
 * entries down to a share, the seconds read and whether every open length is known; from that,
 * ProgressText picks the bar or the time. Neither keeps state between calls.
 */
#include "rescue/cli/run_progress.h"

#include <algorithm>
#include <cstdio>

#include "console/progress_bar.h"
#include "console/terminal_text.h"

namespace korvel::rescue {
namespace {

constexpr const char* kOperation = "Поиск файлов на записи...";

}  // namespace

ProgressShown SummariseProgress(std::span<const RecordingProgress> recordings) {
    ProgressShown shown;
    if (recordings.empty()) return shown;
    std::uint64_t permille_sum = 0;
    for (const RecordingProgress& recording : recordings) {
        const int now = recording.Now.load(std::memory_order_relaxed);
        const std::uint64_t done = recording.FramesDone.load(std::memory_order_relaxed);
        const std::uint64_t frames = recording.Frames.load(std::memory_order_relaxed);
        const int rate = recording.Rate.load(std::memory_order_relaxed);
        if (rate > 0) shown.SecondsRead += done / static_cast<std::uint64_t>(rate);
        // One recording finished and one open at 250 of 1000 frames give (1000 + 250) / 2 = 625; a
        // waiting one adds 0. The test for no frames has to precede the division.
        if (now == RecordingProgress::Finished) permille_sum += 1000;
        else if (now == RecordingProgress::Open && frames == 0) shown.LengthKnown = false;
        else if (now == RecordingProgress::Open) permille_sum += std::min(done, frames) * 1000 / frames;
    }
    shown.Permille = static_cast<std::int32_t>(permille_sum / recordings.size());
    return shown;
}

std::string ProgressText(const ProgressShown& shown, std::size_t width) {
    if (shown.LengthKnown) return console::ProgressLine(shown.Permille, 1000, kOperation, width);
    char read[48];
    std::snprintf(read, sizeof read, "прочитано %02llu:%02llu ",
                  static_cast<unsigned long long>(shown.SecondsRead / 60),
                  static_cast<unsigned long long>(shown.SecondsRead % 60));
    std::string line = std::string(read) + kOperation;
    // Cut to the width by characters, never inside one.
    std::string cut;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(line[at]) & 0xC0u) != 0x80u;
        // A width of 80 keeps 79 characters, 0 or 1 keeps none; UTF-8 continuation bytes follow
        // their first byte uncounted.
        if (starts && ++characters >= width) break;
        cut += line[at];
    }
    return cut;
}

}  // namespace korvel::rescue
