#pragma once
// The part of a channel's sketch (signal_sketch.h) made of its samples alone, in memory
// bounded whatever the recording's length:
//   - the envelope: the lowest and highest smoothed sample of each stretch of the channel; the
//     stretches double in length whenever kEnvelopePoints are full, so any length fits;
//   - the half periods seen in the smoothed signal (its crossings of the middle, with a
//     hysteresis of a quarter of the recent peak), counted by length in whole samples in
//     slices of the channel that double like the envelope's, so that the halves of any stretch
//     (a file's body) can be looked up. They are counted in one stretch of 4,096 samples in
//     eight, which samples a body's thousands of halves evenly at an eighth of the cost;
//     outside those stretches the envelope and the peak look at every other group of eight
//     samples, which a tape's half periods are longer than.
// It takes every sample once, in order, and looks at nothing else: what it holds depends on
// the samples alone, however they come in blocks, and on no other part of the sketch, so it
// may be fed on a thread of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue {

class SketchEnvelope {
public:
    static constexpr std::size_t kEnvelopePoints = 4096;
    static constexpr std::size_t kSlices = 1024;
    static constexpr std::size_t kHalfBins = 128;  // the last bin counts every longer half
    // Samples looked at together: a front end's stretch, so that its runs of whole stretches
    // come in whole pieces; it divides every envelope stretch.
    static constexpr std::uint64_t kPiece = 128;

    struct EnvelopePoint {
        Sample Low = 0;
        Sample High = 0;
    };
    using Histogram = std::array<std::uint64_t, kHalfBins>;

    // The next `count` samples, from channel position `first` on, which follows those taken.
    void Take(const Sample* data, std::size_t count, std::uint64_t first);

    // The envelope, each point covering EnvelopeStretch() samples from position 0 on.
    std::span<const EnvelopePoint> Envelope() const { return envelope_; }
    std::uint64_t EnvelopeStretch() const { return envelope_stretch_; }
    // The halves that ended within [from, to), by length; slices that overlap the stretch only
    // in part count whole.
    Histogram HalvesBetween(std::uint64_t from, std::uint64_t to) const;

private:
    static constexpr std::uint64_t kFirstEnvelopeStretch = 256;
    static constexpr unsigned kFirstSliceShift = 12;  // slices of 4096 samples at first
    static constexpr std::size_t kPeakChunk = 256;
    static constexpr unsigned kSampledShift = 12;     // halves are counted in stretches of 4096
    static constexpr std::uint64_t kSampledEvery = 8;  // ... one in eight

    void TakeEnvelope(Sample low, Sample high, std::uint64_t count);
    void TakeHalf(std::uint64_t length, std::uint64_t end);
    [[gnu::noinline]] void OpenSlice(std::size_t slice);
    void TakeCrossings(std::uint64_t above, std::uint64_t below, std::uint64_t position);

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
};

}  // namespace korvel::rescue
