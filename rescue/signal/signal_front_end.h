#pragma once
// The signal front end: samples of one channel in; half periods, and the samples smoothed and
// centred on the signal's middle, out. It is the one stage that looks at the recorded values:
// the stages after it see the lengths of the stretches between level changes, and the byte
// reader that reads from the samples sees them smoothed and centred, with the recording's
// level, offset and hum taken out. A better front end replaces this one without touching the
// stages behind it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue {

// One stretch of the signal at one level: `Length` samples, high or low. The stretches a
// front end hands out cover the channel without gap or overlap, so their lengths add up to
// the sample positions; a stretch may be as long as any recording.
struct HalfPeriod {
    std::uint64_t Length = 0;
    bool High = false;
};

// The samples a front end smoothed and centred in its last call, one per channel position from
// `First` on: each is the mean of the `Taps` samples ending at its position, less the middle
// of the signal there.
struct SmoothedSamples {
    const Sample* Data = nullptr;
    std::size_t Count = 0;
    std::uint64_t First = 0;
    unsigned Taps = 1;
};

class SignalFrontEnd {
public:
    virtual ~SignalFrontEnd() = default;

    // Takes the next block of one channel: `count` samples, `stride` apart from `samples` on
    // (the channel's place in interleaved frames). Appends every half period that ended in
    // the block; the one still running is kept for the next block.
    virtual void Process(const Sample* samples, std::size_t count, std::size_t stride,
                         std::vector<HalfPeriod>& out) = 0;

    // The recording has ended: appends the half period still running, if any.
    virtual void Finish(std::vector<HalfPeriod>& out) = 0;

    // What the last Process or Finish smoothed, valid until the next call; none when this
    // front end keeps no smoothed samples.
    virtual SmoothedSamples Smoothed() const { return {}; }

    // With false, the samples from the next call on make no half periods: what comes is read
    // from the smoothed samples alone, and the half under way goes on over them. A front end
    // that keeps no smoothed samples makes halves regardless.
    virtual void WantEdges(bool wanted) { (void)wanted; }
    // After a call that made no half periods: appends those of its samples from channel
    // position `from` on, the same a call that wanted them would have made after `from`; the
    // stretch before `from`, from the half under way on, is handed out as one or two halves
    // ending there. Nothing for a position outside that call's samples.
    virtual void EdgesFrom(std::uint64_t from, std::vector<HalfPeriod>& out) {
        (void)from;
        (void)out;
    }
};

}  // namespace korvel::rescue
