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

// A view of smoothed and centred samples, one per channel position from `First` on: each is
// the mean of the `Taps` samples ending at its position, less the middle of the signal there.
struct SmoothedSamples {
    const Sample* Data = nullptr;
    std::size_t Count = 0;
    std::uint64_t First = 0;
    unsigned Taps = 1;
};

// What one call of a front end hands on: the half periods that ended in it, and the samples it
// smoothed and centred (which lag the samples taken by the front end's look ahead, so the
// last call, Finish, hands on the rest). The block is the caller's, reused call after call.
struct FrontEndBlock {
    std::vector<HalfPeriod> Halves;
    // The channel position where the last of Halves ends (the half still running begins
    // there), the lengths of every half handed on so far added up.
    std::uint64_t HalvesEnd = 0;
    // The first `Count` places hold the smoothed samples; the vector only grows, so that a
    // block reused costs no clearing.
    std::vector<Sample> Smoothed;
    std::size_t Count = 0;
    std::uint64_t First = 0;  // the channel position of Smoothed[0]
    unsigned Taps = 1;

    SmoothedSamples View() const { return {Smoothed.data(), Count, First, Taps}; }
};

// Every stage after the front end takes what it hands on and gives nothing back: a front end
// makes its halves and its smoothed samples the same whoever reads them.
class SignalFrontEnd {
public:
    virtual ~SignalFrontEnd() = default;

    // Takes the next block of one channel: `count` samples, `stride` apart from `samples` on
    // (the channel's place in interleaved frames), and puts into `out` (replacing what it
    // held) every half period that ended in the block and the samples smoothed so far; the
    // half still running is kept for the next block.
    virtual void Process(const Sample* samples, std::size_t count, std::size_t stride,
                         FrontEndBlock& out) = 0;

    // The recording has ended: puts into `out` the samples still to smooth and the half
    // periods still running.
    virtual void Finish(FrontEndBlock& out) = 0;
};

}  // namespace korvel::rescue
