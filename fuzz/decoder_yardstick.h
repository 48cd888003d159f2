#pragma once
// The waits and the decoding exactly as their definitions read, one NextSample at a time, set
// against the engine's own, which scan a level map many samples at a time: over any recording
// both must deliver the same values and leave the stream at the same SamplePos and
// BufferIndex after every step.
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::fuzz {

// Runs one script of waits, periods, bits and bytes over `wav` (a 44-byte header and its
// samples, of which the first four blocks and some count) with each decoder in turn, from a fresh stream, with the given inversion and
// threshold. Empty when they agree at every step (or the stream cannot start), else where
// they part.
std::string DecoderDisagreement(const std::vector<std::uint8_t>& wav, bool inverse,
                                std::uint16_t threshold);

}  // namespace korvel::fuzz
