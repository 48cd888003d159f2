#pragma once
// What a report's page shows of one channel's signal, kept while the channel is decoded, in
// memory bounded whatever the recording's length:
//   - the envelope and the half periods by length (sketch_envelope.h), made of the samples
//     alone;
//   - the samples around each byte the readers flagged (a framing error or a margin below
//     kDoubtfulMargin): from a byte before it to a byte after it, thinned to a few points per
//     short half, for at most kMaxSpots bytes; the rest are counted.
// It watches a channel decoder (DecodeObserver) and never looks at a sample twice. A spot is
// whole when its byte's event comes with the block that holds the byte's end, as a decoder's
// events do; from block to block it keeps only a few bytes' worth of samples. With a thread
// of its own the envelope is made there, from a copy of each block, which costs the decoder
// the copy instead of the work; it is the same either way. What it holds is read once the
// decoder has told it Finished. Or the envelope is fed apart from the decoder, by whoever sees
// the same samples on a thread with time to spare (a front end's last stage), which costs the
// decoder nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <memory>
#include <thread>

#include "rescue/decode/decode_observer.h"
#include "rescue/output/sketch_envelope.h"
#include "rescue/signal/slot_hand_off.h"

namespace korvel::rescue {

class SignalSketch final : public DecodeObserver {
public:
    static constexpr std::size_t kEnvelopePoints = SketchEnvelope::kEnvelopePoints;
    static constexpr std::size_t kSlices = SketchEnvelope::kSlices;
    static constexpr std::size_t kHalfBins = SketchEnvelope::kHalfBins;
    static constexpr std::size_t kMaxSpots = 512;
    static constexpr std::uint64_t kPiece = SketchEnvelope::kPiece;
    using EnvelopePoint = SketchEnvelope::EnvelopePoint;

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

    using Histogram = SketchEnvelope::Histogram;

    // Where the envelope is made: of the samples the decoder tells, on its thread or on a
    // thread of its own from copies; or of the samples EnvelopeSamples is given.
    enum class EnvelopeFrom : std::uint8_t { Decoder, OwnThread, Elsewhere };
    explicit SignalSketch(EnvelopeFrom from = EnvelopeFrom::Decoder);
    ~SignalSketch() override;
    SignalSketch(const SignalSketch&) = delete;
    SignalSketch& operator=(const SignalSketch&) = delete;

    void Smoothed(const SmoothedSamples& samples) override;
    // With EnvelopeFrom::Elsewhere: the samples for the envelope, every one once and in
    // order, from one thread at a time, all of them before the decoder tells Finished.
    void EnvelopeSamples(const SmoothedSamples& samples);
    void Events(std::span<const TapeEvent> events) override;
    void Finished() override;

    // The envelope, each point covering EnvelopeStretch() samples from position 0 on.
    std::span<const EnvelopePoint> Envelope() const { return envelope_.Envelope(); }
    std::uint64_t EnvelopeStretch() const { return envelope_.EnvelopeStretch(); }
    // The channel samples seen.
    std::uint64_t Length() const { return end_; }

    // The halves that ended within [from, to), by length; slices that overlap the stretch only
    // in part count whole.
    Histogram HalvesBetween(std::uint64_t from, std::uint64_t to) const {
        return envelope_.HalvesBetween(from, to);
    }

    // The spot of the byte whose start bit begins at `position`; nothing when none was kept.
    const Spot* SpotAt(std::uint64_t position) const;
    // The spot of a byte whose start bit begins within `reach` of `position`, the nearest.
    const Spot* SpotNear(std::uint64_t position, std::uint64_t reach) const;
    std::span<const Spot> Spots() const { return spots_; }
    // Flagged bytes beyond kMaxSpots, whose samples were not kept.
    std::size_t SpotsDropped() const { return dropped_; }

private:
    // A block's samples on their way to the envelope's thread; none after the last.
    struct Copy {
        std::vector<Sample> Samples;
        std::size_t Count = 0;
        std::uint64_t First = 0;
    };
    static constexpr std::size_t kCopies = 16;

    struct Pending {
        Spot Taken;
        std::uint64_t From = 0;
        std::uint64_t To = 0;
    };

    // The samples from `at` on, to the envelope here or on its thread.
    void ToEnvelope(const SmoothedSamples& samples, std::size_t at);
    void MakeEnvelope();  // the envelope's thread
    void EndEnvelope();
    std::uint64_t ByteLength() const;
    void KeepRecent();
    void Capture(Pending& pending);
    void CaptureReady(bool all);

    std::uint64_t end_ = 0;  // the channel position after the last sample seen

    EnvelopeFrom from_;
    SketchEnvelope envelope_;
    std::vector<Copy> copies_;  // none without a thread of its own
    SlotHandOff hand_off_{kCopies};
    std::thread envelope_thread_;

    SmoothedSamples block_;        // the block being told, until its events are
    std::vector<Sample> recent_;   // the last samples of the blocks before, from recent_first_
    std::uint64_t recent_first_ = 0;
    std::uint32_t short_half16_ = 0;
    std::vector<Pending> pending_;
    std::vector<Spot> spots_;
    std::size_t dropped_ = 0;
};

}  // namespace korvel::rescue
