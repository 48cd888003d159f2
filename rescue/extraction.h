#pragma once
// One recording through the whole pipeline: audio in, block by block, into one channel
// decoder per channel looked at, and the files of the channel chosen out.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "rescue/audio/audio_source.h"
#include "rescue/merge/channel_choice.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

struct ExtractOptions {
    ChannelMode Channel = ChannelMode::Best;
    bool Inverse = false;
};

enum class ChannelUsed : std::uint8_t { Mono, Left, Right, Mix };

struct Extraction {
    enum class Outcome : std::uint8_t { Read, CannotOpen, ReadFailed };
    Outcome Result = Outcome::Read;
    std::string Error;     // why it could not be opened or read (UTF-8)
    AudioInfo Info;
    ChannelUsed Channel = ChannelUsed::Mono;
    std::vector<TapeFile> Files;  // in recording order; also those read before a failure
};

// The longest pause between a name header and its body's pilot tone, in seconds.
inline constexpr std::uint64_t kMaxPauseSeconds = 5;

// The first two channels of `count` interleaved frames of `channels` (two or more) samples,
// each into a plane of its own.
void SplitChannels(const Sample* frames, std::size_t count, std::size_t channels, Sample* first,
                   Sample* second);

// Channel `which` of `count` interleaved frames of `channels` samples, into a plane.
void TakeChannel(const Sample* frames, std::size_t count, std::size_t channels,
                 std::size_t which, Sample* out);

// Reads `path` through. `frames_done`, when given, is advanced as blocks are read, for a
// progress display in another thread.
Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            std::atomic<std::uint64_t>* frames_done = nullptr);

}  // namespace korvel::rescue
