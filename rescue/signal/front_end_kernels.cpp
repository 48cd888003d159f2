#include "rescue/signal/front_end_kernels.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace korvel::rescue {
namespace {

// Twice the way from one step's middle to the next, as the vector code multiplies it, within
// 16 bits (a middle moves far less than that in a step).
Sample Towards(Sample from, Sample to) {
    return static_cast<Sample>(std::clamp(2 * (to - from), -32768, 32767));
}

// The middle's triangle: each sum taken afresh at every place. With the boxes' sizes fixed (A
// and B, 0 for the ones given) the compiler makes vector code of it, places side by side,
// where running sums would wait at every place for the one before; inlined into each
// version, it is compiled for that version's vectors.
template <std::size_t A, std::size_t B>
__attribute__((always_inline)) inline void TriangleOf(const std::int32_t* __restrict m,
                                                      std::size_t count, std::size_t box_a,
                                                      std::size_t box_b, std::int64_t scale,
                                                      std::int32_t* __restrict boxes,
                                                      Sample* __restrict to) {
    const std::size_t a = A > 0 ? A : box_a;
    const std::size_t b = B > 0 ? B : box_b;
    for (std::size_t i = 0; i < count + a - 1; ++i) {
        std::int32_t box = 0;
        for (std::size_t j = 0; j < b; ++j) box += m[i + j];
        boxes[i] = box;
    }
    const std::int64_t round = std::int64_t{1} << 19;
    for (std::size_t k = 0; k < count; ++k) {
        std::int32_t sum = 0;
        for (std::size_t j = 0; j < a; ++j) sum += boxes[k + j];
        to[k] = static_cast<Sample>((std::int64_t{sum} * scale + round) >> 20);
    }
}

// The windows from 44.1 kHz on, from 22.05 kHz on and from 88.2 kHz on, with their sizes
// fixed; any other as given. Inlined, like the triangle, into each version.
__attribute__((always_inline)) inline void TriangleBySize(const std::int32_t* m, std::size_t count,
                                                          std::size_t box_a, std::size_t box_b,
                                                          std::int64_t scale, std::int32_t* boxes,
                                                          Sample* to) {
    if (box_a == 8 && box_b == 9) {
        TriangleOf<8, 9>(m, count, box_a, box_b, scale, boxes, to);
    } else if (box_a == 4 && box_b == 5) {
        TriangleOf<4, 5>(m, count, box_a, box_b, scale, boxes, to);
    } else if (box_a == 16 && box_b == 17) {
        TriangleOf<16, 17>(m, count, box_a, box_b, scale, boxes, to);
    } else {
        TriangleOf<0, 0>(m, count, box_a, box_b, scale, boxes, to);
    }
}

void MiddlesPlain(const std::int32_t* m, std::size_t count, std::size_t box_a, std::size_t box_b,
                  std::int64_t scale, std::int32_t* boxes, Sample* to) {
    TriangleBySize(m, count, box_a, box_b, scale, boxes, to);
}

// The words of marks and ups for `count` samples cleared, when marks are asked for.
void ClearMarks(std::uint64_t* marks, std::uint64_t* ups, std::size_t count) {
    if (!marks) return;
    std::fill(marks, marks + (count + 63) / 64, 0);
    std::fill(ups, ups + (count + 63) / 64, 0);
}

// The plain loops, which the vector versions end with for what is left of a block.
void TakeFrom(std::size_t i, const Sample* samples, std::size_t count, std::size_t stride,
              unsigned shift, bool pairs, Sample before, Sample* to) {
    for (; i < count; ++i) {
        const Sample b = i == 0 ? before : samples[(i - 1) * stride];
        to[i] = static_cast<Sample>((samples[i * stride] >> shift) + (pairs ? b >> shift : 0));
    }
}

void TakePlain(const Sample* samples, std::size_t count, std::size_t stride, unsigned shift,
               bool pairs, Sample before, Sample* to) {
    TakeFrom(0, samples, count, stride, shift, pairs, before, to);
}

template <unsigned Shift>
void SmoothFrom(std::size_t i, const Sample* x, std::size_t count, Sample* z) {
    constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
    constexpr std::ptrdiff_t kPair = Shift > 0 ? 2 : 1;  // x holds pairs of samples
    for (; i < count; ++i) {
        Sample mean = 0;
        for (std::ptrdiff_t j = 0; j < kTaps; j += kPair)
            mean = static_cast<Sample>(mean + x[static_cast<std::ptrdiff_t>(i) - j]);
        z[i] = mean;
    }
}

template <template <unsigned> class Kernel>
void SmoothBy(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    switch (shift) {
    case 0: return Kernel<0>::Run(x, count, z);
    case 1: return Kernel<1>::Run(x, count, z);
    case 2: return Kernel<2>::Run(x, count, z);
    case 3: return Kernel<3>::Run(x, count, z);
    default: return Kernel<4>::Run(x, count, z);
    }
}

template <unsigned Shift>
struct SmoothPlainKernel {
    static void Run(const Sample* x, std::size_t count, Sample* z) { SmoothFrom<Shift>(0, x, count, z); }
};

void SmoothPlain(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    SmoothBy<SmoothPlainKernel>(shift, x, count, z);
}

void CentreFrom(std::size_t i, const Sample* q, Sample* z, std::size_t count, const Sample* middles,
                Sample h, Sample before0, std::uint64_t* marks, std::uint64_t* ups,
                CentreSums& sums) {
    const int low = -h;
    for (; i < count; ++i) {
        const Sample from = middles[i / 8];
        const int middle =
            from + ((Towards(from, middles[i / 8 + 1]) * static_cast<int>(i % 8 * 4096)) >> 16);
        const int d = std::clamp(q[i] - middle, -32768, 32767);
        const Sample b = i == 0 ? before0 : z[i - 1];
        z[i] = static_cast<Sample>(d);
        const int size = d < 0 ? std::min(-d, 32767) : d;
        sums.Distance += size;
        sums.Peak = std::max(sums.Peak, size);
        if (marks) {
            const bool entry = (d > h && b <= h) || (d < low && b >= low);
            marks[i / 64] |= static_cast<std::uint64_t>(entry) << (i % 64);
            ups[i / 64] |= static_cast<std::uint64_t>(d > 0) << (i % 64);
            sums.Entries += entry ? 1 : 0;
        }
    }
}

CentreSums CentrePlain(const Sample* q, Sample* z, std::size_t count, const Sample* middles,
                       Sample h, Sample before0, std::uint64_t* marks, std::uint64_t* ups,
                      std::int32_t peak) {
    ClearMarks(marks, ups, count);
    CentreSums sums;
    sums.Peak = peak;
    CentreFrom(0, q, z, count, middles, h, before0, marks, ups, sums);
    return sums;
}

#ifdef __SSE2__
// 128-bit vectors: eight samples a step.

void TakeSse2(const Sample* samples, std::size_t count, std::size_t stride, unsigned shift,
              bool pairs, Sample before, Sample* to) {
    std::size_t i = 0;
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    if (stride == 1 && count >= 9) {
        to[0] = static_cast<Sample>((samples[0] >> shift) + (pairs ? before >> shift : 0));
        for (i = 1; i + 8 <= count; i += 8) {
            const __m128i v =
                _mm_sra_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)), by);
            const __m128i b = _mm_sra_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i - 1)), by);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), pairs ? _mm_add_epi16(v, b) : v);
        }
    } else if (stride == 2) {
        // One channel of two out of the frames in the same pass: the channel's samples are
        // every other lane of 16, sign-extended and packed back to eight. The loop stops a
        // group short of the end, where the last lane loaded would lie past the frames.
        const auto even = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
        __m128i carry = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<std::uint16_t>(before)), 14);
        for (; i + 8 < count; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i + 8));
            const __m128i now = _mm_packs_epi32(even(a), even(b));
            const __m128i prior = _mm_or_si128(_mm_slli_si128(now, 2), _mm_srli_si128(carry, 14));
            carry = now;
            const __m128i v = _mm_sra_epi16(now, by);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             pairs ? _mm_add_epi16(v, _mm_sra_epi16(prior, by)) : v);
        }
    }
    TakeFrom(i, samples, count, stride, shift, pairs, before, to);
}

