#include "rescue/audio/block_reader.h"

#include <algorithm>
#include <optional>
#include <string>

namespace korvel::rescue {

BlockReader::BlockReader(AudioSource& source, std::size_t block_frames, std::size_t consumers,
                         AudioSource* second)
    : block_frames_(block_frames), slots_(kSlots), taken_(std::max<std::size_t>(consumers, 1), 0),
      holding_(taken_.size(), false), left_(taken_.size(), false) {
    const auto channels = static_cast<std::size_t>(source.Info().Channels);
    for (Slot& slot : slots_) slot.Samples.resize(block_frames * channels);
    const std::uint64_t step = second != nullptr ? 2 : 1;
    threads_.emplace_back([this, &source, step] { ReadAhead(source, 0, step); });
    if (second != nullptr) threads_.emplace_back([this, second] { ReadAhead(*second, 1, 2); });
}

BlockReader::~BlockReader() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    filled_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::uint64_t BlockReader::Released() const {
    std::uint64_t released = UINT64_MAX;
    for (std::size_t c = 0; c < taken_.size(); ++c)
        if (!left_[c]) released = std::min(released, taken_[c] - (holding_[c] ? 1 : 0));
    // With every consumer gone, nothing more is read ahead.
    return released == UINT64_MAX ? produced_ - std::min<std::uint64_t>(produced_, kSlots) : released;
}

void BlockReader::CountProduced() {
    while (!ended_) {
        const Slot& slot = slots_[produced_ % kSlots];
        if (slot.Block != produced_) return;
        ++produced_;
        ended_ = slot.Frames == 0;
    }
}

void BlockReader::ReadAhead(AudioSource& source, std::uint64_t first, std::uint64_t step) {
    const AudioInfo& info = source.Info();
    // Slots that must be free before the reader goes on: one while it has room, half of
    // them once it has filled them all.
    std::uint64_t need = 1;
    // The block the source stands at: with another reader taking every other block, each
    // block is sought first.
    std::uint64_t at = 0;
    for (std::uint64_t next = first;; next += step) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stopping_ && !ended_ && next + need > Released() + kSlots) {
                ++readers_waiting_;
                readers_want_ = std::min(readers_want_, next + need - kSlots);
                room_.wait(lock);
                --readers_waiting_;
            }
            if (stopping_ || ended_) return;
            need = next + step >= Released() + kSlots ? kSlots / 2 : 1;
        }
        // The slot is this reader's alone until its block is counted as produced: every
        // consumer has given back the block it held before.
        Slot& slot = slots_[next % kSlots];
        std::optional<std::size_t> got;
        std::string why;  // when the read failed
        const auto from = static_cast<std::int64_t>(next * block_frames_);
        if (step > 1 && from >= info.Frames) {
            got = 0;  // past the end, which a block before holds
        } else if (at == next || source.SeekTo(from)) {
            got = source.Read(slot.Samples);
            if (!got) why = source.ReadError();
        } else {
            why = "the recording cannot be read from frame " + std::to_string(from);
        }
        at = next + 1;
        const bool last = got.value_or(0) == 0;
        bool wake_consumers = false, wake_readers = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.Frames = got.value_or(0);
            slot.Failed = !got;
            slot.Error = std::move(why);
            slot.Block = next;
            const bool was_ended = ended_;
            CountProduced();
            if (ended_ && !was_ended) {
                failure_ = slots_[(produced_ - 1) % kSlots].Error;
                // A reader waiting for room reads no more.
                wake_readers = readers_waiting_ > 0;
            }
            wake_consumers = consumers_waiting_ > 0 && (ended_ || produced_ >= consumers_want_);
            if (wake_consumers) consumers_want_ = UINT64_MAX;
        }
        if (wake_consumers) filled_.notify_all();
        if (wake_readers) room_.notify_all();
        if (last) return;
    }
}

void BlockReader::Leave(std::size_t consumer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left_[consumer] = true;
        holding_[consumer] = false;
    }
    // A reader may have waited for this consumer's slot.
    room_.notify_all();
}

BlockReader::Block BlockReader::Next(std::size_t consumer) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_[consumer]) {
        holding_[consumer] = false;
        if (readers_waiting_ > 0 && Released() >= readers_want_) {
            readers_want_ = UINT64_MAX;
            room_.notify_all();
        }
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

std::string BlockReader::ReadError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

}  // namespace korvel::rescue
