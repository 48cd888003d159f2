/*
 * Hands each block through the stages in turn, with halves_ and events_ as buffers between them
 * that are emptied after every pass, so no later pass gets the same entries again.
 */
#include "rescue/channel_decoder.h"

namespace korvel::rescue {

ChannelDecoder::ChannelDecoder(std::unique_ptr<SignalFrontEnd> front_end,
                               std::uint64_t max_pause)
    : front_end_(std::move(front_end)), assembler_(max_pause) {}

void ChannelDecoder::Drain() {
    bytes_.Feed(halves_, events_);
    halves_.clear();
    assembler_.Take(events_, files_);
    events_.clear();
}

void ChannelDecoder::Feed(const Sample* samples, std::size_t frames, std::size_t stride) {
    front_end_->Process(samples, frames, stride, halves_);
    Drain();
}

void ChannelDecoder::Finish() {
    // Flushed from the front backwards: what each stage still gives up here is input for the next.
    front_end_->Finish(halves_);
    bytes_.Feed(halves_, events_);
    halves_.clear();
    bytes_.Finish(events_);
    assembler_.Take(events_, files_);
    events_.clear();
}

}  // namespace korvel::rescue
