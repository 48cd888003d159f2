#pragma once
// One channel of a recording through a front end. The channel is picked out of the
// interleaved frames a BlockReader hands to one consumer (the first, the second, or the mix of
// the two); what the front end hands on comes out block by block, in order, each with the
// frames it came from. On a thread of its own the front end runs up to kAhead blocks ahead of
// the caller, so that where a core is free its work overlaps the decoding of the blocks
// before; without one it runs when its block is asked for. The blocks are the same either way.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "rescue/audio/block_reader.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

// Which samples of each frame a pass reads.
enum class ChannelPick : std::uint8_t { First, Second, Mix };

// The first two channels of `count` interleaved frames of `channels` (two or more) samples,
// each into a plane of its own.
void SplitChannels(const Sample* frames, std::size_t count, std::size_t channels, Sample* first,
                   Sample* second);
// Channel `which` of `count` interleaved frames of `channels` samples, into a plane.
void TakeChannel(const Sample* frames, std::size_t count, std::size_t channels,
                 std::size_t which, Sample* out);

class ChannelFrontEnd {
public:
    struct Output {
        // Valid until the next call of Next or Leave.
        const FrontEndBlock* Block = nullptr;
        // The frames the block came from; 0 at the end of the recording, where the block is
        // what the front end's Finish handed on, and nothing comes after it.
        std::size_t Frames = 0;
        bool Failed = false;  // a read failed: the recording ends here
    };

    // Reads consumer `consumer`'s blocks of `reader`, whose frames hold `channels` samples,
    // through `front_end`; on a thread of its own when `own_thread`.
    ChannelFrontEnd(BlockReader& reader, std::size_t consumer, std::size_t channels,
                    ChannelPick pick, std::unique_ptr<SignalFrontEnd> front_end, bool own_thread);
    // Leaves the reader, if not done yet.
    ~ChannelFrontEnd();
    ChannelFrontEnd(const ChannelFrontEnd&) = delete;
    ChannelFrontEnd& operator=(const ChannelFrontEnd&) = delete;

    // The next block, after the end again the last.
    Output Next();
    // Reads no more (a run stopped early): the reader stops waiting for this consumer. Next is
    // not called again.
    void Leave();

    static constexpr std::size_t kAhead = 8;

private:
    struct Slot {
        FrontEndBlock Block;
        std::size_t Frames = 0;
        bool Failed = false;
    };

    // Reads the next block into `slot`; false at the end of the recording.
    bool Step(Slot& slot);
    void RunAhead();

    BlockReader& reader_;
    std::size_t consumer_;
    std::size_t channels_;
    ChannelPick pick_;
    std::unique_ptr<SignalFrontEnd> front_end_;
    std::vector<Sample> plane_;   // the channel picked, where it is not read from the frames
    std::vector<Sample> second_;  // the second channel, for the mix
    // The reader has handed out its end, or been left: this consumer is done with it.
    bool read_all_ = false;

    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable made_;   // the caller waits here for a block made
    std::condition_variable freed_;  // the thread waits here for a slot given back
    std::uint64_t produced_ = 0;     // blocks made, the last one included
    std::uint64_t taken_ = 0;        // blocks handed to the caller
    bool holding_ = false;           // the caller holds the last block handed out
    bool producer_waiting_ = false;
    bool consumer_waiting_ = false;
    bool last_made_ = false;         // the block of the recording's end is among those made
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace korvel::rescue
