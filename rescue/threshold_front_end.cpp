#include "rescue/threshold_front_end.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvel::rescue {

void MarkZoneEntries(const Sample* samples, std::size_t count, Sample before, Sample h,
                     std::uint64_t* marks) {
    const auto low = static_cast<Sample>(-h);
    const auto entry = [h, low](Sample s, Sample b) {
        return ((s > h) & (b <= h)) | ((s < low) & (b >= low));
    };
    std::fill(marks, marks + (count + 63) / 64, 0);
    std::size_t i = 0;
#ifdef __SSE2__
    // Eight samples a compare, sixteen a step; the sample before each comes from a load one
    // place back, so the first step, which has no place back, is left to the plain loop, and
    // the steps after it stay inside one word each.
    const __m128i vh = _mm_set1_epi16(h);
    const __m128i vl = _mm_set1_epi16(low);
    const auto group = [&](std::size_t at) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + at - 1));
        const __m128i up = _mm_andnot_si128(_mm_cmpgt_epi16(b, vh), _mm_cmpgt_epi16(s, vh));
        const __m128i down = _mm_andnot_si128(_mm_cmplt_epi16(b, vl), _mm_cmplt_epi16(s, vl));
        return _mm_or_si128(up, down);
    };
    for (; i < 16 && i < count; ++i) {
        const Sample b = i == 0 ? before : samples[i - 1];
        marks[0] |= static_cast<std::uint64_t>(entry(samples[i], b)) << i;
    }
    for (; i + 16 <= count; i += 16) {
        const __m128i both = _mm_packs_epi16(group(i), group(i + 8));
        const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both)));
        marks[i / 64] |= bits << (i % 64);
    }
#endif
    for (; i < count; ++i) {
        const Sample b = i == 0 ? before : samples[i - 1];
        marks[i / 64] |= static_cast<std::uint64_t>(entry(samples[i], b)) << (i % 64);
    }
}

void ThresholdFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                                std::vector<HalfPeriod>& out) {
    if (count == 0) return;
    const Sample* plane = samples;
    if (stride != 1) {
        if (plane_.size() < count) plane_.resize(count);
        Sample* __restrict to = plane_.data();
        for (std::size_t i = 0; i < count; ++i) to[i] = samples[i * stride];
        plane = to;
    }
    Scan(plane, count, out);
}

void ThresholdFrontEnd::Scan(const Sample* plane, std::size_t count,
                             std::vector<HalfPeriod>& out) {
    // The block's peak sets the hysteresis for the whole block; the old peak fades by an
    // eighth a block, so a loud passage does not mute a quieter one for long.
    int block_peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = plane[i];
        block_peak = std::max(block_peak, s < 0 ? -s : s);
    }
    peak_ = std::max(block_peak, peak_ - peak_ / 8);
    const int h = std::max(kMinHysteresis, peak_ / 4);
    if (!started_) {
        started_ = true;
        raw_high_ = plane[0] > 0;
        previous_ = plane[0];
    }

    // A sample enters the high zone when it lies above h and the one before did not, the low
    // zone likewise below -h. Only there can the level flip. The marks are bits, 64 samples a
    // word, so the walk below meets a word boundary once per 64 samples, not once an edge.
    const std::size_t words = (count + 63) / 64;
    if (marks_.size() < words) marks_.resize(words);
    MarkZoneEntries(plane, count, previous_, static_cast<Sample>(h), marks_.data());
    previous_ = plane[count - 1];

    // Room for every edge the block can hold, so the walk never allocates.
    out.reserve(out.size() + count + 1);
    bool raw_high = raw_high_;
    std::size_t half_start = 0;  // in this block; the running half began run_ samples before
    std::uint32_t carried = run_;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = marks_[w];
        while (word != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const bool above = plane[i] > 0;
            if (above == raw_high) continue;  // back into the zone it was in: no edge
            out.push_back({carried + static_cast<std::uint32_t>(i - half_start), raw_high != inverse_});
            raw_high = above;
            half_start = i;
            carried = 0;
        }
    }
    // A silence longer than a day at 48 kHz stays at the longest length rather than wrapping.
    const std::uint64_t run = std::uint64_t{carried} + (count - half_start);
    run_ = run > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(run);
    raw_high_ = raw_high;
}

void ThresholdFrontEnd::Finish(std::vector<HalfPeriod>& out) {
    if (run_ > 0) out.push_back({run_, raw_high_ != inverse_});
    run_ = 0;
}

}  // namespace korvel::rescue
