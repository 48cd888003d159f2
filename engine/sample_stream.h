#pragma once
// The sample stream: the WAV recording as a forward-only run of samples with a one-bit level,
// read in blocks of 32,768 bytes from byte 44 on. SamplePos and SampleCount are
// ProgressInfo's own two numbers, so the progress window shows them as the stream moves.
#include <array>
#include <bit>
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
    // The level of every sample of the block, one bit each, built when the block is read, so
    // that a wait finds its edge with a few word operations; 8 zero bytes behind the map let
    // any index be read as a 64-bit word.
    std::array<std::uint8_t, SampleBlockSize / 8 + 8> LevelBits{};
    // Index of the current sample in SampleBuffer.
    std::uint16_t BufferIndex = 0;
    // The end of the samples the stream hands out: SampleCount, or the position at which a
    // refill failed or brought fewer bytes than the file was said to hold, so that no stale
    // sample of an earlier block is ever taken for a new one.
    std::int32_t Limit = 0;
    // A refill failed during this run; the run reports it.
    bool ReadFailed = false;
    // Samples the file holds past SampleCount, which is at most 2^31 - 1: a recording of 2 GiB
    // or more is read only that far. Zero for any shorter one. Set by StartSampleStream.
    std::int64_t SamplesOutOfReach = 0;
    // Waits that ended at the end of the samples without finding their level, this run.
    std::uint32_t MissedWaits = 0;
    FileAccess* Files = nullptr;
    FileAccess::Handle Source = FileAccess::NoFile;
};

extern SampleStreamState SampleStream;

// Sets SampleCount from the size of `source` (less the 44-byte header; a recording of 2 GiB
// or more counts as holding 2^31 - 1 samples, the rest in SamplesOutOfReach), resets SamplePos
// and BufferIndex, positions the
// file at byte 44 and reads the first block. True only when all of that succeeded and the
// block came in full.
bool StartSampleStream(FileAccess& files, FileAccess::Handle source);

// SamplePos >= the end of the samples. The one end-of-samples test of the conversion.
inline bool SamplesExhausted() { return ProgressInfo.SamplePos >= SampleStream.Limit; }

// The current sample; the stream then moves on by one, refilling the buffer at a block's end
// only when one more sample exists. Never called on an exhausted stream.
std::uint8_t NextSample();

// The search of a wait whose current sample lacks the raw level `high`, in every case (block
// ends, refills, the end of the samples): consumes samples until one of that level has been
// consumed and returns SamplePos, or, when the samples end first, returns SamplePos then equal
// to the end of the samples, a position from which any other can be subtracted.
std::int32_t WaitLevelSearch(bool high);

// The stream's position as the decoder carries it through the waits of one bit or byte: held
// in registers, written back to the stream state before anything else looks at it.
struct StreamCursor {
    std::uint32_t Index;   // BufferIndex
    std::int32_t Pos;      // SamplePos
    std::int32_t Limit;    // SampleStream.Limit
    bool Inverse;          // InverseSignal is set
};

inline StreamCursor LoadCursor() {
    return {SampleStream.BufferIndex, ProgressInfo.SamplePos, SampleStream.Limit,
            SettingsData.InverseSignal != 0};
}

inline void StoreCursor(const StreamCursor& c) {
    SampleStream.BufferIndex = static_cast<std::uint16_t>(c.Index);
    ProgressInfo.SamplePos = c.Pos;
}

inline bool SamplesExhausted(const StreamCursor& c) { return c.Pos >= c.Limit; }

// Waits for the wanted level (before the inversion): returns SamplePos at once when the
// current sample has it; else consumes samples until one with it has been consumed and
// returns the new SamplePos, one past that sample.
inline std::int32_t WaitLevel(StreamCursor& c, bool high) {
    const bool raw_high = high != c.Inverse;
    // Bit k: sample Index + k has the wanted level. Flipped before the shift, so the bits
    // shifted in at the top never count as found.
    const std::uint64_t flip = raw_high ? 0 : ~std::uint64_t{0};
    const std::uint64_t wanted = (LevelWord(SampleStream.LevelBits.data(), c.Index) ^ flip) >> (c.Index % 8);
    if ((wanted & 1) != 0) return c.Pos;

    // The common case, inline: the match lies in this block, and the sample after it is still
    // in this block and in the recording, so neither a refill nor the end is involved.
    if (wanted != 0) [[likely]] {
        const auto distance = static_cast<std::uint32_t>(std::countr_zero(wanted));
        const std::uint32_t match = c.Index + distance;
        if (match < SampleBlockSize - 1 && distance + 1 < static_cast<std::uint32_t>(c.Limit - c.Pos)) [[likely]] {
            c.Index = match + 1;
            c.Pos += static_cast<std::int32_t>(distance) + 1;
            return c.Pos;
        }
    }
    StoreCursor(c);
    const std::int32_t pos = WaitLevelSearch(raw_high);
    c = LoadCursor();
    return pos;
}

// The two halves of a period, WaitLevel(c, false) then WaitLevel(c, true), found in one level
// word without touching the stream: true, with `after` the cursor behind them, when both lie
// inside the word and neither needs a refill or the end of the samples.
inline bool LowThenHighInWord(const StreamCursor& c, StreamCursor& after) {
    const std::uint32_t shift = c.Index % 8;
    const std::uint32_t window = 64 - shift;  // samples the word describes, from Index on
    const std::uint64_t flip = c.Inverse ? ~std::uint64_t{0} : 0;
    // Bits of samples that are high after the inversion, and of those that are low.
    const std::uint64_t high = (LevelWord(SampleStream.LevelBits.data(), c.Index) ^ flip) >> shift;
    const std::uint64_t low = ~high & (~std::uint64_t{0} >> shift);

    // The wait for low leaves `current` as the offset of the current sample.
    std::uint32_t current = 0;
    if ((low & 1) == 0) {
        if (low == 0) [[unlikely]]
            return false;
        current = static_cast<std::uint32_t>(std::countr_zero(low)) + 1;
    }
    // The wait for high, from there.
    if (current >= window - 1) [[unlikely]]
        return false;
    if (((high >> current) & 1) == 0) {
        const std::uint64_t later = high >> (current + 1);
        if (later == 0) [[unlikely]]
            return false;
        current += static_cast<std::uint32_t>(std::countr_zero(later)) + 2;
    }
    // Everything consumed lay in this block and in the recording, and the current sample still
    // does: the same conditions as for a single wait found inline.
    if (current != 0 &&
        (c.Index + current > SampleBlockSize - 1 || current >= static_cast<std::uint32_t>(c.Limit - c.Pos))) [[unlikely]]
        return false;
    after = c;
    after.Index += current;
    after.Pos += static_cast<std::int32_t>(current);
    return true;
}

// Exactly WaitLevel(c, false) followed by WaitLevel(c, true); returns the second position.
inline std::int32_t WaitLowThenHigh(StreamCursor& c) {
    StreamCursor after;
    if (LowThenHighInWord(c, after)) [[likely]] {
        c = after;
        return c.Pos;
    }
    WaitLevel(c, false);
    return WaitLevel(c, true);
}

inline std::int32_t WaitLevel(bool high) {
    StreamCursor c = LoadCursor();
    const std::int32_t pos = WaitLevel(c, high);
    StoreCursor(c);
    return pos;
}

}  // namespace korvel
