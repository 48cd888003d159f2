#pragma once
// A ring of numbered slots passed from one producer thread to one consumer thread, in order.
// It holds only the counts: the slots themselves are the owner's, slot n at place n % size.
// A slot is the producer's alone from Free until Made, and the consumer's from Next until its
// next call of Next. Once every slot is in use the producer sleeps until half of them are
// given back, and a consumer that has caught up sleeps until half are filled (or the last):
// a wake-up per slot would cost about as much as the work on it.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace korvel::rescue {

class SlotHandOff {
public:
    explicit SlotHandOff(std::size_t size) : size_(size) {}

    std::size_t Size() const { return size_; }

    // Producer: the place of the slot to fill next, once one is free; none once stopped.
    std::optional<std::size_t> Free();
    // Producer: the slot Free gave is filled; `last` when none follows it.
    void Made(bool last);
    // Consumer: the place of the next slot made, which gives the one before back; after the
    // last, the last again. None once stopped.
    std::optional<std::size_t> Next();
    // Either side: no more slots pass; both sides return from their waits with none.
    void Stop();

private:
    // The slots made that wake a consumer which has caught up.
    std::size_t Batch() const { return size_ > 1 ? size_ / 2 : 1; }

    std::size_t size_;
    std::mutex mutex_;
    std::condition_variable made_;   // the consumer waits here
    std::condition_variable freed_;  // the producer waits here
    std::uint64_t produced_ = 0;     // slots made, the last one included
    std::uint64_t taken_ = 0;        // slots handed to the consumer
    bool holding_ = false;           // the consumer holds the last slot handed out
    bool producer_waiting_ = false;
    bool consumer_waiting_ = false;
    bool last_made_ = false;
    bool stopped_ = false;
};

}  // namespace korvel::rescue
