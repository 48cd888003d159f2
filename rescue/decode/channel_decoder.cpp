#include "rescue/decode/channel_decoder.h"

namespace korvel::rescue {

ChannelDecoder::ChannelDecoder(std::uint64_t max_pause, int rate)
    : halves_decoder_(rate), assembler_(max_pause) {}

void ChannelDecoder::Drain(const FrontEndBlock& block, bool finished) {
    if (observer_) observer_->Smoothed(block.View());
    samples_reader_.Take(block.View());
    // The halves left over from the blocks before are read first, then the block's where they
    // lie; only those left unread wait in halves_ for the next block.
    bool read_on = true;
    if (!halves_.empty()) {
        read_on = ReadHalves(halves_);
        halves_.erase(halves_.begin(), halves_.begin() + static_cast<std::ptrdiff_t>(halves_at_));
        halves_at_ = 0;
        if (!read_on) halves_.insert(halves_.end(), block.Halves.begin(), block.Halves.end());
    }
    if (read_on) {
        ReadHalves(block.Halves);
        halves_.assign(block.Halves.begin() + static_cast<std::ptrdiff_t>(halves_at_),
                       block.Halves.end());
        halves_at_ = 0;
    }
    if (finished) {
        const bool armed = samples_reader_.Armed();
        const bool cut = samples_reader_.Finish(events_);
        halves_.clear();
        halves_at_ = 0;
        halves_decoder_.Finish(found_);
        for (TapeEvent& event : found_) {
            if (armed && event.Kind == TapeEventKind::RecordingEnded) event.CutInsideByte = cut;
            Route(event);
        }
        found_.clear();
    }
    if (observer_) {
        observer_->Events(events_);
        if (finished) observer_->Finished();
    }
    assembler_.Take(events_, files_);
    events_.clear();
}

// Whoever reads leads. While the samples reader is armed it reads as far as the samples go,
// and the halves it has settled are passed over; once it disarms, the halves decoder hunts
// afresh from where it left off. While disarmed, the halves are read one event at a time, so
// that a tone they lock arms the samples reader before any half after it is looked at.
// Reads `halves` from halves_at_ on, as far as the samples taken let it; true when it read
// them all, and otherwise halves_at_ is the first it has yet to read. The halves the samples
// reader settled are passed over in whichever of the spans they lie.
bool ChannelDecoder::ReadHalves(std::span<const HalfPeriod> halves) {
    halves_at_ += halves_decoder_.SkipTo(halves.subspan(halves_at_), settled_);
    for (;;) {
        if (samples_reader_.Armed()) {
            samples_reader_.Read(events_);
            settled_ = samples_reader_.SettledTo();
            halves_at_ += halves_decoder_.SkipTo(halves.subspan(halves_at_), settled_);
            if (samples_reader_.Armed()) return halves_at_ == halves.size();
            halves_decoder_.Restart();
        }
        if (halves_at_ == halves.size()) return true;
        halves_at_ += halves_decoder_.FeedToEvent(halves.subspan(halves_at_), found_);
        for (const TapeEvent& event : found_) Route(event);
        found_.clear();
    }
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
