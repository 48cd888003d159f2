#pragma once
// Raw PCM bytes as they lie in a recording, turned into the pipeline's sample type: signed
// 16-bit, interleaved as in the file. Wider samples keep their top 16 bits, narrower ones
// are scaled up, so every format reaches the front end on the same scale.
#include <cstddef>
#include <cstdint>

namespace korvel::rescue {

using Sample = std::int16_t;

enum class PcmLayout : std::uint8_t {
    U8,     // unsigned 8-bit, 128 the middle (WAV)
    S8,     // signed 8-bit (AIFF)
    S16LE,
    S16BE,
    S24LE,
    S24BE,
    S32LE,
    S32BE,
};

// Bytes one sample takes in the layout.
std::size_t PcmBytes(PcmLayout layout);

// Converts `count` samples of `raw` (count * PcmBytes(layout) bytes) into `out`.
void ConvertPcm(PcmLayout layout, const std::uint8_t* raw, std::size_t count, Sample* out);

}  // namespace korvel::rescue
