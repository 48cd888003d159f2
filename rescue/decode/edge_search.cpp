/*
 * Finds, among the places within reach of a centre sample, the one where an edge of a given shape
 * is strongest in the wanted direction, alone or together with a second edge a fixed distance
 * earlier. Both searches exist in a plain form, in AVX2 for eight places at a time and in AVX-512
 * for sixteen. EdgeSearch::Available lists the pairs this processor can run, widest first, and
 * Best takes the first. The forms have to agree on ties as well as on strengths, or the result
 * would depend on the processor, so a change to one belongs in the others.
 */
#include "rescue/decode/edge_search.h"

#include <algorithm>
#include <climits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvel::rescue {
namespace {

// The plain searches: the edges summed as they are compared, outwards from the centre, the
// earlier side first, each replacing the best so far only when larger.

EdgeFound ClearestPlain(const Sample* centre, std::size_t reach, const EdgeShape& shape, int sign) {
    // A longer reach is cut to the limit without notice, here as in the vector versions, so that
    // they all search the same places.
    const auto far = static_cast<std::ptrdiff_t>(std::min(reach, kEdgeSearchMaxReach));
    const std::int64_t by = sign < 0 ? -1 : 1;
    // The centre is the first best, so a reach of 0 returns offset 0 with the centre's own edge,
    // even a negative one.
    EdgeFound found{0, by * EdgeAt(centre, shape)};
    for (std::ptrdiff_t d = 1; d <= far; ++d) {
        const std::int64_t left = by * EdgeAt(centre - d, shape);
        // The strict comparison settles ties: of equal edges at -2 and +2 the one at -2 stays, and
        // both lose to an equal one at the centre.
        const bool to_left = left > found.Strength;
        found.Strength = to_left ? left : found.Strength;
        found.Offset = to_left ? -d : found.Offset;
        const std::int64_t right = by * EdgeAt(centre + d, shape);
        const bool to_right = right > found.Strength;
        found.Strength = to_right ? right : found.Strength;
        found.Offset = to_right ? d : found.Offset;
    }
    return found;
}

// Keeps three separate maxima over the same places: the edge, twice the edge plus the one `back`
// samples earlier, and twice the edge minus that one. With rise 10 and mid -6 at 0, and rise 9 and
// mid 4 at -1, Rise is at 0, WithRisingMiddle at -1 (22 against 14) and WithFallingMiddle at 0 (26
// against 14).
PairedEdges PairedPlain(const Sample* centre, std::size_t reach, std::ptrdiff_t back,
                        const EdgeShape& shape, int sign) {
    const auto far = static_cast<std::ptrdiff_t>(std::min(reach, kEdgeSearchMaxReach));
    const std::int64_t by = sign < 0 ? -1 : 1;
    PairedEdges found;
    std::int64_t most_rising = 0, most_falling = 0;
    for (std::ptrdiff_t k = 0; k <= 2 * far; ++k) {
        // k = 0, 1, 2, 3, 4 gives d = 0, -1, 1, -2, 2, the order ClearestPlain compares in.
        const std::ptrdiff_t d = k % 2 == 1 ? -(k + 1) / 2 : k / 2;
        const std::int64_t rise = by * EdgeAt(centre + d, shape);
        const std::int64_t mid = by * EdgeAt(centre + d - back, shape);
        // The first place is taken whatever its value: where every sum is negative, the zeros set
        // above would otherwise win.
        const bool first = k == 0;
        if (first || rise > found.Rise.Strength) found.Rise = {d, rise};
        if (first || 2 * rise + mid > most_rising) {
            most_rising = 2 * rise + mid;
            found.WithRisingMiddle = d;
        }
        if (first || 2 * rise - mid > most_falling) {
            most_falling = 2 * rise - mid;
            found.WithFallingMiddle = d;
        }
    }
    return found;
}

#if defined(__x86_64__)
// The vector versions: the edges of every place from the farthest before the centre on, a
// vector of places at a time, made keys (see the header), the largest taken.
using edge_keys::FoundBy;
using edge_keys::kRankBits;

// Lets one function use AVX2 while the rest of the file is built without it, so such a function
// may run only after the processor check in Available. The lambdas carry it too, each being a
// function of its own.
#define KORVEL_AVX2 __attribute__((target("avx2")))

// Eight places' edges from the one `z` points at, negated where `negate` is all ones.
KORVEL_AVX2 inline __m256i EdgesAvx2(const Sample* z, const EdgeShape& s, __m256i negate) {
    // The samples are widened to 32 bits because their sums can overflow 16. Each load is
    // unaligned and reads eight samples from its offset, even where fewer places are still to be
    // searched.
    const auto at = [z](std::ptrdiff_t offset) KORVEL_AVX2 {
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(z + offset)));
    };
    __m256i e = _mm256_sub_epi32(_mm256_add_epi32(at(s.Taps - 1), at(s.Unit - 1)),
                                 _mm256_add_epi32(at(-1), at(s.Taps - 1 - s.Unit)));
    if (s.Middle != 0) e = _mm256_add_epi32(e, _mm256_sub_epi32(at(s.Middle + s.Taps - 1), at(-s.Middle - 1)));
    // With all ones, flipping the bits and subtracting -1 negates: 5 becomes -6, then -5. With
    // zero the edge passes unchanged.
    return _mm256_sub_epi32(_mm256_xor_si256(e, negate), negate);
}

