#include "rescue/signal/adaptive_front_end.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif


namespace korvel::rescue {
namespace {

// The running mean over 2^Shift samples ending at each of `count` places of `x`, which has
// the 2^Shift - 1 places before it in place, into `z`; returns the sum of the means. The
// samples come scaled down by 2^Shift, so the sum of a mean stays in 16 bits and the loop runs
// eight samples a step in vector code; the bits lost are far below the smallest swing read.
// With more than one tap each place holds a sample plus the one before it, so every other
// place makes the sum.
template <unsigned Shift>
std::int32_t SmoothAndSum(const Sample* __restrict x, std::size_t count, Sample* __restrict z) {
    constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
    constexpr std::ptrdiff_t kStep = Shift > 0 ? 2 : 1;  // x holds pairs of samples
    std::size_t i = 0;
    std::int32_t sum = 0;
#ifdef __SSE2__
    const __m128i ones = _mm_set1_epi16(1);
    __m128i acc = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        __m128i mean = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
        for (std::ptrdiff_t j = kStep; j < kTaps; j += kStep)
            mean = _mm_add_epi16(mean, _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                           x + static_cast<std::ptrdiff_t>(i) - j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), mean);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(mean, ones));
    }
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < count; ++i) {
        Sample mean = 0;
        for (std::ptrdiff_t j = 0; j < kTaps; j += kStep)
            mean = static_cast<Sample>(mean + x[static_cast<std::ptrdiff_t>(i) - j]);
        z[i] = mean;
        sum += mean;
    }
    return sum;
}

std::int32_t SmoothAndSumBy(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    switch (shift) {
    case 0: return SmoothAndSum<0>(x, count, z);
    case 1: return SmoothAndSum<1>(x, count, z);
    case 2: return SmoothAndSum<2>(x, count, z);
    case 3: return SmoothAndSum<3>(x, count, z);
    default: return SmoothAndSum<4>(x, count, z);
    }
}

// Moves `count` samples of `z` by `middle` (saturating at full scale) and returns the sum of
// their distances from the middle. With Mark, it also sets bit i % 64 of marks[i / 64] for
// every i where the moved sample enters the zone above h or the one below -h from the one
// before (for the first, `before0`, already moved), and clears the other bits.
template <bool Mark>
std::int32_t Centre(Sample* z, std::size_t count, Sample middle, Sample h, Sample before0,
                    std::uint64_t* marks) {
    const auto low = static_cast<Sample>(-h);
    if constexpr (Mark) std::fill(marks, marks + (count + 63) / 64, 0);
    std::size_t i = 0;
    std::int32_t distance = 0;
#ifdef __SSE2__
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i m = _mm_set1_epi16(middle);
    const __m128i zero = _mm_setzero_si128();
    const __m128i vh = _mm_set1_epi16(h);
    const __m128i vl = _mm_set1_epi16(low);
    __m128i acc = _mm_setzero_si128();
    // The sample before each lane: the lane before it, and for the first lane the last of the
    // group before (or `before0`).
    __m128i before = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<std::uint16_t>(before0)), 14);
    const auto group = [&](std::size_t at) {
        const __m128i d = _mm_subs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(z + at)), m);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(z + at), d);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_max_epi16(d, _mm_subs_epi16(zero, d)), ones));
        if constexpr (!Mark) return zero;
        const __m128i b = _mm_or_si128(_mm_slli_si128(d, 2), _mm_srli_si128(before, 14));
        before = d;
        const __m128i up = _mm_andnot_si128(_mm_cmpgt_epi16(b, vh), _mm_cmpgt_epi16(d, vh));
        const __m128i down = _mm_andnot_si128(_mm_cmplt_epi16(b, vl), _mm_cmplt_epi16(d, vl));
        return _mm_or_si128(up, down);
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i first = group(i);
        const __m128i both = _mm_packs_epi16(first, group(i + 8));
        if constexpr (Mark) {
            const auto bits =
                static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both)));
            marks[i / 64] |= bits << (i % 64);
        }
    }
    alignas(16) std::int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    distance = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < count; ++i) {
        const int d = std::clamp(z[i] - middle, -32768, 32767);
        z[i] = static_cast<Sample>(d);
        distance += d < 0 ? std::min(-d, 32767) : d;
        if constexpr (Mark) {
            const Sample s = z[i], b = i == 0 ? before0 : z[i - 1];
            const bool entry = (s > h && b <= h) || (s < low && b >= low);
            marks[i / 64] |= static_cast<std::uint64_t>(entry) << (i % 64);
        }
    }
    return distance;
}

}  // namespace

