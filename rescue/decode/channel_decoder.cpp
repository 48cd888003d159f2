#include "rescue/decode/channel_decoder.h"

namespace korvel::rescue {

ChannelDecoder::ChannelDecoder(std::uint64_t max_pause, int rate)
    : halves_decoder_(rate), assembler_(max_pause) {}

// Whoever reads leads. While the samples reader is armed it reads as far as the samples go,
// and the halves it has settled are passed over; once it disarms, the halves decoder hunts
// afresh from where it left off. While disarmed, the halves are read one event at a time, so
// that a tone they lock arms the samples reader before any half after it is looked at.
void ChannelDecoder::Drain(const FrontEndBlock& block, bool finished) {
    if (observer_) observer_->Smoothed(block.View());
    samples_reader_.Take(block.View());
    // The block's halves are read where they lie; only those left over wait in halves_, and
    // with some waiting the block's go after them.
    const bool in_place = halves_.empty();
    if (!in_place) halves_.insert(halves_.end(), block.Halves.begin(), block.Halves.end());
    const std::span<const HalfPeriod> halves(in_place ? block.Halves : halves_);
    for (;;) {
        if (samples_reader_.Armed()) {
            samples_reader_.Read(events_);
            halves_at_ += halves_decoder_.SkipTo(halves.subspan(halves_at_),
                                                 samples_reader_.SettledTo());
            if (samples_reader_.Armed()) break;
            halves_decoder_.Restart();
        }
        if (halves_at_ == halves.size()) break;
        halves_at_ += halves_decoder_.FeedToEvent(halves.subspan(halves_at_), found_);
        for (const TapeEvent& event : found_) Route(event);
        found_.clear();
    }
    if (finished) {
        const bool armed = samples_reader_.Armed();
        const bool cut = samples_reader_.Finish(events_);
        halves_at_ = halves.size();
        halves_decoder_.Finish(found_);
        for (TapeEvent& event : found_) {
            if (armed && event.Kind == TapeEventKind::RecordingEnded) event.CutInsideByte = cut;
            Route(event);
        }
        found_.clear();
    }
    if (in_place) {
        halves_.assign(halves.begin() + static_cast<std::ptrdiff_t>(halves_at_), halves.end());
    } else {
        halves_.erase(halves_.begin(), halves_.begin() + static_cast<std::ptrdiff_t>(halves_at_));
    }
    halves_at_ = 0;
    if (observer_) {
        observer_->Events(events_);
        if (finished) observer_->Finished();
    }
    assembler_.Take(events_, files_);
    events_.clear();
}

void ChannelDecoder::Route(const TapeEvent& event) {
    if (event.Kind == TapeEventKind::PilotLocked) {
        samples_read_bytes_ = SampleByteReader::CanRead(event.ShortHalf16, samples_reader_.Taps());
        if (samples_read_bytes_) samples_reader_.Arm(event.ShortHalf16, halves_decoder_.Position());
    }
    events_.push_back(event);
}

void ChannelDecoder::Decode(const FrontEndBlock& block) { Drain(block, false); }

void ChannelDecoder::Finish(const FrontEndBlock& last) { Drain(last, true); }

}  // namespace korvel::rescue