// The ranks of eight places `d` from the centre: 255 less 2|d|, and less one more before it.
KORVEL_AVX2 inline __m256i RanksAvx2(__m256i d) {
    // Places 0, -1, 1, -2, 2 get ranks 255, 254, 253, 252, 251, the plain search's order of
    // preference. A place at +128 would get -1, whose set bits would overwrite the edge in the
    // key, so the reach limit must not exceed 127.
    const __m256i before = _mm256_cmpgt_epi32(_mm256_setzero_si256(), d);  // -1 before it
    const __m256i order = _mm256_add_epi32(_mm256_slli_epi32(_mm256_abs_epi32(d), 1), before);
    return _mm256_sub_epi32(_mm256_set1_epi32(255), order);
}

// The edge in the high bits decides and the rank below it only breaks ties, so one signed maximum
// finds both. Six 16-bit samples sum to under 200,000 in size and twice one edge plus another to
// under 600,000, which leaves room in 32 bits for a shift of up to 11.
KORVEL_AVX2 inline __m256i KeysAvx2(__m256i edges, __m256i ranks) {
    return _mm256_or_si256(_mm256_slli_epi32(edges, kRankBits), ranks);
}

// Folds eight lanes to four, two and one: the first shuffle swaps the 64-bit halves, the second
// swaps neighbouring lanes.
KORVEL_AVX2 inline std::int32_t MostAvx2(__m256i v) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1));
    return _mm_cvtsi128_si32(m);
}

KORVEL_AVX2 EdgeFound ClearestAvx2(const Sample* centre, std::size_t reach, const EdgeShape& shape,
                                   int sign) {
    const std::size_t far = std::min(reach, kEdgeSearchMaxReach);
    // The shortest reaches go to NarrowClearest, which therefore has to break ties as the keys do.
    if (far <= kEdgeSearchNarrowest) return NarrowClearest(centre, far, shape, sign);
    const std::size_t count = 2 * far + 1;
    const Sample* first = centre - far;
    const __m256i negate = _mm256_set1_epi32(sign < 0 ? -1 : 0);
    const __m256i least = _mm256_set1_epi32(INT_MIN);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i places = _mm256_set1_epi32(static_cast<int>(count));
    __m256i i_lanes = lanes;
    __m256i d = _mm256_sub_epi32(lanes, _mm256_set1_epi32(static_cast<int>(far)));
    __m256i most = least;
    // With a reach of 10 there are 21 places, and the three vectors cover -10 to -3, -2 to 5 and 6
    // to 13. The last three lanes lie outside, yet their samples are loaded, so up to seven places
    // past the reach must be readable.
    for (std::size_t i = 0; i < count; i += 8) {
        const __m256i keys = KeysAvx2(EdgesAvx2(first + i, shape, negate), RanksAvx2(d));
        // Lanes past the last place are replaced by INT_MIN, which no real key falls to, so they
        // cannot win.
        most = _mm256_max_epi32(most, _mm256_blendv_epi8(least, keys, _mm256_cmpgt_epi32(places, i_lanes)));
        d = _mm256_add_epi32(d, eight);
        i_lanes = _mm256_add_epi32(i_lanes, eight);
    }
    return FoundBy(MostAvx2(most));
}