template <unsigned Shift>
struct SmoothSse2Kernel {
    static void Run(const Sample* __restrict x, std::size_t count, Sample* __restrict z) {
        constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
        constexpr std::ptrdiff_t kPair = Shift > 0 ? 2 : 1;
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            __m128i mean = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
            for (std::ptrdiff_t j = kPair; j < kTaps; j += kPair)
                mean = _mm_add_epi16(mean, _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                               x + static_cast<std::ptrdiff_t>(i) - j)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), mean);
        }
        SmoothFrom<Shift>(i, x, count, z);
    }
};

void SmoothSse2(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    SmoothBy<SmoothSse2Kernel>(shift, x, count, z);
}

std::int32_t SumLanes(__m128i v) {
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

std::int32_t MostOf(__m128i v, std::int32_t most) {
    alignas(16) Sample lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    for (Sample t : lanes) most = std::max<std::int32_t>(most, t);
    return most;
}

CentreSums CentreSse2(const Sample* q, Sample* z, std::size_t count, const Sample* middles,
                      Sample h, Sample before0, std::uint64_t* marks, std::uint64_t* ups,
                       std::int32_t peak) {
    ClearMarks(marks, ups, count);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i vh = _mm_set1_epi16(h);
    const __m128i vl = _mm_set1_epi16(static_cast<Sample>(-h));
    // The eighths of the way to the next step's middle, times 4096, for the high half of a
    // product with twice the difference.
    const __m128i ramp = _mm_setr_epi16(0, 4096, 8192, 12288, 16384, 20480, 24576, 28672);
    __m128i acc = zero, top = zero, entries = zero, above = zero;
    // The sample before each lane: the lane before it, and for the first lane the last of the
    // group before (or `before0`).
    __m128i before = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<std::uint16_t>(before0)), 14);
    const auto group = [&](std::size_t at) {
        const Sample from = middles[at / 8];
        const __m128i m = _mm_add_epi16(
            _mm_set1_epi16(from),
            _mm_mulhi_epi16(_mm_set1_epi16(Towards(from, middles[at / 8 + 1])), ramp));
        const __m128i d = _mm_subs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + at)), m);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(z + at), d);
        const __m128i size = _mm_max_epi16(d, _mm_subs_epi16(zero, d));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(size, ones));
        top = _mm_max_epi16(top, size);
        const __m128i b = _mm_or_si128(_mm_slli_si128(d, 2), _mm_srli_si128(before, 14));
        before = d;
        const __m128i up = _mm_andnot_si128(_mm_cmpgt_epi16(b, vh), _mm_cmpgt_epi16(d, vh));
        const __m128i down = _mm_andnot_si128(_mm_cmplt_epi16(b, vl), _mm_cmplt_epi16(d, vl));
        const __m128i entry = _mm_or_si128(up, down);
        entries = _mm_sub_epi16(entries, entry);
        above = _mm_cmpgt_epi16(d, zero);
        return entry;
    };
    std::size_t i = 0;
    if (marks) {
        for (; i + 16 <= count; i += 16) {
            const __m128i first = group(i);
            const __m128i first_above = above;
            const __m128i both = _mm_packs_epi16(first, group(i + 8));
            const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both)));
            marks[i / 64] |= bits << (i % 64);
            const auto up_bits = static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(first_above, above))));
            ups[i / 64] |= up_bits << (i % 64);
        }
    } else {
        for (; i + 8 <= count; i += 8) group(i);
    }
    CentreSums sums;
    sums.Distance = SumLanes(acc);
    sums.Peak = MostOf(top, peak);
    sums.Entries = marks ? static_cast<std::uint32_t>(SumLanes(_mm_madd_epi16(entries, ones))) : 0;
    CentreFrom(i, q, z, count, middles, h, before0, marks, ups, sums);
    return sums;
}
#endif

