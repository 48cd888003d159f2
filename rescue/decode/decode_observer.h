#pragma once
// What a channel's decoding shows to whoever watches it, such as the plots of a report: the
// smoothed samples of each block and the events told of it (the tones found, what the byte
// readers read), both in channel order.
// Called once per block, never per sample, so a watcher costs the hot loop nothing.
#include <span>

#include "rescue/decode/tape_events.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class DecodeObserver {
public:
    virtual ~DecodeObserver() = default;
    // The samples the front end smoothed and centred in its last block. They stay valid until
    // the Events call that follows, which comes after every Smoothed.
    virtual void Smoothed(const SmoothedSamples& samples) = 0;
    // The events of that block as they go on to the tape files, each told once.
    virtual void Events(std::span<const TapeEvent> events) = 0;
    // The channel has ended: nothing more comes.
    virtual void Finished() = 0;
};

}  // namespace korvel::rescue
