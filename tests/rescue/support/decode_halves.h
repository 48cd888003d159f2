#pragma once
// Half periods laid out by hand for the decoding stage's tests, and the events a channel
// decoder tells of them with no smoothed samples, where the halves find the tones and read
// the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/decode/tape_events.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue::testing {

// Half periods as a tape carries them: short halves of 15 samples, long ones of 30, the
// level turning over at every half.
class Halves {
public:
    Halves& Run(std::uint64_t length, std::size_t count);
    Halves& Pilot(std::size_t count) { return Run(15, count); }
    Halves& Bit(bool one) { return one ? Run(15, 4) : Run(30, 2); }
    Halves& Byte(std::uint8_t value, bool stop_one = true);
    Halves& Silence(std::uint64_t length = 5000) { return Run(length, 1); }
    // A byte with short halves of `s` samples and long ones of twice that.
    Halves& ByteAt(std::uint64_t s, std::uint8_t value);
    const std::vector<HalfPeriod>& get() const { return halves_; }

private:
    std::vector<HalfPeriod> halves_;
    bool high_ = false;
};

// The events a channel decoder at `rate` (0: unknown) tells of these halves, handed on in
// blocks of `block` halves (0: all in one); with `finish` the recording ends after them.
std::vector<TapeEvent> EventsOfHalves(std::span<const HalfPeriod> halves, int rate = 0,
                                      bool finish = true, std::size_t block = 0);

// The values of the Byte events.
std::vector<std::uint8_t> BytesOf(std::span<const TapeEvent> events);

}  // namespace korvel::rescue::testing
