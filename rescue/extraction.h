#pragma once
// One recording through the whole pipeline: audio in, block by block, into one channel
// decoder per channel looked at, and the files out as each is final. A stereo recording is
// read on both channels unless one (or the mix) is asked for: of each file the better copy is
// kept, and its copy on the other channel is handed on beside the result. When asked, a
// sketch of each channel's signal is kept for the report's page.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rescue/audio/audio_source.h"
#include "rescue/merge/channel_choice.h"
#include "rescue/output/signal_sketch.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

struct ExtractOptions {
    ChannelMode Channel = ChannelMode::Best;
    bool Inverse = false;
    bool Sketch = false;  // keep a sketch of each channel's signal for a report's plots
    // The cores this recording may keep busy (0: all the machine has): with one to spare for
    // each channel read, each channel's front end runs on a thread of its own.
    unsigned Cores = 0;
};

// The sketch of one channel decoded.
struct ChannelSketch {
    ChannelUsed Channel = ChannelUsed::Mono;
    std::shared_ptr<const SignalSketch> Sketch;
};

// A file's copy on the channel not kept for it.
struct OtherCopy {
    std::size_t File = 0;  // the index in Extraction::Files of the copy kept
    TapeFile Copy;         // its Channel says which channel it was read on
};

struct Extraction {
    enum class Outcome : std::uint8_t { Read, CannotOpen, ReadFailed };
    Outcome Result = Outcome::Read;
    std::string Error;     // why it could not be opened or read (UTF-8)
    AudioInfo Info;
    // The channel read; with both read, the one most files were kept from (each file says its
    // own in TapeFile::Channel).
    ChannelUsed Channel = ChannelUsed::Mono;
    std::vector<TapeFile> Files;  // in recording order; also those read before a failure
    std::vector<OtherCopy> OtherCopies;  // in the order of their files
    bool Stopped = false;  // the run was stopped before the recording's end
    std::vector<ChannelSketch> Sketches;  // with ExtractOptions::Sketch: each channel decoded
};

// What a run tells while it reads, and how it is stopped. Every member may be left empty.
struct ExtractHooks {
    // Once the recording is open, with what its header says of it.
    std::function<void(const AudioInfo&)> Opened;
    // Advanced as blocks are read, for a progress display in another thread.
    std::atomic<std::uint64_t>* FramesDone = nullptr;
    // Once true, reading stops at the next block: the file being read ends there, incomplete,
    // and every file found so far is in the result.
    const std::atomic<bool>* Stop = nullptr;
    // Each file of the result once it is final, in recording order, on the calling thread:
    // in stereo once both channels have read past it, otherwise as soon as it is read.
    std::function<void(const TapeFile&)> FileDone;
};

// The longest pause between a name header and its body's pilot tone, in seconds.
inline constexpr std::uint64_t kMaxPauseSeconds = 5;

// Reads `path` through.
Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            const ExtractHooks& hooks);
Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            std::atomic<std::uint64_t>* frames_done = nullptr);

}  // namespace korvel::rescue