AdaptiveFrontEnd::AdaptiveFrontEnd(int rate, bool inverse)
    : inverse_(inverse), smooth_shift_(0), stretch_(rate > 66150 ? 256 : 128) {
    // About eight samples at 44.1 kHz: well inside the shortest half period of a fast tape.
    const long taps = static_cast<long>(rate) * 8 / 44100;
    while (smooth_shift_ < 4 && (2L << smooth_shift_) <= taps) ++smooth_shift_;
    stretch_shift_ = stretch_ == 256 ? 8 : 7;
    delay_ = (1u << smooth_shift_) / 2;
    pending_.assign(kHistory + stretch_, 0);
    glitch_ = static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100);
}

void AdaptiveFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                               std::vector<HalfPeriod>& out) {
    smoothed_.Count = 0;
    if (count == 0) return;
    if (pending_.size() < kHistory + pending_count_ + count)
        pending_.resize(kHistory + pending_count_ + count);
    // Samples are kept scaled down for the running mean, and with more than one tap as the
    // sum of each with the one before it, which halves the running mean's work (see
    // SmoothAndSum).
    Sample* __restrict to = pending_.data() + kHistory + pending_count_;
    const unsigned shift = smooth_shift_;
    const bool pairs = shift > 0;
    if (!fed_) {
        // The recording is taken to have stood at its first sample before it began, so the
        // running mean does not rise from zero into a false edge.
        fed_ = true;
        last_ = samples[0];
        const auto at_rest = static_cast<Sample>((samples[0] >> shift) * (pairs ? 2 : 1));
        std::fill(pending_.begin(), pending_.begin() + kHistory, at_rest);
    }
    std::size_t i = 0;
    if (stride == 1) {
#ifdef __SSE2__
        const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
        if (count >= 9) {
            to[0] = static_cast<Sample>((samples[0] >> shift) + (pairs ? last_ >> shift : 0));
            for (i = 1; i + 8 <= count; i += 8) {
                const __m128i v = _mm_sra_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)), by);
                const __m128i b = _mm_sra_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i - 1)), by);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                                 pairs ? _mm_add_epi16(v, b) : v);
            }
        }
#endif
    } else if (stride == 2) {
#ifdef __SSE2__
        // One channel of two out of the frames in the same pass: the channel's samples are
        // every other lane of 16, sign-extended and packed back to eight. The loop stops a
        // group short of the end, where the last lane loaded would lie past the frames.
        const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
        const auto even = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
        __m128i carry = _mm_slli_si128(_mm_cvtsi32_si128(static_cast<std::uint16_t>(last_)), 14);
        for (; i + 8 < count; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i + 8));
            const __m128i now = _mm_packs_epi32(even(a), even(b));
            const __m128i before = _mm_or_si128(_mm_slli_si128(now, 2), _mm_srli_si128(carry, 14));
            carry = now;
            const __m128i v = _mm_sra_epi16(now, by);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             pairs ? _mm_add_epi16(v, _mm_sra_epi16(before, by)) : v);
        }
#endif
    }
    for (; i < count; ++i) {
        const Sample before = i == 0 ? last_ : samples[(i - 1) * stride];
        to[i] = static_cast<Sample>((samples[i * stride] >> shift) + (pairs ? before >> shift : 0));
    }
    last_ = samples[(count - 1) * stride];
    pending_count_ += count;
    const std::size_t whole = pending_count_ / stretch_ * stretch_;
    if (whole == 0) return;
    RunStretches(whole, out);
    // The history and the samples left over move to the front for the next block.
    std::memmove(pending_.data(), pending_.data() + whole,
                 (kHistory + pending_count_ - whole) * sizeof(Sample));
    pending_count_ -= whole;
}

void AdaptiveFrontEnd::Finish(std::vector<HalfPeriod>& out) {
    smoothed_.Count = 0;
    if (pending_count_ > 0) RunStretches(pending_count_, out);
    pending_count_ = 0;
    if (held_.Length > 0) out.push_back(held_);
    held_.Length = 0;
    run_ += owed_;
    owed_ = 0;
    if (run_ > 0) out.push_back({run_, raw_high_ != inverse_});
    run_ = 0;
}

