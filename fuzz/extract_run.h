#pragma once
// One whole extraction over arbitrary bytes, and the rules every extraction must keep
// whatever the recording holds. The libFuzzer target and the regression test both run it.
//
// The input: byte 0 holds flags. Bit 0 clear: the rest is an audio file, as it would lie on
// disk, in whatever format libsndfile makes of it. Bit 0 set: the rest is run-length coded
// samples, each byte a run of (byte & 0x7F) + 1 samples, high when bit 7 is set, put into an
// 8-bit mono WAV file (bit 4 set: a stereo one whose second channel is silent), so that
// pilot tones and whole tape files take a few hundred bytes. Bits 1 and 2: the channel mode
// (best, left, right, mix); bit 3: inverse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rescue/extraction.h"

namespace korvel::fuzz {

struct ExtractOutcome {
    rescue::Extraction Result;
    std::string Violation;  // the first broken rule; empty when all held
};

// The audio file an input stands for (see above).
std::vector<std::uint8_t> AudioFileOf(const std::uint8_t* data, std::size_t size);

ExtractOutcome ExtractOnInput(const std::uint8_t* data, std::size_t size);

}  // namespace korvel::fuzz
