#include "pulse_decoder.h"

#include "sample_stream.h"

namespace korvel {

PulseDecoderState PulseDecoder;

namespace {
constexpr std::int32_t kPilotPeriodsNeeded = 200;

// The threshold widened with zeros: periods are compared with it as signed 32-bit numbers.
inline std::int32_t Threshold() { return static_cast<std::int32_t>(PulseDecoder.PulseThreshold); }

inline std::int32_t MeasurePeriod(StreamCursor& c) {
    const std::int32_t first = WaitLevel(c, true);
    const std::int32_t second = WaitLowThenHigh(c);
    return second - first;
}
}  // namespace

std::int32_t MeasurePeriod() {
    StreamCursor c = LoadCursor();
    const std::int32_t period = MeasurePeriod(c);
    StoreCursor(c);
    return period;
}

std::uint16_t ThresholdFor(std::int32_t average) {
    const std::int64_t triple = 3 * static_cast<std::int64_t>(average);
    std::int64_t threshold = triple / 2;
    if (triple % 2 != 0 && threshold % 2 != 0) ++threshold;  // an exact half goes to even
    if (threshold > 0xFFFF) threshold = 0xFFFF;
    if (threshold < 0) threshold = 0;
    return static_cast<std::uint16_t>(threshold);
}

bool CalibratePilot(RunHost& host) {
    std::int32_t counter = 0;
    std::int64_t average = 0;
    for (;;) {
        if (host.PollAbort()) return true;
        if (SamplesExhausted()) return false;
        const std::int64_t period = MeasurePeriod();
        if (counter == 0) {
            average = period;
            counter = 1;
        } else {
            const std::int64_t distance = average > period ? average - period : period - average;
            if (4 * distance <= average) {  // within a quarter of the average, equality included
                ++counter;
                average = (average + period) / 2;  // both are non-negative: rounds down
            } else {
                counter = 0;
            }
        }
        if (counter == kPilotPeriodsNeeded) break;
    }
    PulseDecoder.PulseThreshold = ThresholdFor(static_cast<std::int32_t>(average));
    return false;
}

namespace {

// One bit; `misses` receives the count of missed waits right after its measured period, before
// the second short period of a 1 is passed over. So a byte whose last data bit is a 1 keeps
// its value when the recording ends inside that unmeasured second period.
inline bool ReadBit(StreamCursor& c, std::uint32_t& misses) {
    const bool one = MeasurePeriod(c) < Threshold();
    misses = SampleStream.MissedWaits;
    if (one) WaitLowThenHigh(c);
    return one;
}

}  // namespace

bool ReadBit() {
    StreamCursor c = LoadCursor();
    std::uint32_t misses;
    const bool one = ReadBit(c, misses);
    StoreCursor(c);
    return one;
}

std::uint8_t ReadByte() {
    PulseDecoder.LastByteComplete = false;
    StreamCursor c = LoadCursor();
    WaitLevel(c, true);
    std::uint32_t misses_before_start_bit;
    for (;;) {
        if (SamplesExhausted(c)) {
            StoreCursor(c);
            return 0;
        }
        misses_before_start_bit = SampleStream.MissedWaits;
        if (MeasurePeriod(c) > Threshold()) break;
    }
    unsigned value = 0;
    std::uint32_t misses = 0;
    for (int bit = 0; bit < 8; ++bit) {
        value = (value >> 1) | (static_cast<unsigned>(ReadBit(c, misses)) << 7);
    }
    // Misses only grow, so an unchanged count after the eighth measurement means that the
    // start bit and every data bit ended on an edge inside the recording.
    PulseDecoder.LastByteComplete = misses == misses_before_start_bit;
    ReadBit(c, misses);
    ReadBit(c, misses);
    StoreCursor(c);
    return static_cast<std::uint8_t>(value);
}

std::uint16_t ReadWord() {
    const std::uint16_t low = ReadByte();
    const std::uint16_t high = ReadByte();
    return static_cast<std::uint16_t>(high * 256 + low);
}

}  // namespace korvel
