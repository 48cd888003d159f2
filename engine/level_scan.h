#pragma once
// The search at the heart of every wait: the first sample of a wanted level in a stretch of
// the sample buffer. High means above 128; 128 itself is low.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

inline bool SampleIsHigh(std::uint8_t sample) { return sample > 128; }

// The index of the first sample in buffer[from, to) whose level is `high`, or `to` when there
// is none. `capacity` is the size of the buffer: whole 32-byte steps are loaded only inside
// it, and samples at `to` or beyond are never taken into account.
inline std::uint32_t FindLevel(const std::uint8_t* buffer, std::uint32_t capacity,
                               std::uint32_t from, std::uint32_t to, bool high) {
    std::uint32_t i = from;
#if defined(__SSE2__)
    // Two 16-byte groups a step: a short or a long half period of a usual recording ends
    // within one step, so the number of steps does not hang on the data.
    const __m128i zero_line = _mm_set1_epi8(static_cast<char>(0x80));
    const std::uint32_t flip = high ? 0xFFFFFFFFu : 0u;
    while (i < to && i + 32 <= capacity) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i + 16));
        // A saturating subtraction of 128 leaves zero exactly for the low samples.
        const __m128i low_a = _mm_cmpeq_epi8(_mm_subs_epu8(a, zero_line), _mm_setzero_si128());
        const __m128i low_b = _mm_cmpeq_epi8(_mm_subs_epu8(b, zero_line), _mm_setzero_si128());
        std::uint32_t mask = (static_cast<std::uint32_t>(_mm_movemask_epi8(low_a)) |
                              (static_cast<std::uint32_t>(_mm_movemask_epi8(low_b)) << 16)) ^ flip;
        if (to - i < 32) mask &= (1u << (to - i)) - 1u;
        if (mask != 0) return i + static_cast<std::uint32_t>(__builtin_ctz(mask));
        i += 32;
    }
#else
    (void)capacity;
#endif
    for (; i < to; ++i)
        if (SampleIsHigh(buffer[i]) == high) return i;
    return to;
}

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

}  // namespace korvel
