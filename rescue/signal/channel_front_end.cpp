/*
 * Pulls frames from a reader, picks one channel and puts it through the front end, either inside
 * Next or on threads joined by slot hand-offs. Each stage fills a free slot and marks it made, and
 * the stage after takes it from there. A slot of zero frames marks the end: it is worked through
 * like the others, and each thread returns once it has passed it on. Stopping runs the other way,
 * from the caller back to the reader.
 */
#include "rescue/signal/channel_front_end.h"

namespace korvel::rescue {

void SplitChannels(const Sample* frames, std::size_t count, std::size_t channels, Sample* first,
                   Sample* second) {
    if (channels == 2) {
        // The common case in a loop of its own, which the compiler turns into shuffles.
        for (std::size_t i = 0; i < count; ++i) {
            first[i] = frames[2 * i];
            second[i] = frames[2 * i + 1];
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = frames[i * channels];
        second[i] = frames[i * channels + 1];
    }
}

void TakeChannel(const Sample* frames, std::size_t count, std::size_t channels,
                 std::size_t which, Sample* out) {
    // With the start moved by `which`, one loop serves any channel: `which` 1 of 6 reads
    // frames[1], frames[7], frames[13].
    const Sample* from = frames + which;
    if (channels == 2) {
        // The common case with a fixed stride, which the compiler turns into shuffles.
        for (std::size_t i = 0; i < count; ++i) out[i] = from[2 * i];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i * channels];
}

ChannelFrontEnd::ChannelFrontEnd(BlockReader& reader, std::size_t consumer, std::size_t channels,
                                 ChannelPick pick, std::unique_ptr<AdaptiveFrontEnd> front_end,
                                 FrontEndThreads threads, BlockWatch watch)
    : reader_(reader), consumer_(consumer), channels_(channels), pick_(pick),
      front_end_(std::move(front_end)), watch_(std::move(watch)),
      slots_(threads == FrontEndThreads::None ? 1 : kAhead), blocks_(slots_.size()),
      runs_(threads == FrontEndThreads::Two || threads == FrontEndThreads::Three ? kAhead : 0),
      runs_hand_off_(kAhead), centred_(threads == FrontEndThreads::Three ? kAhead : 0),
      centred_hand_off_(kAhead) {
    // Threads start in the body, when the slots and hand-offs they use are built. `runs_` and
    // `centred_` stay empty where no thread uses them, and RunCentring tells two threads from
    // three by that.
    if (threads == FrontEndThreads::One) {
        first_ = std::thread([this] { RunAhead(); });
    } else if (threads != FrontEndThreads::None) {
        first_ = std::thread([this] { RunSmoothing(); });
        second_thread_ = std::thread([this] { RunCentring(); });
        if (threads == FrontEndThreads::Three) third_thread_ = std::thread([this] { RunWalking(); });
    }
}

// Leave joins the threads before the members they use go away. After an earlier Leave it does
// nothing more, as `read_all_` is set by then.
ChannelFrontEnd::~ChannelFrontEnd() { Leave(); }

ChannelFrontEnd::Picked ChannelFrontEnd::Pick() {
    const BlockReader::Block block = reader_.Next(consumer_);
    const std::size_t got = block.Frames;
    Picked picked{block.Samples, 1, got, block.Failed};
    if (got == 0) {
        // Set before the end is reported, so that LeaveReader does not leave a reader that has
        // already handed out its end.
        read_all_ = true;
        return picked;
    }
    const Sample* frames = block.Samples;
    // A single channel is read in place, whatever `pick_` says: there is no second one to take or
    // mix.
    if (channels_ == 1) return picked;
    if (pick_ == ChannelPick::Mix) {
        plane_.resize(got);
        second_.resize(got);
        SplitChannels(frames, got, channels_, plane_.data(), second_.data());
        // The sum is taken in int, so two loud samples do not overflow: 30000 and 20000 give
        // 25000. The division rounds towards zero, -3 to -1.
        for (std::size_t i = 0; i < got; ++i)
            plane_[i] = static_cast<Sample>((plane_[i] + second_[i]) / 2);
        picked.Samples = plane_.data();
    } else if (channels_ == 2) {
        // The front end takes its channel out of the frames itself, in its first pass.
        picked.Samples = frames + (pick_ == ChannelPick::Second ? 1 : 0);
        picked.Stride = 2;
    } else {
        // Only the channel read is copied out of the frames.
        plane_.resize(got);
        TakeChannel(frames, got, channels_, pick_ == ChannelPick::Second ? 1 : 0, plane_.data());
        picked.Samples = plane_.data();
    }
    return picked;
}

bool ChannelFrontEnd::Step(Slot& slot) {
    const Picked picked = Pick();
    slot.Frames = picked.Frames;
    slot.Failed = picked.Failed;
    if (picked.Frames == 0) {
        // Finish brings out what the stages still hold back, so the block of zero frames can have
        // content and is shown to the watch too.
        front_end_->Finish(slot.Block);
        if (watch_) watch_(slot.Block);
        return false;
    }
    front_end_->Process(picked.Samples, picked.Frames, picked.Stride, slot.Block);
    if (watch_) watch_(slot.Block);
    return true;
}

bool ChannelFrontEnd::Smooth(RunSlot& slot) {
    const Picked picked = Pick();
    slot.Frames = picked.Frames;
    slot.Failed = picked.Failed;
    if (picked.Frames == 0) {
        // The watch is not called here, since no finished block exists yet; the thread that runs
        // the walk calls it.
        front_end_->Smoothing().Finish(slot.Run);
        return false;
    }
    front_end_->Smoothing().Process(picked.Samples, picked.Frames, picked.Stride, slot.Run);
    return true;
}

void ChannelFrontEnd::LeaveReader() {
    // Left before the end: the reader waits for this consumer no more.
    if (!read_all_) reader_.Leave(consumer_);
    read_all_ = true;
}

// Fills the slots `hand_off` gives, one block of the reader each through `fill`, to the end or
// until the consumer stops.
template <class Place, class Fill>
void ChannelFrontEnd::FillSlots(SlotHandOff& hand_off, std::vector<Place>& slots, Fill fill) {
    for (;;) {
        const std::optional<std::size_t> place = hand_off.Free();
        if (!place) break;
        const bool more = fill(slots[*place]);
        // The end slot is handed on as well, flagged as the last. On that path Pick has already
        // set `read_all_`, so the return may skip LeaveReader.
        hand_off.Made(!more);
        if (!more) return;
    }
    LeaveReader();
}

void ChannelFrontEnd::RunAhead() {
    FillSlots(blocks_, slots_, [this](Slot& slot) { return Step(slot); });
}

void ChannelFrontEnd::RunSmoothing() {
    FillSlots(runs_hand_off_, runs_, [this](RunSlot& slot) { return Smooth(slot); });
}

void ChannelFrontEnd::RunCentring() {
    const bool walk_apart = !centred_.empty();
    SlotHandOff& to = walk_apart ? centred_hand_off_ : blocks_;
    for (;;) {
        const std::optional<std::size_t> run_place = runs_hand_off_.Next();
        if (!run_place) return;
        const RunSlot& run = runs_[*run_place];
        const std::optional<std::size_t> place = to.Free();
        if (!place) {
            // The stage after has left: so does the first.
            runs_hand_off_.Stop();
            return;
        }
        // The last run still carries what the smoothing held back, so it is centred and walked
        // before the thread returns. Its zero frames are copied into the slot, which is how
        // RunWalking knows the end.
        const bool last = run.Frames == 0;
        if (walk_apart) {
            CentredSlot& slot = centred_[*place];
            slot.Frames = run.Frames;
            slot.Failed = run.Failed;
            front_end_->Centring().Process(run.Run, slot.Run);
        } else {
            Slot& slot = slots_[*place];
            slot.Frames = run.Frames;
            slot.Failed = run.Failed;
            if (last) {
                front_end_->FinishCentreAndWalk(run.Run, slot.Block);
            } else {
                front_end_->CentreAndWalk(run.Run, slot.Block);
            }
            if (watch_) watch_(slot.Block);
        }
        // Marked made only after the watch has returned, so the watch never looks at a block the
        // caller already has.
        to.Made(last);
        if (last) return;
    }
}

void ChannelFrontEnd::RunWalking() {
    WalkStage& walking = front_end_->Walking();
    for (;;) {
        const std::optional<std::size_t> run_place = centred_hand_off_.Next();
        if (!run_place) return;
        CentredSlot& run = centred_[*run_place];
        const std::optional<std::size_t> place = blocks_.Free();
        if (!place) {
            // The caller has left: so do the stages before.
            centred_hand_off_.Stop();
            return;
        }
        Slot& slot = slots_[*place];
        slot.Frames = run.Frames;
        slot.Failed = run.Failed;
        const bool last = run.Frames == 0;
        if (last) {
            walking.Finish(run.Run, slot.Block);
        } else {
            walking.Process(run.Run, slot.Block);
        }
        if (watch_) watch_(slot.Block);
        blocks_.Made(last);
        if (last) return;
    }
}

ChannelFrontEnd::Output ChannelFrontEnd::Next() {
    // A thread that has run to its end stays joinable until it is joined, so this tells whether
    // threads were started, not whether they are still at work.
    if (!first_.joinable()) {
        Slot& slot = slots_[0];
        // At the end the slot is left as it is and handed out again; another Step would run Finish
        // a second time.
        if (!read_all_) Step(slot);
        return {&slot.Block, slot.Frames, slot.Failed};
    }
    const std::optional<std::size_t> place = blocks_.Next();
    const Slot& slot = slots_[place.value_or(0)];
    return {&slot.Block, slot.Frames, slot.Failed};
}

void ChannelFrontEnd::Leave() {
    if (first_.joinable()) {
        // All the hand-offs are stopped before the first join, because a stage may be waiting for
        // a run to take or for a free slot, and joining it while it waits could hang.
        blocks_.Stop();
        centred_hand_off_.Stop();
        runs_hand_off_.Stop();
        if (third_thread_.joinable()) third_thread_.join();
        if (second_thread_.joinable()) second_thread_.join();
        // The first thread has either read to the end or left the reader itself, so LeaveReader is
        // needed only where no thread ran. `read_all_` is that thread's alone until this join.
        first_.join();
        return;
    }
    LeaveReader();
}

}  // namespace korvel::rescue