void AdaptiveFrontEnd::RunStretches(std::size_t count, std::vector<HalfPeriod>& out) {
    if (centred_.size() < count) centred_.resize(count);
    if (unmarked_.size() < (count >> stretch_shift_) + 1) unmarked_.resize((count >> stretch_shift_) + 1);
    const std::size_t words = (count + 63) / 64;
    if (marks_.size() < words) marks_.resize(words);
    Sample* c = centred_.data();
    const Sample* x = pending_.data() + kHistory;

    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        Sample* z = c + at;
        // Whole stretches once the ring is full, which is all but the first few and the last,
        // divide by shifts: the per-stretch work must stay small next to 128 samples.
        const bool whole = length == stretch_;
        const std::int64_t sum = SmoothAndSumBy(smooth_shift_, x + at, length, z);
        std::int64_t stretch_sum = whole ? sum : sum * static_cast<std::int64_t>(stretch_) /
                                                      static_cast<std::int64_t>(length);
        if (quiet_before_) {
            // A signal that begins after quiet stretches: the middle is learned afresh, from
            // halfway between this stretch's extremes, since the stretch may still hold some
            // of the level the quiet held, which would pull its mean off the middle.
            const auto [low, high] = std::minmax_element(z, z + length);
            stretch_sum = (std::int64_t{*low} + *high) / 2 * static_cast<std::int64_t>(stretch_);
            sums_filled_ = sums_next_ = 0;
        }
        sums_[sums_next_] = stretch_sum;
        sums_next_ = (sums_next_ + 1) % kMiddleStretches;
        sums_filled_ = std::min(sums_filled_ + 1, kMiddleStretches);
        std::int64_t total = 0;
        for (std::size_t k = 0; k < sums_filled_; ++k) total += sums_[k];
        const std::int64_t middle64 =
            sums_filled_ == kMiddleStretches
                ? total >> (stretch_shift_ + kMiddleShift)
                : total / static_cast<std::int64_t>(sums_filled_ * stretch_);
        const auto middle = static_cast<Sample>(middle64);

        // The hysteresis comes from the swing held up to the stretch before, so one pass
        // centres, measures and marks. What the stretch sees before its first sample is the
        // zone the one before ended in, not that sample, which this hysteresis might put in
        // another zone; the walk reads only samples that enter a zone, and those keep their
        // sign as a zone code.
        const int h = std::max(kMinHysteresis, held_swing_ / 4);
        const auto zone = static_cast<Sample>(h);
        std::uint64_t* marks = marks_.data() + at / 64;
        // With no edges wanted, what marking needs is kept, for EdgesFrom.
        const std::size_t index = at >> stretch_shift_;
        if (!edges_wanted_) unmarked_[index] = {zone, previous_, false};
        const std::int32_t distance = edges_wanted_
                                          ? Centre<true>(z, length, middle, zone, previous_, marks)
                                          : Centre<false>(z, length, middle, zone, previous_, marks);
        const int swing = whole ? distance >> stretch_shift_ : distance / static_cast<int>(length);
        held_swing_ = std::max(swing, held_swing_ - held_swing_ / 512);
        // Quiet only when this stretch and the one before both are: the stretch where the
        // signal stops still holds its last half periods.
        const bool faint = swing * 8 < held_swing_ * 3;
        const bool quiet = held_swing_ < kMinSwing || (faint && faint_before_);
        faint_before_ = faint;
        quiet_before_ = quiet;
        if (quiet) {
            unmarked_[index].Quiet = true;
            std::fill(marks_.data() + at / 64, marks_.data() + (at + length + 63) / 64, 0);
            previous_ = 0;
            continue;
        }
        if (!started_) {
            // The level before the first edge is the one the signal starts at.
            started_ = true;
            raw_high_ = z[0] > 0;
        }
        const Sample last = z[length - 1];
        previous_ = last > h ? Sample{32767} : last < -h ? Sample{-32767} : Sample{0};
    }
    walked_from_ = edges_wanted_ ? 0 : count;
    if (edges_wanted_) {
        Walk(0, count, out);
    } else {
        // No edges: the half under way goes on over these samples, and the level is the
        // zone the last sample outside the hysteresis lies in (it entered it last).
        run_ += count;
        unwalked_high_ = raw_high_;
        for (std::size_t at = (count - 1) / stretch_ * stretch_ + stretch_; at > 0;) {
            at -= stretch_;
            const Unmarked& stretch = unmarked_[at >> stretch_shift_];
            if (stretch.Quiet) continue;
            const Sample* z = c + at;
            std::size_t i = std::min(stretch_, count - at);
            while (i > 0 && z[i - 1] <= stretch.Zone && z[i - 1] >= -stretch.Zone) --i;
            if (i == 0) continue;
            raw_high_ = z[i - 1] > 0;
            break;
        }
    }
    smoothed_ = {c, count, smoothed_end_, 1u << smooth_shift_};
    smoothed_end_ += count;
}

