#pragma once
// The search at the heart of every wait: the first sample of a wanted level in a stretch of
// the sample buffer. High means above 128; 128 itself is low.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {

inline bool SampleIsHigh(std::uint8_t sample) { return sample > 128; }

// The index of the first sample in buffer[from, to) whose level is `high`, or `to` when there
// is none. `capacity` is the size of the buffer: whole 16-byte groups are loaded only inside
// it, and samples at `to` or beyond are never taken into account.
inline std::uint32_t FindLevel(const std::uint8_t* buffer, std::uint32_t capacity,
                               std::uint32_t from, std::uint32_t to, bool high) {
    std::uint32_t i = from;
#if defined(__SSE2__)
    const __m128i zero_line = _mm_set1_epi8(static_cast<char>(0x80));
    const unsigned flip = high ? 0xFFFFu : 0u;
    while (i < to && i + 16 <= capacity) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + i));
        // A saturating subtraction of 128 leaves zero exactly for the low samples.
        const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(group, zero_line), _mm_setzero_si128());
        unsigned mask = (static_cast<unsigned>(_mm_movemask_epi8(low)) ^ flip);
        if (to - i < 16) mask &= (1u << (to - i)) - 1u;
        if (mask != 0) return i + static_cast<std::uint32_t>(__builtin_ctz(mask));
        i += 16;
    }
#else
    (void)capacity;
#endif
    for (; i < to; ++i)
        if (SampleIsHigh(buffer[i]) == high) return i;
    return to;
}

}  // namespace korvel
