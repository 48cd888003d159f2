/*
 * Collects, as a channel is decoded, an envelope of its samples and short thinned excerpts around
 * flagged bytes. For each block Smoothed comes first: it trims samples already seen, passes the
 * rest to the envelope and advances end_. Events then queues a window for each flagged byte,
 * copies the windows that are complete, and saves the block's tail in recent_, since block_ only
 * points at the caller's samples. Finished copies the windows still waiting and joins the
 * envelope's thread, if there is one.
 */
#include "rescue/output/signal_sketch.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue {
namespace {

// A byte's length in short halves: eleven bits of four, a start bit that runs a little long.
constexpr std::uint64_t kByteHalves = 46;
// Points of a spot per short half, at least: enough for the plot to show every edge.
constexpr std::uint64_t kPointsPerHalf = 4;
// Samples kept from block to block for the spots: bytes of the tone's speed, within bounds.
constexpr std::uint64_t kRecentBytes = 4;
// The lower bound holds for short halves of up to 11 samples (4 * 46 * 11 = 2024), the upper from
// 179 on (32936).
constexpr std::uint64_t kLeastRecent = 2048;
constexpr std::uint64_t kMostRecent = 32768;

bool Flagged(const TapeEvent& event) {
    return event.FramingError || event.Doubtful || event.Margin < kDoubtfulMargin;
}

}  // namespace

SignalSketch::SignalSketch(EnvelopeFrom from) : from_(from) {
    if (from != EnvelopeFrom::OwnThread) return;
    copies_.resize(kCopies);
    // Started last, because the thread indexes copies_, which must not be resized while it runs.
    envelope_thread_ = std::thread([this] { MakeEnvelope(); });
}

SignalSketch::~SignalSketch() {
    if (!envelope_thread_.joinable()) return;
    hand_off_.Stop();
    envelope_thread_.join();
}

void SignalSketch::Smoothed(const SmoothedSamples& samples) {
    // Samples already seen (a block told twice) are passed over.
    std::size_t at = 0;
    if (samples.First < end_)
        at = static_cast<std::size_t>(std::min<std::uint64_t>(end_ - samples.First, samples.Count));
    // With end_ at 1000, a block of 300 from 900 gives at = 100, leaving 200 samples from 1000; a
    // block wholly seen leaves none.
    block_ = {samples.Data + at, samples.Count - at, samples.First + at, samples.Taps};
    ToEnvelope(samples, at);
    end_ = std::max(end_, samples.First + samples.Count);
    CaptureReady(false);
}

void SignalSketch::EnvelopeSamples(const SmoothedSamples& samples) {
    if (samples.Count > 0) envelope_.Take(samples.Data, samples.Count, samples.First);
}

void SignalSketch::ToEnvelope(const SmoothedSamples& samples, std::size_t at) {
    const std::size_t count = samples.Count - at;
    // An empty block must not be handed over: a Count of zero is what tells MakeEnvelope to end.
    if (count == 0 || from_ == EnvelopeFrom::Elsewhere) return;
    if (!envelope_thread_.joinable()) {
        envelope_.Take(samples.Data + at, count, samples.First + at);
        return;
    }
    const std::optional<std::size_t> place = hand_off_.Free();
    if (!place) return;
    Copy& copy = copies_[*place];
    // The buffers only grow and are reused, so Count, not the vector's size, says how many samples
    // are valid.
    if (copy.Samples.size() < count) copy.Samples.resize(count);
    std::copy_n(samples.Data + at, count, copy.Samples.data());
    copy.Count = count;
    copy.First = samples.First + at;
    hand_off_.Made(false);
}

void SignalSketch::MakeEnvelope() {
    for (;;) {
        const std::optional<std::size_t> place = hand_off_.Next();
        if (!place) return;
        const Copy& copy = copies_[*place];
        if (copy.Count == 0) return;
        envelope_.Take(copy.Samples.data(), copy.Count, copy.First);
    }
}

// The envelope's thread takes the blocks sent so far and ends.
void SignalSketch::EndEnvelope() {
    // Once joined the thread is no longer joinable, so a second call, or the destructor after
    // Finished, does nothing.
    if (!envelope_thread_.joinable()) return;
    if (const std::optional<std::size_t> place = hand_off_.Free()) {
        copies_[*place].Count = 0;
        hand_off_.Made(true);
    }
    envelope_thread_.join();
}

