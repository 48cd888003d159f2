#pragma once
// One channel of a recording through a front end. The channel is picked out of the
// interleaved frames a BlockReader hands to one consumer (the first, the second, or the mix of
// the two); what the front end hands on comes out block by block, in order, each with the
// frames it came from. The front end runs up to kAhead blocks ahead of the caller where cores
// are free for it, so that its work overlaps the decoding of the blocks before: on a thread of
// its own, with its first stage on one thread and the other two on another, or with its three
// stages on a thread each, each up to kAhead runs behind the one before; without one it runs
// when its block is asked for. The blocks are the same either way. A watch given sees every
// block on the thread that makes it, before it is handed on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "rescue/audio/block_reader.h"
#include "rescue/signal/adaptive_front_end.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/signal/slot_hand_off.h"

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

// What sees each block the front end makes, on the thread that makes it, in order.
using BlockWatch = std::function<void(const FrontEndBlock&)>;

// The threads a channel's front end runs on, besides the caller's.
enum class FrontEndThreads : std::uint8_t { None, One, Two, Three };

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
    // through `front_end`, on `threads` threads of its own, each block shown to `watch` when
    // given.
    ChannelFrontEnd(BlockReader& reader, std::size_t consumer, std::size_t channels,
                    ChannelPick pick, std::unique_ptr<AdaptiveFrontEnd> front_end,
                    FrontEndThreads threads, BlockWatch watch = {});
    // Leaves the reader, if not done yet.
    ~ChannelFrontEnd();
    ChannelFrontEnd(const ChannelFrontEnd&) = delete;
    ChannelFrontEnd& operator=(const ChannelFrontEnd&) = delete;

    // The next block, after the end again the last.
    Output Next();
    // Reads no more (a run stopped early): the reader stops waiting for this consumer. Next is
    // not called again.
    void Leave();

    static constexpr std::size_t kAhead = 16;

private:
    struct Slot {
        FrontEndBlock Block;
        std::size_t Frames = 0;
        bool Failed = false;
    };
    struct RunSlot {
        SmoothedRun Run;
        std::size_t Frames = 0;
        bool Failed = false;
    };
    struct CentredSlot {
        CentredRun Run;
        std::size_t Frames = 0;
        bool Failed = false;
    };

    // The samples of the next block of frames, `stride` apart; none at the end.
    struct Picked {
        const Sample* Samples = nullptr;
        std::size_t Stride = 1;
        std::size_t Frames = 0;
        bool Failed = false;
    };
    Picked Pick();
    // Reads the next block through the whole front end into `slot`; false at the end.
    bool Step(Slot& slot);
    // The same through the first stage alone.
    bool Smooth(RunSlot& slot);
    template <class Place, class Fill>
    void FillSlots(SlotHandOff& hand_off, std::vector<Place>& slots, Fill fill);
    void RunAhead();       // one thread: Step into the blocks' slots
    void RunSmoothing();   // two or three threads: Smooth into the runs' slots ...
    // ... and the runs through the second and third stages into the blocks' slots (two), or
    // through the second into the centred runs' slots (three) ...
    void RunCentring();
    void RunWalking();     // ... and those through the third into the blocks' slots
    void LeaveReader();

    BlockReader& reader_;
    std::size_t consumer_;
    std::size_t channels_;
    ChannelPick pick_;
    std::unique_ptr<AdaptiveFrontEnd> front_end_;
    BlockWatch watch_;
    std::vector<Sample> plane_;   // the channel picked, where it is not read from the frames
    std::vector<Sample> second_;  // the second channel, for the mix
    // The reader has handed out its end, or been left: this consumer is done with it.
    bool read_all_ = false;

    std::vector<Slot> slots_;
    SlotHandOff blocks_;
    std::vector<RunSlot> runs_;
    SlotHandOff runs_hand_off_;
    std::vector<CentredSlot> centred_;
    SlotHandOff centred_hand_off_;
    std::thread first_;
    std::thread second_thread_;
    std::thread third_thread_;
};

}  // namespace korvel::rescue
