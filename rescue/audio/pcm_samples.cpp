/*
 * Turns raw PCM bytes into signed 16-bit samples, one switch case per layout, with no state kept
 * between calls. AudioSource::ReadFrames sizes its byte block and counts whole frames with
 * PcmBytes, then passes the bytes to ConvertPcm, so the two switches must agree on each layout's
 * width.
 */
#include "rescue/audio/pcm_samples.h"

#include <bit>
#include <cstring>

namespace korvel::rescue {
namespace {

// Each loop reads bytes and builds the value with shifts, so it is right on any host and the
// compiler turns the little-endian ones into plain loads.
Sample FromBytes(std::uint8_t high, std::uint8_t low) {
    // The cast to 16 bits unsigned, then signed, restores the sign: bytes 0xFF and 0x38 make
    // 65336, which becomes -200.
    return static_cast<Sample>(static_cast<std::uint16_t>((high << 8) | low));
}

}  // namespace

std::size_t PcmBytes(PcmLayout layout) {
    switch (layout) {
    case PcmLayout::U8:
    case PcmLayout::S8: return 1;
    case PcmLayout::S16LE:
    case PcmLayout::S16BE: return 2;
    case PcmLayout::S24LE:
    case PcmLayout::S24BE: return 3;
    case PcmLayout::S32LE:
    case PcmLayout::S32BE: return 4;
    }
    // Reached only by a value outside the enum; being nonzero, it keeps ReadFrames from dividing
    // by zero.
    return 1;
}

void ConvertPcm(PcmLayout layout, const std::uint8_t* raw, std::size_t count, Sample* out) {
    switch (layout) {
    case PcmLayout::U8:
        // Silence at 128 moves to 0 before scaling: 0 gives -32768, 255 gives 32512.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<Sample>((raw[i] - 128) * 256);
        break;
    case PcmLayout::S8:
        // The byte must become signed before scaling: 0xFF gives -256, not 65280.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<Sample>(static_cast<std::int8_t>(raw[i]) * 256);
        break;
    case PcmLayout::S16LE:
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, raw, count * 2);
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[2 * i + 1], raw[2 * i]);
        }
        break;
    case PcmLayout::S16BE:
        for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[2 * i], raw[2 * i + 1]);
        break;
    case PcmLayout::S24LE:
        // The lowest byte, raw[3 * i], is dropped without rounding: 56 34 12 (hex) gives 0x1234.
        for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[3 * i + 2], raw[3 * i + 1]);
        break;
    case PcmLayout::S24BE:
        for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[3 * i], raw[3 * i + 1]);
        break;
    case PcmLayout::S32LE:
        for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[4 * i + 3], raw[4 * i + 2]);
        break;
    case PcmLayout::S32BE:
        for (std::size_t i = 0; i < count; ++i) out[i] = FromBytes(raw[4 * i], raw[4 * i + 1]);
        break;
    }
}

}  // namespace korvel::rescue