#ifdef __x86_64__
// 256-bit AVX2 vectors: sixteen samples a step, on a machine that has them.
#define KORVEL_AVX2 __attribute__((target("avx2")))

KORVEL_AVX2 void TakeAvx2(const Sample* samples, std::size_t count, std::size_t stride,
                          unsigned shift, bool pairs, Sample before, Sample* to) {
    std::size_t i = 0;
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    if (stride == 1 && count >= 17) {
        to[0] = static_cast<Sample>((samples[0] >> shift) + (pairs ? before >> shift : 0));
        for (i = 1; i + 16 <= count; i += 16) {
            const __m256i v = _mm256_sra_epi16(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i)), by);
            const __m256i b = _mm256_sra_epi16(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i - 1)), by);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), pairs ? _mm256_add_epi16(v, b) : v);
        }
    } else if (stride == 2) {
        // As in 128 bits, 32 lanes at a time; the packing works within each half of the
        // vector, so its quarters are put back in order.
        __m256i carry = _mm256_set_epi16(before, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (; i + 16 < count; i += 16) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 2 * i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + 2 * i + 16));
            const __m256i even_a = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
            const __m256i even_b = _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16);
            const __m256i now = _mm256_permute4x64_epi64(_mm256_packs_epi32(even_a, even_b), 0xD8);
            const __m256i prior = _mm256_alignr_epi8(now, _mm256_permute2x128_si256(carry, now, 0x21), 14);
            carry = now;
            const __m256i v = _mm256_sra_epi16(now, by);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                                pairs ? _mm256_add_epi16(v, _mm256_sra_epi16(prior, by)) : v);
        }
    }
    TakeFrom(i, samples, count, stride, shift, pairs, before, to);
}

