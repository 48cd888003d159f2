/*
 * Two counts that only grow, produced_ and taken_, carry the whole ring under one mutex: their
 * difference tells how full it is, and each count modulo the size gives a place. The producer
 * alternates Free and Made, while the consumer calls Next repeatedly. Stop wakes both.
 */
#include "rescue/signal/slot_hand_off.h"

namespace korvel::rescue {

std::optional<std::size_t> SlotHandOff::Free() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A slot still held counts as in use: with 4 made, 1 taken and held, all 4 are in use.
    const auto in_use = [this] { return produced_ - (taken_ - (holding_ ? 1 : 0)); };
    if (!stopped_ && in_use() == size_) {
        producer_waiting_ = true;
        freed_.wait(lock, [&] { return stopped_ || in_use() <= size_ / 2; });
        producer_waiting_ = false;
    }
    if (stopped_) return std::nullopt;
    return static_cast<std::size_t>(produced_ % size_);
}

void SlotHandOff::Made(bool last) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++produced_;
        last_made_ = last;
        wake = consumer_waiting_ && (taken_ + Batch() <= produced_ || last_made_);
    }
    if (wake) made_.notify_one();
}

std::optional<std::size_t> SlotHandOff::Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return std::nullopt;
    if (holding_) {
        // The last slot stays the consumer's: it is handed out again.
        if (last_made_ && taken_ == produced_) return static_cast<std::size_t>((taken_ - 1) % size_);
        holding_ = false;
        // Checked after holding_ is cleared, so the slot just given back counts as free.
        if (producer_waiting_ && produced_ - taken_ <= size_ / 2) freed_.notify_one();
    }
    if (taken_ == produced_) {
        consumer_waiting_ = true;
        made_.wait(lock, [this] { return stopped_ || taken_ + Batch() <= produced_ || last_made_; });
        consumer_waiting_ = false;
        if (stopped_) return std::nullopt;
    }
    holding_ = true;
    return static_cast<std::size_t>(taken_++ % size_);
}

void SlotHandOff::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    made_.notify_all();
    freed_.notify_all();
}

}  // namespace korvel::rescue
