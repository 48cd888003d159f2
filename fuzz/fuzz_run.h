#pragma once
// One headless conversion over arbitrary bytes, and the checks every run must pass whatever
// the recording holds; then the recording's waits and decoding against their definitions
// (decoder_yardstick.h). The libFuzzer target and the regression test both run it.
//
// The input: byte 0 holds flags (bit 0: the inverse setting; bit 1: the rest is run-length
// coded, each byte a run of (byte & 0x7F) + 1 samples, high when bit 7 is set, so that pilot
// tones and whole tape files are a few hundred bytes; bit 2: pad the samples with low ones to
// one full block, so that short inputs get past the first read; bits 3 and 4: the reads of
// the recording fail from read 2, 3 or 5 on, a failed refill; bits 5 and 6: the writes of the
// LVT file fail from write 1, 2 or 6 on, the signature, the header block or the first data
// written; 0 in either pair for none). Bytes 1 and 2 (little-endian)
// name the poll, counted from 1, that answers with the cancel command; 0 for none. The rest
// are the samples behind a 44-byte header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/read_tape.h"

namespace korvel::fuzz {

struct FuzzOutcome {
    RunResult Result;
    std::vector<std::uint8_t> Target;  // the LVT file as the run left it
    std::string Violation;             // the first broken rule; empty when all held
};

// The recording an input stands for: a 44-byte header and its samples, at most 8 MiB of them.
std::vector<std::uint8_t> RecordingOf(const std::uint8_t* data, std::size_t size);

// Runs the conversion over the input's recording and checks the outcome. Starts each run from
// the program's start-up state (threshold zero), so that a run depends on its input alone.
FuzzOutcome RunOnInput(const std::uint8_t* data, std::size_t size);

}  // namespace korvel::fuzz
