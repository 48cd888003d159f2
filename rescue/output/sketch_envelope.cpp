#include "rescue/output/sketch_envelope.h"

#include <algorithm>
#include <array>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace korvel::rescue {
namespace {

// What one piece of samples holds: its extremes, and which samples lie above the hysteresis
// (bit i % 64 of Above[i / 64] for sample i) and which below it.
struct PieceScan {
    Sample Low = 0;
    Sample High = 0;
    std::array<std::uint64_t, 2> Above{};
    std::array<std::uint64_t, 2> Below{};
};
constexpr std::size_t kWholePiece = 128;  // the samples of a whole piece: two mask words
static_assert(kWholePiece == SketchEnvelope::kPiece);

// A whole piece; the masks only with `Masks`.
template <bool Masks>
PieceScan ScanPiece(const Sample* piece, Sample threshold) {
    PieceScan scan;
#ifdef __SSE2__
    const __m128i up = _mm_set1_epi16(threshold);
    const __m128i down = _mm_set1_epi16(static_cast<Sample>(-threshold));
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece));
    __m128i high = low;
    // Without the masks, only for the envelope and the peak, every other group of eight will
    // do: a tape's half periods are longer than eight samples, and nothing else is asked.
    for (std::size_t at = 0; at < kWholePiece; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at));
        if constexpr (!Masks) {
            low = _mm_min_epi16(low, a);
            high = _mm_max_epi16(high, a);
            continue;
        }
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + at + 8));
        low = _mm_min_epi16(low, _mm_min_epi16(a, b));
        high = _mm_max_epi16(high, _mm_max_epi16(a, b));
        const auto above = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(a, up), _mm_cmpgt_epi16(b, up))));
        const auto below = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmplt_epi16(a, down), _mm_cmplt_epi16(b, down))));
        scan.Above[at / 64] |= std::uint64_t{above} << (at % 64);
        scan.Below[at / 64] |= std::uint64_t{below} << (at % 64);
    }
    // The lanes' extremes, folded (the shifts must be constants).
    low = _mm_min_epi16(low, _mm_srli_si128(low, 8));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 8));
    low = _mm_min_epi16(low, _mm_srli_si128(low, 4));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 4));
    low = _mm_min_epi16(low, _mm_srli_si128(low, 2));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 2));
    scan.Low = static_cast<Sample>(_mm_extract_epi16(low, 0));
    scan.High = static_cast<Sample>(_mm_extract_epi16(high, 0));
#else
    scan.Low = scan.High = piece[0];
    for (std::size_t i = 0; i < kWholePiece; ++i) {
        scan.Low = std::min(scan.Low, piece[i]);
        scan.High = std::max(scan.High, piece[i]);
        if constexpr (Masks) {
            scan.Above[i / 64] |= std::uint64_t{piece[i] > threshold} << (i % 64);
            scan.Below[i / 64] |= std::uint64_t{piece[i] < -threshold} << (i % 64);
        }
    }
#endif
    return scan;
}

// The same of a piece cut short by a block's edge: `count` samples, fewer than a whole one.
PieceScan ScanPart(const Sample* piece, std::size_t count, Sample threshold) {
    PieceScan scan;
    scan.Low = scan.High = piece[0];
    for (std::size_t i = 0; i < count; ++i) {
        scan.Low = std::min(scan.Low, piece[i]);
        scan.High = std::max(scan.High, piece[i]);
        scan.Above[i / 64] |= std::uint64_t{piece[i] > threshold} << (i % 64);
        scan.Below[i / 64] |= std::uint64_t{piece[i] < -threshold} << (i % 64);
    }
    return scan;
}

}  // namespace

// A piece's lowest and highest sample join the open point; a point is whole after
// envelope_stretch_ samples, a multiple of every piece's length.
void SketchEnvelope::TakeEnvelope(Sample low, Sample high, std::uint64_t count) {
    if (open_count_ == 0) open_point_ = {low, high};
    open_point_.Low = std::min(open_point_.Low, low);
    open_point_.High = std::max(open_point_.High, high);
    open_count_ += count;
    if (open_count_ < envelope_stretch_) return;
    envelope_.push_back(open_point_);
    open_count_ = 0;
    if (envelope_.size() < kEnvelopePoints) return;
    // Full: every two points become one, and the stretches double.
    for (std::size_t i = 0; i < envelope_.size() / 2; ++i) {
        const EnvelopePoint& a = envelope_[2 * i];
        const EnvelopePoint& b = envelope_[2 * i + 1];
        envelope_[i] = {std::min(a.Low, b.Low), std::max(a.High, b.High)};
    }
    envelope_.resize(envelope_.size() / 2);
    envelope_stretch_ *= 2;
}