template <unsigned Shift>
struct SmoothAvx2Kernel {
    KORVEL_AVX2 static void Run(const Sample* __restrict x, std::size_t count, Sample* __restrict z) {
        constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
        constexpr std::ptrdiff_t kPair = Shift > 0 ? 2 : 1;
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            __m256i mean = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
            for (std::ptrdiff_t j = kPair; j < kTaps; j += kPair)
                mean = _mm256_add_epi16(mean, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                                  x + static_cast<std::ptrdiff_t>(i) - j)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i), mean);
        }
        SmoothFrom<Shift>(i, x, count, z);
    }
};

void SmoothAvx2(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    SmoothBy<SmoothAvx2Kernel>(shift, x, count, z);
}

KORVEL_AVX2 std::int32_t SumLanes256(const __m256i& v) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

// The largest of sixteen lanes that hold no negative value.
KORVEL_AVX2 std::int32_t MostOf256(const __m256i& v, std::int32_t most) {
    __m128i top = _mm_max_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, 0x4E));
    top = _mm_max_epi16(top, _mm_shuffle_epi32(top, 0xB1));
    top = _mm_max_epi16(top, _mm_srli_epi32(top, 16));
    return std::max(most, _mm_cvtsi128_si32(top) & 0xFFFF);
}

// Two neighbouring 16-bit values from `at` on, the first in every lane of the vector's low
// half and the second in every lane of its high half.
KORVEL_AVX2 __m256i SpreadPair(const Sample* at) {
    std::int32_t pair = 0;
    std::memcpy(&pair, at, sizeof pair);
    const __m256i halves = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2,
                                            3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3);
    return _mm256_shuffle_epi8(_mm256_set1_epi32(pair), halves);
}

KORVEL_AVX2 void MiddlesAvx2(const std::int32_t* m, std::size_t count, std::size_t box_a,
                             std::size_t box_b, std::int64_t scale, std::int32_t* boxes,
                             Sample* to) {
    TriangleBySize(m, count, box_a, box_b, scale, boxes, to);
}