void SignalSketch::Events(std::span<const TapeEvent> events) {
    for (const TapeEvent& event : events) {
        if (event.Kind == TapeEventKind::PilotLocked) short_half16_ = event.ShortHalf16;
        if (event.Kind != TapeEventKind::Byte || !Flagged(event)) continue;
        // Waiting windows count towards the limit too, as each of them becomes a spot later.
        if (spots_.size() + pending_.size() >= kMaxSpots) {
            ++dropped_;
            continue;
        }
        Pending pending;
        pending.Taken.BytePosition = event.Position;
        pending.Taken.Value = event.Value;
        pending.Taken.FramingError = event.FramingError;
        pending.Taken.ShortHalf16 = short_half16_;
        const std::uint64_t byte = ByteLength();
        pending.Taken.Step = static_cast<unsigned>(
            std::max<std::uint64_t>(short_half16_ / 16 / kPointsPerHalf, 1));
        // With short_half16_ at 240 a short half is 15 samples, a byte 690 and Step 3; a byte at
        // 10000 gets the window 9310 to 11380. Near the start, From stops at 0 instead of
        // wrapping.
        pending.From = event.Position > byte ? event.Position - byte : 0;
        pending.To = event.Position + 2 * byte;
        pending_.push_back(std::move(pending));
    }
    // Must run before KeepRecent, which lets go of the block and may trim samples these windows
    // need.
    CaptureReady(false);
    KeepRecent();
}

void SignalSketch::Finished() {
    CaptureReady(true);
    block_ = {};
    EndEnvelope();
}

std::uint64_t SignalSketch::ByteLength() const {
    // Before any tone is locked the speed is 0, and the floor of one sample gives 46.
    return kByteHalves * std::max<std::uint64_t>(short_half16_ / 16, 1);
}

// The end of the block just told joins the samples kept, which reach back far enough for a
// spot that the next block completes.
void SignalSketch::KeepRecent() {
    const std::uint64_t keep = std::clamp(kRecentBytes * ByteLength(), kLeastRecent, kMostRecent);
    if (block_.Count >= keep) {
        recent_.assign(block_.Data + (block_.Count - keep), block_.Data + block_.Count);
    } else {
        recent_.insert(recent_.end(), block_.Data, block_.Data + block_.Count);
        if (recent_.size() > keep)
            recent_.erase(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(recent_.size() - keep));
    }
    // Holds because recent_ always ends at end_; Capture turns positions into indexes by it.
    recent_first_ = end_ - recent_.size();
    block_ = {};
}

// Copies what the samples kept and the block still hold of the spot's stretch.
void SignalSketch::Capture(Pending& pending) {
    const std::uint64_t oldest = block_.Count > 0 ? std::min(recent_first_, block_.First) : recent_first_;
    const std::uint64_t from = std::max(pending.From, oldest);
    // At Finished a window may reach past the last sample, so it is cut there.
    const std::uint64_t to = std::min(pending.To, end_);
    Spot& spot = pending.Taken;
    spot.First = from;
    const std::uint64_t recent_end = recent_first_ + recent_.size();
    for (std::uint64_t at = from; at < to; at += spot.Step) {
        if (block_.Count > 0 && at >= block_.First) spot.Samples.push_back(block_.Data[at - block_.First]);
        else if (at < recent_end) spot.Samples.push_back(recent_[at - recent_first_]);
    }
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

const SignalSketch::Spot* SignalSketch::SpotAt(std::uint64_t position) const {
    return SpotNear(position, 0);
}

const SignalSketch::Spot* SignalSketch::SpotNear(std::uint64_t position, std::uint64_t reach) const {
    const Spot* nearest = nullptr;
    // One more than reach, so that the strict comparison admits a distance of exactly reach; on a
    // tie the spot stored first wins.
    std::uint64_t best = reach + 1;
    for (const Spot& spot : spots_) {
        const std::uint64_t off = spot.BytePosition > position ? spot.BytePosition - position
                                                               : position - spot.BytePosition;
        if (off < best) {
            best = off;
            nearest = &spot;
        }
    }
    return nearest;
}

}  // namespace korvel::rescue
