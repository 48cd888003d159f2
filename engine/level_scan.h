#pragma once
// The levels of a block of samples as a bit map, and the search at the heart of every wait:
// the first sample of a wanted level in a stretch of the block. High means above 128; 128
// itself is low.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

inline bool SampleIsHigh(std::uint8_t sample) { return sample > 128; }

// Level map of a block: bit k of byte j is set when sample 8j + k is high. `count` is a
// multiple of 64; `bits` receives count / 8 bytes.
inline void BuildLevelBits(const std::uint8_t* samples, std::size_t count, std::uint8_t* bits) {
    for (std::size_t i = 0; i < count; i += 64) {
        std::uint64_t word = 0;
#if defined(__SSE2__)
        // Moved by 128, a high sample is a positive signed byte.
        const __m128i zero_line = _mm_set1_epi8(static_cast<char>(0x80));
        for (unsigned g = 0; g < 4; ++g) {
            const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 16 * g));
            const __m128i high = _mm_cmpgt_epi8(_mm_xor_si128(group, zero_line), _mm_setzero_si128());
            word |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(high))) << (16 * g);
        }
#else
        for (unsigned k = 0; k < 64; ++k)
            word |= static_cast<std::uint64_t>(SampleIsHigh(samples[i + k]) ? 1 : 0) << k;
#endif
        // The map is read back as little-endian words.
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        std::memcpy(bits + i / 8, &word, sizeof word);
    }
}

// The levels of the 57 or more samples from `index` on, as bits from bit 0, raw high as 1;
// bits past the end of the map read as 0. `bits` must have 8 readable bytes from index / 8.
inline std::uint64_t LevelWord(const std::uint8_t* bits, std::uint32_t index) {
    std::uint64_t word;
    std::memcpy(&word, bits + index / 8, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The index of the first sample in [from, to) of a block whose level in the map is `high`
// (raw), or `to` when there is none; 64 samples a step. `to` is at most the block's size.
inline std::uint32_t FindLevelInMap(const std::uint8_t* bits, std::uint32_t from, std::uint32_t to, bool high) {
    const std::uint64_t flip = high ? 0 : ~std::uint64_t{0};
    for (std::uint32_t i = from; i < to;) {
        const std::uint32_t shift = i % 8;
        std::uint64_t found = (LevelWord(bits, i) ^ flip) >> shift;
        std::uint32_t span = 64 - shift;
        if (to - i < span) {
            // The flipped zeros past the block's end must not count as found.
            span = to - i;
            found &= (std::uint64_t{1} << span) - 1;
        }
        if (found != 0) return i + static_cast<std::uint32_t>(std::countr_zero(found));
        i += span;
    }
    return to;
}

}  // namespace korvel