KORVEL_AVX2 CentreSums CentreAvx2(const Sample* q, Sample* z, std::size_t count,
                                  const Sample* middles, Sample h, Sample before0,
                                  std::uint64_t* marks, std::uint64_t* ups, std::int32_t peak) {
    ClearMarks(marks, ups, count);
    const std::size_t step = marks ? 32 : 16;
    const std::size_t whole = count / step * step;
    // The way from each step's middle to the next one's, doubled and saturated as Towards
    // does it, for the steps the vector loop covers (at most those of 256 samples).
    alignas(32) Sample way[32 + 16];
    const std::size_t steps = whole / 8;
    std::size_t k = 0;
    for (; k + 16 <= steps; k += 16) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(middles + k));
        const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(middles + k + 1));
        const __m256i d = _mm256_subs_epi16(to, from);
        _mm256_store_si256(reinterpret_cast<__m256i*>(way + k), _mm256_adds_epi16(d, d));
    }
    for (; k < steps; ++k) way[k] = Towards(middles[k], middles[k + 1]);
    // The pair loaded for the last step reaches one past it.
    way[steps] = 0;
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i vh = _mm256_set1_epi16(h);
    const __m256i vl = _mm256_set1_epi16(static_cast<Sample>(-h));
    // Two steps of eight: each half of the vector on the line from its step's middle on.
    const __m256i ramp = _mm256_setr_epi16(0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 0,
                                           4096, 8192, 12288, 16384, 20480, 24576, 28672);
    __m256i acc = zero, top = zero, entries = zero, above = zero;
    __m256i before = _mm256_set_epi16(before0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const auto group = [&](std::size_t at) KORVEL_AVX2 {
        const __m256i m = _mm256_add_epi16(SpreadPair(middles + at / 8),
                                           _mm256_mulhi_epi16(SpreadPair(way + at / 8), ramp));
        const __m256i d =
            _mm256_subs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + at)), m);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + at), d);
        const __m256i size = _mm256_max_epi16(d, _mm256_subs_epi16(zero, d));
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(size, ones));
        top = _mm256_max_epi16(top, size);
        const __m256i b = _mm256_alignr_epi8(d, _mm256_permute2x128_si256(before, d, 0x21), 14);
        before = d;
        const __m256i up = _mm256_andnot_si256(_mm256_cmpgt_epi16(b, vh), _mm256_cmpgt_epi16(d, vh));
        const __m256i down = _mm256_andnot_si256(_mm256_cmpgt_epi16(vl, b), _mm256_cmpgt_epi16(vl, d));
        const __m256i entry = _mm256_or_si256(up, down);
        entries = _mm256_sub_epi16(entries, entry);
        above = _mm256_cmpgt_epi16(d, zero);
        return entry;
    };
    if (marks) {
        for (std::size_t i = 0; i < whole; i += 32) {
            const __m256i first = group(i);
            const __m256i first_above = above;
            const __m256i both = _mm256_permute4x64_epi64(_mm256_packs_epi16(first, group(i + 16)), 0xD8);
            const auto bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(both)));
            marks[i / 64] |= bits << (i % 64);
            const __m256i both_above =
                _mm256_permute4x64_epi64(_mm256_packs_epi16(first_above, above), 0xD8);
            const auto up_bits =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(both_above)));
            ups[i / 64] |= up_bits << (i % 64);
        }
    } else {
        for (std::size_t i = 0; i < whole; i += 16) group(i);
    }
    CentreSums sums;
    sums.Distance = SumLanes256(acc);
    sums.Peak = MostOf256(top, peak);
    sums.Entries = marks ? static_cast<std::uint32_t>(SumLanes256(_mm256_madd_epi16(entries, ones))) : 0;
    CentreFrom(whole, q, z, count, middles, h, before0, marks, ups, sums);
    return sums;
}
#undef KORVEL_AVX2

// 512-bit vectors with 16-bit lanes (AVX-512BW): 32 samples a step, where the machine has
// them. A comparison gives a mask of one bit per sample, which is the zone marks themselves.
#define KORVEL_AVX512 __attribute__((target("avx512f,avx512bw")))

