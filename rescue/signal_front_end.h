#pragma once
// The signal front end: samples of one channel in, half periods out. It is the one stage that
// looks at sample values; everything after it sees only the lengths of the stretches between
// level changes. A better front end (DC removal, filters, polarity) replaces this one without
// touching the stages behind it.
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/pcm_samples.h"

namespace korvel::rescue {

// One stretch of the signal at one level: `Length` samples, high or low. The stretches a
// front end hands out cover the channel without gap or overlap, so their lengths add up to
// the sample positions.
struct HalfPeriod {
    std::uint32_t Length = 0;
    bool High = false;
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
};

}  // namespace korvel::rescue
