#pragma once
// The sample stream: the WAV recording as a forward-only run of samples with a one-bit level,
// read in blocks of 32,768 bytes from byte 44 on. SamplePos and SampleCount are
// ProgressInfo's own two numbers, so the progress window shows them as the stream moves.
#include <cstdint>
#include <memory>

#include "file_access.h"
#include "level_scan.h"
#include "progress_info.h"
#include "settings.h"

namespace korvel {

inline constexpr std::uint32_t SampleBlockSize = 32768;
inline constexpr std::int64_t WavHeaderSize = 44;

// The stream's state: one instance for the program.
struct SampleStreamState {
    // The current block; obtained once by AllocateSampleBuffer and kept until exit.
    std::unique_ptr<std::uint8_t[]> SampleBuffer;
    // Index of the current sample in SampleBuffer.
    std::uint16_t BufferIndex = 0;
    // The end of the samples the stream hands out: SampleCount, or the position at which a
    // refill failed or brought fewer bytes than the file was said to hold, so that no stale
    // sample of an earlier block is ever taken for a new one.
    std::int32_t Limit = 0;
    // A refill failed during this run; the run reports it.
    bool ReadFailed = false;
    // Waits that ended at the end of the samples without finding their level, this run.
    std::uint32_t MissedWaits = 0;
    FileAccess* Files = nullptr;
    FileAccess::Handle Source = FileAccess::NoFile;
};

extern SampleStreamState SampleStream;

// Sets SampleCount from the size of `source` (less the 44-byte header; a recording of 2 GiB
// or more counts as holding 2^31 - 1 samples), resets SamplePos and BufferIndex, positions the
// file at byte 44 and reads the first block. True only when all of that succeeded and the
// block came in full.
bool StartSampleStream(FileAccess& files, FileAccess::Handle source);

// SamplePos >= the end of the samples. The one end-of-samples test of the conversion.
inline bool SamplesExhausted() { return ProgressInfo.SamplePos >= SampleStream.Limit; }

// The current sample; the stream then moves on by one, refilling the buffer at a block's end
// only when one more sample exists. Never called on an exhausted stream.
std::uint8_t NextSample();

// Step 3 of a wait, every case: consumes samples until one of raw level `high` has been
// consumed (returns SamplePos) or the samples end (returns SamplePos, then equal to the end,
// a position that any other position can be subtracted from).
std::int32_t WaitLevelSearch(bool high);

// Waits for the wanted level (before the inversion): returns SamplePos at once when the
// current sample has it; else consumes samples until one with it has been consumed and
// returns the new SamplePos, one past that sample.
inline std::int32_t WaitLevel(bool high) {
    SampleStreamState& s = SampleStream;
    const bool raw_high = high != (SettingsData.InverseSignal != 0);
    const std::uint8_t* buffer = s.SampleBuffer.get();
    const std::uint32_t index = s.BufferIndex;
    if (SampleIsHigh(buffer[index]) == raw_high) return ProgressInfo.SamplePos;

    // The common case, inline: the match lies in this block, and the sample after it is still
    // in this block and in the recording, so neither a refill nor the end is involved.
    const std::int32_t pos = ProgressInfo.SamplePos;
    const std::int64_t last_plain = static_cast<std::int64_t>(index) + (s.Limit - pos) - 1;
    const std::uint32_t to = last_plain < SampleBlockSize - 1
                                 ? static_cast<std::uint32_t>(last_plain < index ? index : last_plain)
                                 : SampleBlockSize - 1;
    if (index + 1 < to) {
        const std::uint32_t match = FindLevel(buffer, SampleBlockSize, index + 1, to, raw_high);
        if (match < to) {
            const std::int32_t next = pos + static_cast<std::int32_t>(match - index) + 1;
            s.BufferIndex = static_cast<std::uint16_t>(match + 1);
            ProgressInfo.SamplePos = next;
            return next;
        }
    }
    return WaitLevelSearch(raw_high);
}

}  // namespace korvel
