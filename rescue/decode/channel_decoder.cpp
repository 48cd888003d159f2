#include "rescue/decode/channel_decoder.h"

#include <algorithm>

namespace korvel::rescue {

ChannelDecoder::ChannelDecoder(std::unique_ptr<SignalFrontEnd> front_end,
                               std::uint64_t max_pause)
    : front_end_(std::move(front_end)), assembler_(max_pause) {}

// The halves give their events late, the samples' reading early: each event of the halves
// goes on once the samples have been read up to where the halves gave it, so that the two
// stay in order. While bytes are read from the samples the halves have nothing to find: the
// reading runs ahead, the halves it has read past are passed over, and the rest wait for it.
void ChannelDecoder::Drain(bool finished) {
    samples_reader_.Take(front_end_->Smoothed());
    const auto reading = [this] { return samples_read_bytes_ && samples_reader_.ReadingBytes(); };
    // A block read with no edges has no halves to go through.
    if (reading()) samples_reader_.ReadBytes(events_);
    std::size_t at = 0;
    while (at < halves_.size()) {
        if (reading()) {
            samples_reader_.ReadBytes(events_);
            at += halves_decoder_.SkipTo(std::span(halves_).subspan(at),
                                         samples_reader_.BytesReadTo());
            if (reading()) {
                // The halves left lie past what the samples have read so far: they wait for
                // the next block, and at the end tell nothing more.
                if (!finished) break;
                at = halves_.size();
            }
            continue;
        }
        at += halves_decoder_.FeedToEvent(std::span(halves_).subspan(at), found_);
        samples_reader_.ReadTo(halves_decoder_.Position(), events_);
        for (const TapeEvent& event : found_) Route(event);
        found_.clear();
    }
    halves_.erase(halves_.begin(), halves_.begin() + static_cast<std::ptrdiff_t>(at));
    if (finished) {
        halves_decoder_.Finish(found_);
        for (const TapeEvent& event : found_) Route(event);
        found_.clear();
    }
    if (observer_) {
        observer_->Events(events_);
        if (finished) observer_->Finished();
    }
    assembler_.Take(events_, files_);
    events_.clear();
}

void ChannelDecoder::Route(TapeEvent event) {
    switch (event.Kind) {
    case TapeEventKind::PilotLocked:
        // While bytes are read from the samples, a tone the halves make out of them is hiss.
        if (samples_reader_.ReadingBytes()) return;
        // A tone the samples found right after bytes begins where they ended, however late
        // the halves (made only after those bytes) lock onto it.
        event.Position = samples_reader_.ToneFollowed()
                             ? samples_reader_.LastPosition()
                             : std::max(event.Position, samples_reader_.LastPosition());
        samples_read_bytes_ = SampleByteReader::CanRead(event.ShortHalf16, samples_reader_.Taps());
        halves_decoder_.SetReadsBytes(!samples_read_bytes_);
        if (samples_read_bytes_) samples_reader_.Arm(event.ShortHalf16, halves_decoder_.Position());
        else samples_reader_.Disarm();
        break;
    case TapeEventKind::PilotLost:
        if (samples_reader_.ReadingBytes()) return;
        samples_reader_.Disarm();
        break;
    case TapeEventKind::Byte:
    case TapeEventKind::BytesEnded:
        if (samples_read_bytes_) return;
        break;
    case TapeEventKind::RecordingEnded: {
        const bool cut = samples_reader_.Finish(events_);
        if (samples_read_bytes_) event.CutInsideByte = cut;
        break;
    }
    }
    events_.push_back(event);
}

void ChannelDecoder::Feed(const Sample* samples, std::size_t frames, std::size_t stride) {
    // Bytes being read from the samples most likely go on through this block: its halves
    // would only be passed over. Where they end inside it, the halves after them are lost up
    // to its end, less than any pilot tone the samples read lasts.
    front_end_->WantEdges(!(samples_read_bytes_ && samples_reader_.ReadingBytes()));
    front_end_->Process(samples, frames, stride, halves_);
    if (observer_) observer_->Smoothed(front_end_->Smoothed());
    Drain(false);
}

void ChannelDecoder::Finish() {
    front_end_->Finish(halves_);
    if (observer_) observer_->Smoothed(front_end_->Smoothed());
    Drain(true);
}

}  // namespace korvel::rescue