// PairedPlain's three maxima in one pass. The samples around the places `back` earlier must be
// readable as well, including those for the lanes past the end.
KORVEL_AVX2 PairedEdges PairedAvx2(const Sample* centre, std::size_t reach, std::ptrdiff_t back,
                                   const EdgeShape& shape, int sign) {
    const std::size_t far = std::min(reach, kEdgeSearchMaxReach);
    const std::size_t count = 2 * far + 1;
    const Sample* first = centre - far;
    const __m256i negate = _mm256_set1_epi32(sign < 0 ? -1 : 0);
    const __m256i least = _mm256_set1_epi32(INT_MIN);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i places = _mm256_set1_epi32(static_cast<int>(count));
    __m256i i_lanes = lanes;
    __m256i d = _mm256_sub_epi32(lanes, _mm256_set1_epi32(static_cast<int>(far)));
    __m256i most = least, most_rising = least, most_falling = least;
    for (std::size_t i = 0; i < count; i += 8) {
        const __m256i inside = _mm256_cmpgt_epi32(places, i_lanes);
        const __m256i ranks = RanksAvx2(d);
        const __m256i rise = EdgesAvx2(first + i, shape, negate);
        const __m256i mid = EdgesAvx2(first + i - back, shape, negate);
        const __m256i twice = _mm256_add_epi32(rise, rise);
        // All three sums share the ranks of the later edge's place, so each breaks its ties by
        // distance from the centre.
        const auto keep = [&](__m256i& best, __m256i edges) KORVEL_AVX2 {
            best = _mm256_max_epi32(best, _mm256_blendv_epi8(least, KeysAvx2(edges, ranks), inside));
        };
        keep(most, rise);
        keep(most_rising, _mm256_add_epi32(twice, mid));
        keep(most_falling, _mm256_sub_epi32(twice, mid));
        d = _mm256_add_epi32(d, eight);
        i_lanes = _mm256_add_epi32(i_lanes, eight);
    }
    // Only the first key gives a strength; the other two hold weighted sums, of which just the
    // place is wanted.
    return {FoundBy(MostAvx2(most)), FoundBy(MostAvx2(most_rising)).Offset,
            FoundBy(MostAvx2(most_falling)).Offset};
}
#undef KORVEL_AVX2

// Available tests for these same three features; one added here needs its test there.
#define KORVEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

// All sixteen lanes. The unmasked forms of some intrinsics start from an undefined vector,
// which this compiler warns of; with every lane set, the zero-masked forms are the same.
constexpr __mmask16 kAll = 0xFFFF;

KORVEL_AVX512 inline __m512i MaxAvx512(__m512i a, __m512i b) { return _mm512_maskz_max_epi32(kAll, a, b); }

KORVEL_AVX512 inline std::int32_t MostAvx512(__m512i v) {
    const __m256i half = _mm256_max_epi32(_mm512_maskz_extracti64x4_epi64(0xFF, v, 0),
                                          _mm512_maskz_extracti64x4_epi64(0xFF, v, 1));
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1));
    return _mm_cvtsi128_si32(m);
}

// Sixteen places' edges from the one `z` points at, negated where `negate` is all ones.
KORVEL_AVX512 inline __m512i EdgesAvx512(const Sample* z, const EdgeShape& s, __m512i negate) {
    const auto at = [z](std::ptrdiff_t offset) KORVEL_AVX512 {
        return _mm512_maskz_cvtepi16_epi32(kAll, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + offset)));
    };
    __m512i e = _mm512_sub_epi32(_mm512_add_epi32(at(s.Taps - 1), at(s.Unit - 1)),
                                 _mm512_add_epi32(at(-1), at(s.Taps - 1 - s.Unit)));
    if (s.Middle != 0) e = _mm512_add_epi32(e, _mm512_sub_epi32(at(s.Middle + s.Taps - 1), at(-s.Middle - 1)));
    return _mm512_sub_epi32(_mm512_xor_si512(e, negate), negate);
}

// As RanksAvx2, for sixteen places.
KORVEL_AVX512 inline __m512i RanksAvx512(__m512i d) {
    const __m512i twice = _mm512_maskz_slli_epi32(kAll, _mm512_maskz_abs_epi32(kAll, d), 1);
    const __mmask16 before = _mm512_cmplt_epi32_mask(d, _mm512_setzero_si512());
    const __m512i order = _mm512_mask_sub_epi32(twice, before, twice, _mm512_set1_epi32(1));
    return _mm512_sub_epi32(_mm512_set1_epi32(255), order);
}

KORVEL_AVX512 inline __m512i KeysAvx512(__m512i edges, __m512i ranks) {
    return _mm512_or_si512(_mm512_maskz_slli_epi32(kAll, edges, kRankBits), ranks);
}

