#include "sample_stream.h"

#include <limits>
#include <new>

#include "read_tape.h"

namespace korvel {

SampleStreamState SampleStream;

bool AllocateSampleBuffer() {
    if (!SampleStream.SampleBuffer) {
        SampleStream.SampleBuffer.reset(new (std::nothrow) std::uint8_t[SampleBlockSize]());
        if (!SampleStream.SampleBuffer) return false;
    }
    return true;
}

bool StartSampleStream(FileAccess& files, FileAccess::Handle source) {
    SampleStreamState& s = SampleStream;
    s.Files = &files;
    s.Source = source;
    s.ReadFailed = false;
    s.MissedWaits = 0;

    std::int64_t size = 0;
    const bool sized = files.Size(source, size);
    std::int64_t count = sized ? size - WavHeaderSize : 0;
    // A recording of 2 GiB or more: the samples past 2^31 - 1 are never reached.
    s.SamplesOutOfReach = 0;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        s.SamplesOutOfReach = count - std::numeric_limits<std::int32_t>::max();
        count = std::numeric_limits<std::int32_t>::max();
    }
    ProgressInfo.SampleCount = static_cast<std::int32_t>(count);
    ProgressInfo.SamplePos = 0;
    s.BufferIndex = 0;
    s.Limit = ProgressInfo.SampleCount;
    if (!s.SampleBuffer) return false;  // the host never obtained the buffer

    const bool positioned = files.Seek(source, WavHeaderSize);
    const std::ptrdiff_t got = files.Read(source, s.SampleBuffer.get(), SampleBlockSize);
    BuildLevelBits(s.SampleBuffer.get(), SampleBlockSize, s.LevelBits.data());
    return sized && positioned && got == static_cast<std::ptrdiff_t>(SampleBlockSize);
}

namespace {

// Called when SamplePos has just reached the start of a new block and at least one more
// sample exists. Reads the block; a failed or short read ends the stream at the last sample
// that really came, which then stays the current one.
void Refill() {
    SampleStreamState& s = SampleStream;
    const std::int32_t pos = ProgressInfo.SamplePos;
    const std::int32_t remaining = s.Limit - pos;
    const std::uint32_t wanted =
        remaining < static_cast<std::int32_t>(SampleBlockSize) ? static_cast<std::uint32_t>(remaining)
                                                               : SampleBlockSize;
    const std::ptrdiff_t got = s.Files->Read(s.Source, s.SampleBuffer.get(), SampleBlockSize);
    if (got < 0) {
        // The map still holds the old block, whose last sample stays the current one.
        s.ReadFailed = true;
        s.Limit = pos;
        s.BufferIndex = SampleBlockSize - 1;
        return;
    }
    BuildLevelBits(s.SampleBuffer.get(), SampleBlockSize, s.LevelBits.data());
    if (static_cast<std::uint32_t>(got) < wanted) {
        // The file is shorter than its size said (it shrank during the run).
        s.Limit = pos + static_cast<std::int32_t>(got);
        if (got == 0) {
            s.BufferIndex = SampleBlockSize - 1;
            return;
        }
    }
    s.BufferIndex = 0;
}

}  // namespace

std::uint8_t NextSample() {
    SampleStreamState& s = SampleStream;
    const std::uint8_t sample = s.SampleBuffer[s.BufferIndex];
    ++ProgressInfo.SamplePos;
    if (ProgressInfo.SamplePos < s.Limit) {
        if (s.BufferIndex + 1u == SampleBlockSize)
            Refill();
        else
            ++s.BufferIndex;
    }
    return sample;
}

std::int32_t WaitLevelSearch(bool high) {
    SampleStreamState& s = SampleStream;
    for (;;) {
        const std::int32_t pos = ProgressInfo.SamplePos;
        if (pos >= s.Limit) {
            ++s.MissedWaits;
            return pos;
        }
        // The samples from the current one to the end of the block or of the recording,
        // whichever comes first; consuming all of them is what NextSample would do one by one.
        const std::uint32_t index = s.BufferIndex;
        const std::int32_t remaining = s.Limit - pos;
        const std::uint32_t span =
            remaining < static_cast<std::int32_t>(SampleBlockSize - index)
                ? static_cast<std::uint32_t>(remaining)
                : SampleBlockSize - index;
        const std::uint32_t to = index + span;
        const std::uint32_t match = FindLevelInMap(s.LevelBits.data(), index, to, high);
        const std::uint32_t consumed = (match < to ? match + 1 : to) - index;
        ProgressInfo.SamplePos = pos + static_cast<std::int32_t>(consumed);
        if (ProgressInfo.SamplePos < s.Limit) {
            if (index + consumed == SampleBlockSize)
                Refill();
            else
                s.BufferIndex = static_cast<std::uint16_t>(index + consumed);
        } else {
            s.BufferIndex = static_cast<std::uint16_t>(index + consumed - 1);
        }
        if (match < to) return ProgressInfo.SamplePos;
    }
}

}  // namespace korvel