// The lane orders and the ramp the 512-bit versions use, as tables: there is no 512-bit set
// of sixteen-bit lanes in order.
alignas(64) constexpr Sample kLaneBefore[32] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
alignas(64) constexpr Sample kEvenLanes[32] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
alignas(64) constexpr Sample kQuarters[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
alignas(64) constexpr Sample kQuarterRamp[32] = {0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 0, 4096, 8192, 12288, 16384, 20480, 24576, 28672};

KORVEL_AVX512 __m512i Lanes(const Sample (&table)[32]) { return _mm512_load_si512(table); }

// Each lane's sample before it: the lane before, and for the first lane the last of `carry`.
KORVEL_AVX512 __m512i LaneBefore(__m512i carry, __m512i now) {
    const __m512i back = Lanes(kLaneBefore);
    return _mm512_permutex2var_epi16(carry, back, now);
}

KORVEL_AVX512 void TakeAvx512(const Sample* samples, std::size_t count, std::size_t stride,
                              unsigned shift, bool pairs, Sample before, Sample* to) {
    std::size_t i = 0;
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    if (stride == 1 && count >= 33) {
        to[0] = static_cast<Sample>((samples[0] >> shift) + (pairs ? before >> shift : 0));
        for (i = 1; i + 32 <= count; i += 32) {
            const __m512i v = _mm512_sra_epi16(_mm512_loadu_si512(samples + i), by);
            const __m512i b = _mm512_sra_epi16(_mm512_loadu_si512(samples + i - 1), by);
            _mm512_storeu_si512(to + i, pairs ? _mm512_add_epi16(v, b) : v);
        }
    } else if (stride == 2) {
        // The channel's samples are the even lanes of 64, gathered in order in one step. The
        // loop stops a group short of the end, where the last lane loaded would lie past the
        // frames.
        const __m512i even = Lanes(kEvenLanes);
        __m512i carry = _mm512_set1_epi16(before);
        for (; i + 32 < count; i += 32) {
            const __m512i a = _mm512_loadu_si512(samples + 2 * i);
            const __m512i b = _mm512_loadu_si512(samples + 2 * i + 32);
            const __m512i now = _mm512_permutex2var_epi16(a, even, b);
            const __m512i prior = LaneBefore(carry, now);
            carry = now;
            const __m512i v = _mm512_sra_epi16(now, by);
            _mm512_storeu_si512(to + i, pairs ? _mm512_add_epi16(v, _mm512_sra_epi16(prior, by)) : v);
        }
    }
    TakeFrom(i, samples, count, stride, shift, pairs, before, to);
}

template <unsigned Shift>
struct SmoothAvx512Kernel {
    KORVEL_AVX512 static void Run(const Sample* __restrict x, std::size_t count, Sample* __restrict z) {
        constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
        constexpr std::ptrdiff_t kPair = Shift > 0 ? 2 : 1;
        std::size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            __m512i mean = _mm512_loadu_si512(x + i);
            for (std::ptrdiff_t j = kPair; j < kTaps; j += kPair)
                mean = _mm512_add_epi16(mean, _mm512_loadu_si512(x + static_cast<std::ptrdiff_t>(i) - j));
            _mm512_storeu_si512(z + i, mean);
        }
        SmoothFrom<Shift>(i, x, count, z);
    }
};

void SmoothAvx512(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    SmoothBy<SmoothAvx512Kernel>(shift, x, count, z);
}