// The lanes of sixteen places from `i` on that lie among the `count` searched.
KORVEL_AVX512 inline __mmask16 InsideAvx512(std::size_t count, std::size_t i) {
    // With 21 places and i = 16, five remain and the mask is binary 11111. The callers loop only
    // while i < count, so the unsigned difference is at least 1.
    return count - i >= 16 ? kAll : static_cast<__mmask16>((1u << (count - i)) - 1);
}

KORVEL_AVX512 EdgeFound ClearestAvx512(const Sample* centre, std::size_t reach,
                                       const EdgeShape& shape, int sign) {
    const std::size_t far = std::min(reach, kEdgeSearchMaxReach);
    if (far <= kEdgeSearchNarrowest) return NarrowClearest(centre, far, shape, sign);
    const std::size_t count = 2 * far + 1;
    const Sample* first = centre - far;
    const __m512i negate = _mm512_set1_epi32(sign < 0 ? -1 : 0);
    const __m512i least = _mm512_set1_epi32(INT_MIN);
    const __m512i sixteen = _mm512_set1_epi32(16);
    __m512i d = _mm512_sub_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                 _mm512_set1_epi32(static_cast<int>(far)));
    __m512i most = least;
    // 21 places take two vectors here, the second with 11 lanes outside; up to 15 places past the
    // reach must be readable.
    for (std::size_t i = 0; i < count; i += 16) {
        const __m512i keys = KeysAvx512(EdgesAvx512(first + i, shape, negate), RanksAvx512(d));
        most = MaxAvx512(most, _mm512_mask_blend_epi32(InsideAvx512(count, i), least, keys));
        d = _mm512_add_epi32(d, sixteen);
    }
    return FoundBy(MostAvx512(most));
}

KORVEL_AVX512 PairedEdges PairedAvx512(const Sample* centre, std::size_t reach, std::ptrdiff_t back,
                                       const EdgeShape& shape, int sign) {
    const std::size_t far = std::min(reach, kEdgeSearchMaxReach);
    const std::size_t count = 2 * far + 1;
    const Sample* first = centre - far;
    const __m512i negate = _mm512_set1_epi32(sign < 0 ? -1 : 0);
    const __m512i least = _mm512_set1_epi32(INT_MIN);
    const __m512i sixteen = _mm512_set1_epi32(16);
    __m512i d = _mm512_sub_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                 _mm512_set1_epi32(static_cast<int>(far)));
    __m512i most = least, most_rising = least, most_falling = least;
    for (std::size_t i = 0; i < count; i += 16) {
        const __mmask16 inside = InsideAvx512(count, i);
        const __m512i ranks = RanksAvx512(d);
        const __m512i rise = EdgesAvx512(first + i, shape, negate);
        const __m512i mid = EdgesAvx512(first + i - back, shape, negate);
        const __m512i twice = _mm512_add_epi32(rise, rise);
        const auto keep = [&](__m512i& best, __m512i edges) KORVEL_AVX512 {
            best = MaxAvx512(best, _mm512_mask_blend_epi32(inside, least, KeysAvx512(edges, ranks)));
        };
        keep(most, rise);
        keep(most_rising, _mm512_add_epi32(twice, mid));
        keep(most_falling, _mm512_sub_epi32(twice, mid));
        d = _mm512_add_epi32(d, sixteen);
    }
    return {FoundBy(MostAvx512(most)), FoundBy(MostAvx512(most_rising)).Offset,
            FoundBy(MostAvx512(most_falling)).Offset};
}
#undef KORVEL_AVX512
#endif

}  // namespace

// Writes at most `room` entries but returns how many there are, so the result can exceed `room`. A
// call with room 0 only counts and never touches `out`.
std::size_t EdgeSearch::Available(EdgeSearch* out, std::size_t room) {
    std::size_t n = 0;
    const auto add = [&](EdgeSearch search) {
        if (n < room) out[n] = search;
        ++n;
    };
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        add({ClearestAvx512, PairedAvx512});
    if (__builtin_cpu_supports("avx2")) add({ClearestAvx2, PairedAvx2});
#endif
    // The plain pair needs no processor feature, so the count is at least 1 and Best has an entry
    // to return.
    add({ClearestPlain, PairedPlain});
    return n;
}

EdgeSearch EdgeSearch::Best() {
    EdgeSearch best{};
    Available(&best, 1);
    return best;
}

}  // namespace korvel::rescue