void SketchEnvelope::TakeHalf(std::uint64_t length, std::uint64_t end) {
    const auto slice = static_cast<std::size_t>(end >> slice_shift_);
    if (slice + 1 != slices_.size()) [[unlikely]] OpenSlice(slice);
    ++slices_.back()[std::min<std::uint64_t>(length, kHalfBins - 1)];
}

// Opens the slice that holds `slice` of the present length; when that would make more than
// kSlices, every two slices become one and the slices double, as often as it takes.
void SketchEnvelope::OpenSlice(std::size_t slice) {
    while (slice >= kSlices) {
        const std::size_t merged = slices_.size() / 2 + slices_.size() % 2;
        for (std::size_t i = 0; i < merged; ++i) {
            if (2 * i + 1 < slices_.size())
                for (std::size_t bin = 0; bin < kHalfBins; ++bin)
                    slices_[2 * i][bin] += slices_[2 * i + 1][bin];
            if (i != 2 * i) slices_[i] = slices_[2 * i];
        }
        slices_.resize(merged);
        ++slice_shift_;
        slice >>= 1;
    }
    if (slices_.size() <= slice) slices_.resize(slice + 1, Histogram{});
}

// The level changes where a sample lies past the hysteresis on the other side: walked from
// one change to the next through the piece's masks, a few steps per half, not per sample.
void SketchEnvelope::TakeCrossings(std::uint64_t above, std::uint64_t below, std::uint64_t position) {
    for (;;) {
        const std::uint64_t next = level_ > 0 ? below : level_ < 0 ? above : (above | below);
        if (next == 0) return;
        const int i = std::countr_zero(next);
        const int level = level_ != 0 ? -level_ : ((above >> i) & 1) ? 1 : -1;
        const std::uint64_t at = position + static_cast<std::uint64_t>(i);
        if (level_ != 0) TakeHalf(at - last_cross_, at);
        level_ = level;
        last_cross_ = at;
        const std::uint64_t seen = i == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << i) - 1;
        above &= ~seen;
        below &= ~seen;
    }
}

// The samples go by pieces that never cross a multiple of kPiece in channel positions, so the
// envelope's points and the peak's chunks come out alike however the blocks are cut.
void SketchEnvelope::Take(const Sample* data, std::size_t count_all, std::uint64_t first) {
    std::size_t at = 0;
    while (at < count_all) {
        const std::uint64_t position = first + at;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
            kPiece - position % kPiece, count_all - at));
        const Sample* piece = data + at;
        const auto threshold = static_cast<Sample>(std::min<std::int32_t>(peak_ / 4, 32767));
        // The halves are counted in one stretch of kSampledSlice samples in kSampledEvery: a
        // body holds thousands, and walking every one would cost a good part of a run.
        const bool counted = ((position >> kSampledShift) & (kSampledEvery - 1)) == 0;
        const PieceScan scan = count != kPiece ? ScanPart(piece, count, threshold)
                               : counted       ? ScanPiece<true>(piece, threshold)
                                               : ScanPiece<false>(piece, threshold);
        TakeEnvelope(scan.Low, scan.High, count);
        if (!counted) level_ = 0;  // the next counted stretch begins at its first crossing
        else if (threshold > 0)
            for (std::size_t w = 0; w < scan.Above.size(); ++w)
                TakeCrossings(scan.Above[w], scan.Below[w], position + 64 * w);
        chunk_peak_ = std::max({chunk_peak_, -std::int32_t{scan.Low}, std::int32_t{scan.High}});
        chunk_fill_ += count;
        if (chunk_fill_ >= kPeakChunk) {
            peak_ = std::max(chunk_peak_, peak_ - peak_ / 8);
            chunk_peak_ = 0;
            chunk_fill_ = 0;
        }
        at += count;
    }
}

SketchEnvelope::Histogram SketchEnvelope::HalvesBetween(std::uint64_t from, std::uint64_t to) const {
    Histogram sum{};
    if (to <= from) return sum;
    const auto first = static_cast<std::size_t>(from >> slice_shift_);
    const auto last = static_cast<std::size_t>((to - 1) >> slice_shift_);
    for (std::size_t slice = first; slice <= last && slice < slices_.size(); ++slice)
        for (std::size_t bin = 0; bin < kHalfBins; ++bin) sum[bin] += slices_[slice][bin];
    return sum;
}

}  // namespace korvel::rescue
