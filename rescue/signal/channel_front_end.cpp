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
    const Sample* from = frames + which;
    if (channels == 2) {
        // The common case with a fixed stride, which the compiler turns into shuffles.
        for (std::size_t i = 0; i < count; ++i) out[i] = from[2 * i];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i * channels];
}

ChannelFrontEnd::ChannelFrontEnd(BlockReader& reader, std::size_t consumer, std::size_t channels,
                                 ChannelPick pick, std::unique_ptr<SignalFrontEnd> front_end,
                                 bool own_thread)
    : reader_(reader), consumer_(consumer), channels_(channels), pick_(pick),
      front_end_(std::move(front_end)), slots_(own_thread ? kAhead : 1) {
    if (own_thread) thread_ = std::thread([this] { RunAhead(); });
}

ChannelFrontEnd::~ChannelFrontEnd() { Leave(); }

bool ChannelFrontEnd::Step(Slot& slot) {
    const BlockReader::Block block = reader_.Next(consumer_);
    const std::size_t got = block.Frames;
    slot.Frames = got;
    slot.Failed = block.Failed;
    if (got == 0) {
        read_all_ = true;
        front_end_->Finish(slot.Block);
        return false;
    }
    const Sample* frames = block.Samples;
    if (channels_ == 1) {
        front_end_->Process(frames, got, 1, slot.Block);
    } else if (pick_ == ChannelPick::Mix) {
        plane_.resize(got);
        second_.resize(got);
        SplitChannels(frames, got, channels_, plane_.data(), second_.data());
        for (std::size_t i = 0; i < got; ++i)
            plane_[i] = static_cast<Sample>((plane_[i] + second_[i]) / 2);
        front_end_->Process(plane_.data(), got, 1, slot.Block);
    } else if (channels_ == 2) {
        // The front end takes its channel out of the frames itself, in its first pass.
        front_end_->Process(frames + (pick_ == ChannelPick::Second ? 1 : 0), got, 2, slot.Block);
    } else {
        // Only the channel read is copied out of the frames.
        plane_.resize(got);
        TakeChannel(frames, got, channels_, pick_ == ChannelPick::Second ? 1 : 0, plane_.data());
        front_end_->Process(plane_.data(), got, 1, slot.Block);
    }
    return true;
}

// The thread's loop: a block into each slot given back, up to the end or until the caller
// leaves. A slot is the thread's alone from the moment it is given back until it is counted
// as made. Once the slots are full it sleeps until half of them are given back, and each side
// is woken only when the other has what it waits for: a wake-up per block costs about as
// much as the front end's work on it.
void ChannelFrontEnd::RunAhead() {
    for (;;) {
        std::uint64_t next = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto in_use = [this] { return produced_ - (taken_ - (holding_ ? 1 : 0)); };
            if (!stopping_ && in_use() == kAhead) {
                producer_waiting_ = true;
                freed_.wait(lock, [&] { return stopping_ || in_use() <= kAhead / 2; });
                producer_waiting_ = false;
            }
            if (stopping_) break;
            next = produced_;
        }
        const bool more = Step(slots_[next % kAhead]);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++produced_;
            last_made_ = !more;
            wake = consumer_waiting_ && (taken_ + kAhead / 2 <= produced_ || last_made_);
        }
        if (wake) made_.notify_one();
        if (!more) return;
    }
    // Left before the end: the reader waits for this consumer no more.
    if (!read_all_) reader_.Leave(consumer_);
    read_all_ = true;
}

ChannelFrontEnd::Output ChannelFrontEnd::Next() {
    if (!thread_.joinable()) {
        Slot& slot = slots_[0];
        if (!read_all_) Step(slot);
        return {&slot.Block, slot.Frames, slot.Failed};
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
        const Slot& held = slots_[(taken_ - 1) % kAhead];
        // The last block stays the caller's: it is handed out again.
        if (held.Frames == 0) return {&held.Block, 0, held.Failed};
        holding_ = false;
        if (producer_waiting_ && produced_ - taken_ <= kAhead / 2) freed_.notify_one();
    }
    if (taken_ == produced_) {
        // Caught up: woken once half the slots are made, or the last.
        consumer_waiting_ = true;
        made_.wait(lock, [this] { return taken_ + kAhead / 2 <= produced_ || last_made_; });
        consumer_waiting_ = false;
    }
    const Slot& slot = slots_[taken_++ % kAhead];
    holding_ = true;
    return {&slot.Block, slot.Frames, slot.Failed};
}

void ChannelFrontEnd::Leave() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        freed_.notify_one();
        thread_.join();
        return;
    }
    if (!read_all_) reader_.Leave(consumer_);
    read_all_ = true;
}

}  // namespace korvel::rescue
