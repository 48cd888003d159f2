#pragma once
// What a report's page shows of one channel's signal, kept while the channel is decoded, in
// memory bounded whatever the recording's length:
//   - the envelope: the lowest and highest smoothed sample of each stretch of the channel; the
//     stretches double in length whenever kEnvelopePoints are full, so any length fits;
//   - the half periods seen in the smoothed signal (its crossings of the middle, with a
//     hysteresis of a quarter of the recent peak), counted by length in whole samples in
//     slices of the channel that double like the envelope's, so that the halves of any stretch
//     (a file's body) can be looked up. They are counted in one stretch of 4,096 samples in
//     eight, which samples a body's thousands of halves evenly at an eighth of the cost;
//     outside those stretches the envelope and the peak look at every other group of eight
//     samples, which a tape's half periods are longer than;
//   - the samples around each byte the readers flagged (a framing error or a margin below
//     kDoubtfulMargin): from a byte before it to a byte after it, thinned to a few points per
//     short half, for at most kMaxSpots bytes; the rest are counted.
// It watches a channel decoder (DecodeObserver) and never looks at a sample twice. A spot is
// whole when its byte's event comes with the block that holds the byte's end, as a decoder's
// events do; from block to block it keeps only a few bytes' worth of samples.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/decode/decode_observer.h"

namespace korvel::rescue {

class SignalSketch final : public DecodeObserver {
public:
    static constexpr std::size_t kEnvelopePoints = 4096;
    static constexpr std::size_t kSlices = 1024;
    static constexpr std::size_t kHalfBins = 128;  // the last bin counts every longer half
    static constexpr std::size_t kMaxSpots = 512;
    // Samples looked at together: a front end's stretch, so that its runs of whole stretches
    // come in whole pieces; it divides every envelope stretch.
    static constexpr std::uint64_t kPiece = 128;

    struct EnvelopePoint {
        Sample Low = 0;
        Sample High = 0;
    };

    // The samples around one flagged byte.
    struct Spot {
        std::uint64_t BytePosition = 0;  // where its start bit begins
        std::uint8_t Value = 0;
        bool FramingError = false;
        std::uint32_t ShortHalf16 = 0;   // the speed of the tone before it
        std::uint64_t First = 0;         // the position of Samples[0]
        unsigned Step = 1;               // samples between two of Samples
        std::vector<Sample> Samples;
    };

    using Histogram = std::array<std::uint64_t, kHalfBins>;

    void Smoothed(const SmoothedSamples& samples) override;
    void Events(std::span<const TapeEvent> events) override;
    void Finished() override;

    // The envelope, each point covering EnvelopeStretch() samples from position 0 on.
    std::span<const EnvelopePoint> Envelope() const { return envelope_; }
    std::uint64_t EnvelopeStretch() const { return envelope_stretch_; }
    // The channel samples seen.
    std::uint64_t Length() const { return end_; }

    // The halves that ended within [from, to), by length; slices that overlap the stretch only
    // in part count whole.
    Histogram HalvesBetween(std::uint64_t from, std::uint64_t to) const;

    // The spot of the byte whose start bit begins at `position`; nothing when none was kept.
    const Spot* SpotAt(std::uint64_t position) const;
    // The spot of a byte whose start bit begins within `reach` of `position`, the nearest.
    const Spot* SpotNear(std::uint64_t position, std::uint64_t reach) const;
    std::span<const Spot> Spots() const { return spots_; }
    // Flagged bytes beyond kMaxSpots, whose samples were not kept.
    std::size_t SpotsDropped() const { return dropped_; }

private:
    static constexpr std::uint64_t kFirstEnvelopeStretch = 256;
    static constexpr unsigned kFirstSliceShift = 12;  // slices of 4096 samples at first
    static constexpr std::size_t kPeakChunk = 256;
    static constexpr unsigned kSampledShift = 12;     // halves are counted in stretches of 4096
    static constexpr std::uint64_t kSampledEvery = 8;  // ... one in eight

    struct Pending {
        Spot Taken;
        std::uint64_t From = 0;
        std::uint64_t To = 0;
    };

    void TakeEnvelope(Sample low, Sample high, std::uint64_t count);
    void TakeHalf(std::uint64_t length, std::uint64_t end);
    [[gnu::noinline]] void OpenSlice(std::size_t slice);
    void TakeCrossings(std::uint64_t above, std::uint64_t below, std::uint64_t position);
    std::uint64_t ByteLength() const;
    void KeepRecent();
    void Capture(Pending& pending);
    void CaptureReady(bool all);

    std::uint64_t end_ = 0;  // the channel position after the last sample seen

    std::vector<EnvelopePoint> envelope_;
    std::uint64_t envelope_stretch_ = kFirstEnvelopeStretch;
    EnvelopePoint open_point_;
    std::uint64_t open_count_ = 0;

    std::vector<Histogram> slices_;
    unsigned slice_shift_ = kFirstSliceShift;  // log2 of the slices' length
    int level_ = 0;                // +1 above the middle, -1 below, 0 before the first crossing
    std::uint64_t last_cross_ = 0;
    std::int32_t peak_ = 0;
    std::int32_t chunk_peak_ = 0;
    std::size_t chunk_fill_ = 0;

    SmoothedSamples block_;        // the block being told, until its events are
    std::vector<Sample> recent_;   // the last samples of the blocks before, from recent_first_
    std::uint64_t recent_first_ = 0;
    std::uint32_t short_half16_ = 0;
    std::vector<Pending> pending_;
    std::vector<Spot> spots_;
    std::size_t dropped_ = 0;
};

}  // namespace korvel::rescue
