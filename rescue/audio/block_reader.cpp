#include "rescue/audio/block_reader.h"

#include <algorithm>

namespace korvel::rescue {

BlockReader::BlockReader(AudioSource& source, std::size_t block_frames, std::size_t consumers)
    : source_(source), slots_(kSlots), taken_(std::max<std::size_t>(consumers, 1), 0),
      holding_(taken_.size(), false), left_(taken_.size(), false) {
    const auto channels = static_cast<std::size_t>(source.Info().Channels);
    for (Slot& slot : slots_) slot.Samples.resize(block_frames * channels);
    thread_ = std::thread([this] { ReadAhead(); });
}

BlockReader::~BlockReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    filled_.notify_all();
    thread_.join();
}

std::uint64_t BlockReader::Released() const {
    std::uint64_t released = UINT64_MAX;
    for (std::size_t c = 0; c < taken_.size(); ++c)
        if (!left_[c]) released = std::min(released, taken_[c] - (holding_[c] ? 1 : 0));
    // With every consumer gone, nothing more is read ahead.
    return released == UINT64_MAX ? produced_ - std::min<std::uint64_t>(produced_, kSlots) : released;
}

void BlockReader::ReadAhead() {
    // Slots that must be free before the reader goes on: one while it has room, half of
    // them once it has filled them all.
    std::uint64_t need = 1;
    for (;;) {
        std::uint64_t next = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto room = [this, need] {
                return stopping_ || produced_ + need <= Released() + kSlots;
            };
            if (!room()) {
                reader_waiting_ = true;
                reader_wants_ = produced_ + need - kSlots;
                room_.wait(lock, room);
                reader_waiting_ = false;
            }
            if (stopping_) return;
            next = produced_;
            need = produced_ + 1 == Released() + kSlots ? kSlots / 2 : 1;
        }
        // The slot is the reader's alone until it is counted as produced: every consumer has
        // given back the block it held before.
        Slot& slot = slots_[next % kSlots];
        const std::optional<std::size_t> got = source_.Read(slot.Samples);
        slot.Frames = got.value_or(0);
        slot.Failed = !got;
        const bool last = slot.Frames == 0;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++produced_;
            ended_ = last;
            wake = consumers_waiting_ > 0 && (last || produced_ >= consumers_want_);
            if (wake) consumers_want_ = UINT64_MAX;
        }
        if (wake) filled_.notify_all();
        if (last) return;
    }
}

void BlockReader::Leave(std::size_t consumer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left_[consumer] = true;
        holding_[consumer] = false;
    }
    // The reader may have waited for this consumer's slot.
    room_.notify_one();
}

BlockReader::Block BlockReader::Next(std::size_t consumer) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_[consumer]) {
        holding_[consumer] = false;
        if (reader_waiting_ && Released() >= reader_wants_) room_.notify_one();
    }
    std::uint64_t& taken = taken_[consumer];
    // A consumer that has caught up waits for half the slots to fill (or the end), so that it
    // is woken once for several blocks.
    while (taken >= produced_ && !(ended_ && taken + 1 == produced_)) {
        const std::uint64_t want = taken + kSlots / 2;
        ++consumers_waiting_;
        consumers_want_ = std::min(consumers_want_, want);
        filled_.wait(lock);
        --consumers_waiting_;
        if (produced_ < want && !ended_) continue;
        break;
    }
    const Slot& slot = slots_[taken % kSlots];
    // The end (or a failure) is handed out again on every later call.
    if (ended_ && taken + 1 == produced_) return {nullptr, 0, slot.Failed};
    ++taken;
    holding_[consumer] = true;
    return {slot.Samples.data(), slot.Frames, false};
}

}  // namespace korvel::rescue
