#pragma once
// The pulse decoder: locks onto a pilot tone to learn the length of a short period, then
// turns periods into bits, bytes and words by comparing their lengths with that threshold.
// Every length is a count of samples; no sample rate is needed.
#include <cstdint>

#include "run_host.h"

namespace korvel {

// The decoder's state: one instance for the program.
struct PulseDecoderState {
    // The period length that separates short periods from long ones. Zero at start-up; set
    // only by a calibration that completes, and kept from run to run.
    std::uint16_t PulseThreshold = 0;
    // Whether the last ReadByte measured its start bit and its eight data bits from edges that
    // are in the recording, so its value is the tape's even if the samples ended after them.
    bool LastByteComplete = false;
};

extern PulseDecoderState PulseDecoder;

// The length of one period: from a wait for high to the wait for high after the next low.
std::int32_t MeasurePeriod();

// Locks onto a pilot tone: 200 periods in a row, each after the first within a quarter of the
// running average, set PulseThreshold to 1.5 times the average. Polls the host once before
// each measurement. True when it stopped on the cancel command; false when it completed or
// when the samples ran out first (the threshold then stays as it was).
bool CalibratePilot(RunHost& host);

// One bit: a period shorter than the threshold is a 1 (its second short period is passed
// over); any other is a 0.
bool ReadBit();

// Skips periods up to the threshold, then reads a start bit, eight data bits (least
// significant first) and two dropped bits. Returns 0 at once when the samples end during the
// start-bit search. Sets PulseDecoder.LastByteComplete.
std::uint8_t ReadByte();

// Two bytes, the low one first.
std::uint16_t ReadWord();

// The threshold for a pilot average: 1.5 times it, halves to the even neighbour, held at
// 65,535 when it would not fit in 16 bits.
std::uint16_t ThresholdFor(std::int32_t average);

}  // namespace korvel
