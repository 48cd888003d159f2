#include "rescue/decode/channel_decoder.h"

namespace korvel::rescue {

ChannelDecoder::ChannelDecoder(std::uint64_t max_pause, int rate)
    : hunter_(rate), assembler_(max_pause) {}

// Whoever reads leads. The reader armed reads as far as the block goes, and the halves it is
// done with are passed over; once it disarms, the hunter hunts afresh from there, or the tone
// it handed back is read at once. The hunter stops at the half that locks a tone, so that the
// reader for it begins at the next half.
void ChannelDecoder::Drain(const FrontEndBlock& block, bool finished) {
    if (observer_) observer_->Smoothed(block.View());
    // Both readers take every block's samples: the one of the samples keeps the last of them
    // for a tone that arms there.
    halves_reader_.Take(block.View());
    samples_reader_.Take(block.View());
    // Halves left over wait for the reader armed: it reads them first, and once it is done
    // with all of them (nearly always) the block's are read where they lie. Only otherwise do
    // the block's go after them: copied, half by half.
    if (!halves_.empty() && reading_ != nullptr) {
        halves_at_ = reading_->Read(halves_, halves_end_, events_);
        if (halves_at_ == halves_.size()) {
            halves_.clear();
            halves_at_ = 0;
        }
    }
    const bool in_place = halves_.empty();
    if (!in_place) halves_.insert(halves_.end(), block.Halves.begin(), block.Halves.end());
    const std::span<const HalfPeriod> halves(in_place ? block.Halves : halves_);
    // Where the last of them ends: a block with no halves (the end of a run stopped early)
    // leaves it where it was.
    if (!block.Halves.empty()) halves_end_ = block.HalvesEnd;
    for (;;) {
        if (reading_ != nullptr) {
            halves_at_ += reading_->Read(halves.subspan(halves_at_), halves_end_, events_);
            if (reading_->Armed()) break;
            ByteReader& done = *reading_;
            reading_ = nullptr;
            if (const std::optional<PilotTone> tone = done.ToneFollowing()) {
                ReadAfter(*tone);
                continue;
            }
            hunter_.Restart(done.HalvesTo(), done.LookedPastHalves());
        }
        if (halves_at_ == halves.size()) break;
        std::optional<PilotTone> tone;
        halves_at_ += hunter_.Hunt(halves.subspan(halves_at_), tone);
        if (tone) ReadAfter(*tone);
    }
    if (finished) {
        TapeEvent ended;
        ended.Kind = TapeEventKind::RecordingEnded;
        ended.Position = hunter_.Position();
        if (reading_ != nullptr) {
            // The halves past where the reader settled were read in its samples, if at all.
            ended.Position = reading_->HalvesTo();
            ended.CutInsideByte = reading_->Finish(events_);
            reading_ = nullptr;
        }
        events_.push_back(ended);
        halves_at_ = halves.size();
        hunter_.Restart(ended.Position, false);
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

// A tone found: told, and read by the samples where they hold enough of each half, otherwise
// by the halves.
void ChannelDecoder::ReadAfter(const PilotTone& tone) {
    TapeEvent locked;
    locked.Kind = TapeEventKind::PilotLocked;
    locked.Position = tone.Begin;
    locked.ShortHalf16 = tone.ShortHalf16;
    events_.push_back(locked);
    reading_ = SampleByteReader::CanRead(tone.ShortHalf16, samples_reader_.Taps())
                   ? static_cast<ByteReader*>(&samples_reader_)
                   : &halves_reader_;
    reading_->Arm(tone);
}

void ChannelDecoder::Decode(const FrontEndBlock& block) { Drain(block, false); }

void ChannelDecoder::Finish(const FrontEndBlock& last) { Drain(last, true); }

}  // namespace korvel::rescue
