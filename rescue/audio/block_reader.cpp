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
    changed_.notify_all();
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
    for (;;) {
        std::uint64_t next = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || produced_ < Released() + kSlots; });
            if (stopping_) return;
            next = produced_;
        }
        // The slot is the reader's alone until it is counted as produced: every consumer has
        // given back the block it held before.
        Slot& slot = slots_[next % kSlots];
        const std::optional<std::size_t> got = source_.Read(slot.Samples);
        slot.Frames = got.value_or(0);
        slot.Failed = !got;
        const bool last = slot.Frames == 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++produced_;
            ended_ = last;
        }
        changed_.notify_all();
        if (last) return;
    }
}

void BlockReader::Leave(std::size_t consumer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left_[consumer] = true;
        holding_[consumer] = false;
    }
    changed_.notify_all();
}

BlockReader::Block BlockReader::Next(std::size_t consumer) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_[consumer]) {
        holding_[consumer] = false;
        changed_.notify_all();
    }
    std::uint64_t& taken = taken_[consumer];
    changed_.wait(lock, [this, taken] { return taken < produced_; });
    const Slot& slot = slots_[taken % kSlots];
    // The end (or a failure) is handed out again on every later call.
    if (ended_ && taken + 1 == produced_) return {nullptr, 0, slot.Failed};
    ++taken;
    holding_[consumer] = true;
    return {slot.Samples.data(), slot.Frames, false};
}

}  // namespace korvel::rescue