void AdaptiveFrontEnd::EdgesFrom(std::uint64_t from, std::vector<HalfPeriod>& out) {
    const std::size_t count = smoothed_.Count;
    // The running mean sees an edge `delay_` samples after it lies (see Walk).
    const std::uint64_t seen = from + (edged_ ? delay_ : 0);
    if (from < smoothed_.First || seen >= smoothed_.First + count) return;
    const auto begin = static_cast<std::size_t>(seen - smoothed_.First);
    if (begin >= walked_from_) return;
    // The marks Process left out.
    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        const Unmarked& stretch = unmarked_[at >> stretch_shift_];
        std::uint64_t* marks = marks_.data() + at / 64;
        std::fill(marks, marks_.data() + (at + length + 63) / 64, 0);
        if (stretch.Quiet) continue;
        const Sample* z = centred_.data() + at;
        const auto h = stretch.Zone;
        const auto low = static_cast<Sample>(-h);
        for (std::size_t i = 0; i < length; ++i) {
            const Sample b = i == 0 ? stretch.Before : z[i - 1];
            const bool entry = (z[i] > h && b <= h) || (z[i] < low && b >= low);
            marks[i / 64] |= static_cast<std::uint64_t>(entry) << (i % 64);
        }
    }
    // The level at `from` is the zone the last mark before it entered.
    bool high = unwalked_high_;
    for (std::size_t w = (begin + 63) / 64; w-- > 0;) {
        std::uint64_t word = marks_[w];
        if (w == begin / 64) word &= (std::uint64_t{1} << (begin % 64)) - 1;
        if (word == 0) continue;
        high = centred_[w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(word))] > 0;
        break;
    }
    // The half under way, and the one held, end at `from`; the walk goes on from there.
    run_ -= walked_from_ - begin;
    if (held_.Length > 0) out.push_back(held_);
    if (run_ > 0) out.push_back({run_, unwalked_high_ != inverse_});
    held_ = {};
    run_ = 0;
    raw_high_ = high;
    Walk(begin, count, out);
    walked_from_ = begin;
}

void AdaptiveFrontEnd::Walk(std::size_t begin, std::size_t count, std::vector<HalfPeriod>& out) {
    // The halves go into a buffer of our own through a plain pointer, and into `out` in one
    // copy at the end: a push per edge would store the vector's end at every edge.
    if (walked_.size() < count + 2) walked_.resize(count + 2);
    HalfPeriod* to = walked_.data();
    const Sample* c = centred_.data();
    bool raw_high = raw_high_;
    std::size_t half_start = begin;
    std::uint64_t carried = run_;
    HalfPeriod held = held_;
    const std::uint32_t glitch = glitch_;
    const bool inverse = inverse_;
    const std::size_t words = (count + 63) / 64;
    for (std::size_t w = begin / 64; w < words; ++w) {
        std::uint64_t word = marks_[w];
        if (w == begin / 64) word &= ~((std::uint64_t{1} << (begin % 64)) - 1);
        while (word != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const bool above = c[i] > 0;
            if (above == raw_high) continue;
            std::uint64_t length = carried + (i - half_start);
            if (!edged_) {
                // The running mean sees every edge half its length late: the first half is
                // cut by as much, so positions are where the edges lie in the recording (and
                // the last half gets it back, so the lengths still add up).
                edged_ = true;
                length = length > delay_ ? length - delay_ : 1;
                owed_ = carried + (i - half_start) - length;
            }
            if (length < glitch && held.Length > 0) {
                // A spike of hiss inside a half period: the half before goes on through it.
                carried = held.Length + length;
                held.Length = 0;
            } else {
                if (held.Length > 0) *to++ = held;
                held = {length, raw_high != inverse};
                carried = 0;
            }
            raw_high = above;
            half_start = i;
        }
    }
    out.insert(out.end(), walked_.data(), to);
    held_ = held;
    run_ = carried + (count - half_start);
    raw_high_ = raw_high;
}

}  // namespace korvel::rescue