// Four neighbouring 16-bit values from `at` on, each in every lane of a quarter of the vector.
KORVEL_AVX512 __m512i SpreadFour(const Sample* at) {
    const __m512i quarters = Lanes(kQuarters);
    return _mm512_permutexvar_epi16(
        quarters, _mm512_castsi128_si512(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}

KORVEL_AVX512 void MiddlesAvx512(const std::int32_t* m, std::size_t count, std::size_t box_a,
                                 std::size_t box_b, std::int64_t scale, std::int32_t* boxes,
                                 Sample* to) {
    TriangleBySize(m, count, box_a, box_b, scale, boxes, to);
}

KORVEL_AVX512 CentreSums CentreAvx512(const Sample* q, Sample* z, std::size_t count,
                                      const Sample* middles, Sample h, Sample before0,
                                      std::uint64_t* marks, std::uint64_t* ups, std::int32_t peak) {
    ClearMarks(marks, ups, count);
    const std::size_t whole = count / 64 * 64;
    // The way from each step's middle to the next one's, doubled and saturated as Towards
    // does it, for the steps the vector loop covers (those of a stretch, 256 samples, and a
    // little more), and room for the four loaded past the last.
    alignas(64) Sample way[48 + 8] = {};
    const std::size_t steps = whole / 8;
    if (steps == 32) {
        const __m512i d = _mm512_subs_epi16(_mm512_loadu_si512(middles + 1), _mm512_loadu_si512(middles));
        _mm512_store_si512(way, _mm512_adds_epi16(d, d));
    } else {
        for (std::size_t k = 0; k < steps; ++k) way[k] = Towards(middles[k], middles[k + 1]);
    }
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i vh = _mm512_set1_epi16(h);
    const __m512i vl = _mm512_set1_epi16(static_cast<Sample>(-h));
    // Four steps of eight: each quarter of the vector on the line from its step's middle on.
    const __m512i ramp = Lanes(kQuarterRamp);
    __m512i acc = zero, top = zero;
    std::uint32_t entries = 0;
    __mmask32 above = 0;
    __m512i before = _mm512_set1_epi16(before0);
    const auto group = [&](std::size_t at) KORVEL_AVX512 {
        const __m512i m = _mm512_add_epi16(SpreadFour(middles + at / 8),
                                           _mm512_mulhi_epi16(SpreadFour(way + at / 8), ramp));
        const __m512i d = _mm512_subs_epi16(_mm512_loadu_si512(q + at), m);
        _mm512_storeu_si512(z + at, d);
        const __m512i size = _mm512_max_epi16(d, _mm512_subs_epi16(zero, d));
        acc = _mm512_add_epi32(acc, _mm512_madd_epi16(size, ones));
        top = _mm512_max_epi16(top, size);
        const __m512i b = LaneBefore(before, d);
        before = d;
        const __mmask32 up = _mm512_cmpgt_epi16_mask(d, vh) & ~_mm512_cmpgt_epi16_mask(b, vh);
        const __mmask32 down = _mm512_cmpgt_epi16_mask(vl, d) & ~_mm512_cmpgt_epi16_mask(vl, b);
        above = _mm512_cmpgt_epi16_mask(d, zero);
        return static_cast<std::uint32_t>(up | down);
    };
    for (std::size_t i = 0; i < whole; i += 64) {
        const std::uint64_t first = group(i);
        const std::uint64_t first_above = above;
        const std::uint64_t bits = first | std::uint64_t{group(i + 32)} << 32;
        if (marks) {
            marks[i / 64] = bits;
            ups[i / 64] = first_above | std::uint64_t{above} << 32;
            entries += static_cast<std::uint32_t>(__builtin_popcountll(bits));
        }
    }
    // The lanes added up and their largest taken in halves of 256 bits, through memory: the
    // 512-bit reductions and extractions draw false warnings from this compiler's own headers.
    alignas(64) std::int32_t sum_lanes[16];
    alignas(64) Sample top_lanes[32];
    _mm512_store_si512(sum_lanes, acc);
    _mm512_store_si512(top_lanes, top);
    const auto* sum_halves = reinterpret_cast<const __m256i*>(sum_lanes);
    const auto* top_halves = reinterpret_cast<const __m256i*>(top_lanes);
    CentreSums sums;
    sums.Distance = SumLanes256(_mm256_add_epi32(_mm256_load_si256(sum_halves),
                                                 _mm256_load_si256(sum_halves + 1)));
    sums.Peak = MostOf256(_mm256_max_epi16(_mm256_load_si256(top_halves),
                                           _mm256_load_si256(top_halves + 1)), peak);
    sums.Entries = entries;
    CentreFrom(whole, q, z, count, middles, h, before0, marks, ups, sums);
    return sums;
}
#undef KORVEL_AVX512
#endif

}  // namespace

std::size_t FrontEndKernels::Available(FrontEndKernels* out, std::size_t room) {
    std::size_t n = 0;
    const auto add = [&](FrontEndKernels k) {
        if (n < room) out[n] = k;
        ++n;
    };
#ifdef __x86_64__
    if (__builtin_cpu_supports("avx512bw"))
        add({TakeAvx512, SmoothAvx512, CentreAvx512, MiddlesAvx512});
    if (__builtin_cpu_supports("avx2")) add({TakeAvx2, SmoothAvx2, CentreAvx2, MiddlesAvx2});
#endif
#ifdef __SSE2__
    add({TakeSse2, SmoothSse2, CentreSse2, MiddlesPlain});
#endif
    add({TakePlain, SmoothPlain, CentrePlain, MiddlesPlain});
    return n;
}

FrontEndKernels FrontEndKernels::Best() {
    FrontEndKernels best{};
    Available(&best, 1);
    return best;
}

}  // namespace korvel::rescue
