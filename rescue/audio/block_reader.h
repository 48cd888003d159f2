#pragma once
// Reads an audio source ahead of its consumers, on a thread of its own, so that the copy of the
// next blocks out of the file overlaps the decoding of this one. Each consumer (a pass over
// one channel, on a thread of its own) gets every block in order; the file is read once for
// all of them. Given the same recording opened a second time, seekable, two threads read it,
// every other block each, so that two copies out of the file run side by side: the blocks
// handed out are the same. Memory is a fixed handful of blocks, whatever the length of the
// recording. A reader fills its slots and then sleeps until half of them are given back, a
// consumer that has caught up sleeps until half of them are filled, and each side is woken
// only when the other has what it waits for: a wake-up per block would cost more than the copy.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rescue/audio/audio_source.h"

namespace korvel::rescue {

class BlockReader {
public:
    struct Block {
        const Sample* Samples = nullptr;  // interleaved frames
        std::size_t Frames = 0;           // 0 at the end of the recording or after a failure
        bool Failed = false;              // a read failed: the recording ends here
    };

    // Starts reading `source`, `block_frames` frames a block, for `consumers` consumers; when
    // `second` is given (the same recording opened again, and both Seekable), it reads every
    // other block. The sources are read by this object alone until it is destroyed.
    BlockReader(AudioSource& source, std::size_t block_frames, std::size_t consumers = 1,
                AudioSource* second = nullptr);
    // Stops the reading threads, also when a consumer did not read to the end.
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The next block for consumer `consumer` (0 to consumers - 1), each on one thread. It stays
    // valid until that consumer's next call, which gives it back. The reader waits for the
    // slowest consumer, so every consumer must read on to the end or the object be destroyed.
    Block Next(std::size_t consumer = 0);

    // Consumer `consumer` reads no more (a run stopped early): the reader stops waiting for it
    // and gives back the block it held. Its Next is not called again.
    void Leave(std::size_t consumer);

    // Why the recording ended in a failure (UTF-8), once a consumer has been handed that end;
    // empty before.
    std::string ReadError() const;

    // The blocks read ahead of the slowest consumer at most.
    static constexpr std::size_t kSlots = 16;

private:

    struct Slot {
        std::vector<Sample> Samples;
        std::size_t Frames = 0;
        bool Failed = false;
        std::uint64_t Block = UINT64_MAX;  // the block it holds once read
        std::string Error;                 // why its read failed
    };

    // Reads blocks `first`, `first + step`, ... from `source` into their slots.
    void ReadAhead(AudioSource& source, std::uint64_t first, std::uint64_t step);
    // Counts as produced the blocks read in a row from the first not yet counted; under the
    // lock.
    void CountProduced();
    // Blocks every consumer has given back; the reader may fill up to kSlots past it.
    std::uint64_t Released() const;

    std::size_t block_frames_;
    std::vector<Slot> slots_;

    mutable std::mutex mutex_;
    std::condition_variable room_;        // the reader waits here for slots given back
    std::condition_variable filled_;      // consumers wait here for blocks read
    std::size_t readers_waiting_ = 0;
    std::uint64_t readers_want_ = UINT64_MAX;  // the fewest Released() a waiting reader needs
    std::size_t consumers_waiting_ = 0;
    std::uint64_t consumers_want_ = UINT64_MAX;  // the fewest blocks produced a waiter needs
    std::uint64_t produced_ = 0;          // blocks read so far, the end (or failure) included
    bool ended_ = false;                  // the last block produced is the end
    std::vector<std::uint64_t> taken_;    // per consumer: blocks handed out
    std::vector<bool> holding_;           // per consumer: it holds its last block
    std::vector<bool> left_;              // per consumer: it reads no more
    bool stopping_ = false;               // the consumers are gone
    std::string failure_;                 // why the end is a failure
    std::vector<std::thread> threads_;
};

}  // namespace korvel::rescue
