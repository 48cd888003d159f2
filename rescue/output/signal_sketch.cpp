#include "rescue/output/signal_sketch.h"

#include <algorithm>
#include <cstdlib>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {
namespace {

// A byte's length in short halves: eleven bits of four, a start bit that runs a little long.
constexpr std::uint64_t kByteHalves = 46;
// Points of a spot per short half, at least: enough for the plot to show every edge.
constexpr std::uint64_t kPointsPerHalf = 4;

bool Flagged(const TapeEvent& event) {
    return event.FramingError || event.Doubtful || event.Margin < kDoubtfulMargin;
}

}  // namespace

void SignalSketch::TakeEnvelope(Sample value) {
    if (open_count_ == 0) open_point_ = {value, value};
    open_point_.Low = std::min(open_point_.Low, value);
    open_point_.High = std::max(open_point_.High, value);
    if (++open_count_ < envelope_stretch_) return;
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

void SignalSketch::TakeHalf(std::uint64_t length, std::uint64_t end) {
    std::size_t slice = static_cast<std::size_t>(end / slice_length_);
    while (slice >= kSlices) {
        for (std::size_t i = 0; i < slices_.size() / 2 + slices_.size() % 2; ++i) {
            Histogram merged = slices_[2 * i];
            if (2 * i + 1 < slices_.size())
                for (std::size_t bin = 0; bin < kHalfBins; ++bin) merged[bin] += slices_[2 * i + 1][bin];
            slices_[i] = merged;
        }
        slices_.resize(slices_.size() / 2 + slices_.size() % 2);
        slice_length_ *= 2;
        slice = static_cast<std::size_t>(end / slice_length_);
    }
    if (slices_.size() <= slice) slices_.resize(slice + 1, Histogram{});
    ++slices_[slice][std::min<std::uint64_t>(length, kHalfBins - 1)];
}

void SignalSketch::Smoothed(const SmoothedSamples& samples) {
    // Samples already seen (a block told twice) are passed over.
    std::size_t skip = 0;
    if (samples.First < end_) skip = static_cast<std::size_t>(std::min<std::uint64_t>(end_ - samples.First, samples.Count));
    for (std::size_t i = skip; i < samples.Count; ++i) {
        const Sample value = samples.Data[i];
        const std::uint64_t position = samples.First + i;
        ring_[position % kRing] = value;
        TakeEnvelope(value);

        const std::int32_t magnitude = std::abs(std::int32_t{value});
        chunk_peak_ = std::max(chunk_peak_, magnitude);
        if (++chunk_fill_ == kPeakChunk) {
            peak_ = std::max(chunk_peak_, peak_ - peak_ / 8);
            chunk_peak_ = 0;
            chunk_fill_ = 0;
        }
        const std::int32_t threshold = peak_ / 4;
        if (threshold == 0) continue;
        const int level = value > threshold ? 1 : value < -threshold ? -1 : level_;
        if (level != level_) {
            if (level_ != 0) TakeHalf(position - last_cross_, position);
            level_ = level;
            last_cross_ = position;
        }
    }
    end_ = std::max(end_, samples.First + samples.Count);
    CaptureReady(false);
}

void SignalSketch::Events(std::span<const TapeEvent> events) {
    for (const TapeEvent& event : events) {
        if (event.Kind == TapeEventKind::PilotLocked) short_half16_ = event.ShortHalf16;
        if (event.Kind != TapeEventKind::Byte || !Flagged(event)) continue;
        if (spots_.size() + pending_.size() >= kMaxSpots) {
            ++dropped_;
            continue;
        }
        Pending pending;
        pending.Taken.BytePosition = event.Position;
        pending.Taken.Value = event.Value;
        pending.Taken.FramingError = event.FramingError;
        pending.Taken.ShortHalf16 = short_half16_;
        const std::uint64_t half = std::max<std::uint64_t>(short_half16_ / 16, 1);
        const std::uint64_t byte = kByteHalves * half;
        pending.Taken.Step = static_cast<unsigned>(std::max<std::uint64_t>(half / kPointsPerHalf, 1));
        pending.From = event.Position > byte ? event.Position - byte : 0;
        pending.To = event.Position + 2 * byte;
        pending_.push_back(std::move(pending));
    }
    CaptureReady(false);
}

void SignalSketch::Finished() { CaptureReady(true); }

// Copies what the ring still holds of the spot's stretch.
void SignalSketch::Capture(Pending& pending) {
    const std::uint64_t oldest = end_ > kRing ? end_ - kRing : 0;
    const std::uint64_t from = std::max(pending.From, oldest);
    const std::uint64_t to = std::min(pending.To, end_);
    Spot& spot = pending.Taken;
    spot.First = from;
    for (std::uint64_t at = from; at < to; at += spot.Step) spot.Samples.push_back(ring_[at % kRing]);
    spots_.push_back(std::move(spot));
}

void SignalSketch::CaptureReady(bool all) {
    std::size_t kept = 0;
    for (Pending& pending : pending_) {
        if (all || pending.To <= end_) Capture(pending);
        else if (&pending_[kept] == &pending) ++kept;
        else pending_[kept++] = std::move(pending);
    }
    pending_.resize(kept);
}

SignalSketch::Histogram SignalSketch::HalvesBetween(std::uint64_t from, std::uint64_t to) const {
    Histogram sum{};
    if (to <= from) return sum;
    const auto first = static_cast<std::size_t>(from / slice_length_);
    const auto last = static_cast<std::size_t>((to - 1) / slice_length_);
    for (std::size_t slice = first; slice <= last && slice < slices_.size(); ++slice)
        for (std::size_t bin = 0; bin < kHalfBins; ++bin) sum[bin] += slices_[slice][bin];
    return sum;
}

const SignalSketch::Spot* SignalSketch::SpotAt(std::uint64_t position) const {
    for (const Spot& spot : spots_)
        if (spot.BytePosition == position) return &spot;
    return nullptr;
}

}  // namespace korvel::rescue
