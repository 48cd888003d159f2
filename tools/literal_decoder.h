#pragma once
// The waits and the decoding exactly as they are defined, one NextSample at a time: the
// yardstick that the engine's own waits, which scan a level map many samples at a time, are
// held against in the tests and the fuzzer. Same results, same SamplePos and BufferIndex.
#include <cstdint>

#include "engine/level_scan.h"
#include "engine/progress_info.h"
#include "engine/pulse_decoder.h"
#include "engine/sample_stream.h"
#include "engine/settings.h"

namespace korvel {

struct LiteralDecoder {
    // Waits that ran out of samples before finding their level, as the engine counts them.
    std::uint32_t Misses = 0;

    std::int32_t Wait(bool high) {
        const bool raw = high != (SettingsData.InverseSignal != 0);
        if (SampleIsHigh(SampleStream.SampleBuffer[SampleStream.BufferIndex]) == raw) return ProgressInfo.SamplePos;
        for (;;) {
            if (SamplesExhausted()) {
                ++Misses;
                return ProgressInfo.SamplePos;
            }
            if (SampleIsHigh(NextSample()) == raw) return ProgressInfo.SamplePos;
        }
    }

    std::int32_t Period() {
        const std::int32_t first = Wait(true);
        Wait(false);
        return Wait(true) - first;
    }

    // `misses_after_measuring`: the miss count right after the measured period, before the
    // second short period of a 1 is passed over.
    bool Bit(std::uint32_t& misses_after_measuring) {
        const bool one = Period() < Threshold();
        misses_after_measuring = Misses;
        if (one) {
            Wait(false);
            Wait(true);
        }
        return one;
    }
    bool Bit() {
        std::uint32_t ignored;
        return Bit(ignored);
    }

    // The byte, and whether its start bit and eight data bits were measured without a miss.
    std::uint8_t Byte(bool& complete) {
        complete = false;
        Wait(true);
        std::uint32_t before;
        for (;;) {
            if (SamplesExhausted()) return 0;
            before = Misses;
            if (Period() > Threshold()) break;
        }
        unsigned value = 0;
        std::uint32_t after = before;
        for (int i = 0; i < 8; ++i) value = (value >> 1) | (Bit(after) ? 0x80u : 0u);
        complete = after == before;
        Bit();
        Bit();
        return static_cast<std::uint8_t>(value);
    }
    std::uint8_t Byte() {
        bool ignored;
        return Byte(ignored);
    }

private:
    static std::int32_t Threshold() { return static_cast<std::int32_t>(PulseDecoder.PulseThreshold); }
};

}  // namespace korvel
