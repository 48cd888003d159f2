#pragma once
// The adaptive front end's third stage (see adaptive_front_end.h for what the front end does):
// the second stage's centred runs in, in order; the half periods that ended in them, with the
// runs' samples, out. The level flips at every mark where the centred signal enters the zone
// on the other side of the middle; a half shorter than a spike between two of the other level
// joins them. It reads the marks alone, not the samples, which it hands on as they came (the
// run's buffer is swapped into the block, so no sample is copied), and so it may run on a
// thread of its own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal/centring_stage.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class WalkStage {
public:
    // `rate` sets the spikes' length; `taps` is the first stage's running mean; `inverse`
    // swaps high and low.
    WalkStage(int rate, unsigned taps, bool inverse = false);

    // Puts into `out` (replacing what it held) the run's samples, taken out of `run`, which
    // gets the block's old buffer, and every half period that ended in the run; the half
    // still running is kept.
    void Process(CentredRun& run, FrontEndBlock& out);
    // The same for the last run, and then the halves still running.
    void Finish(CentredRun& run, FrontEndBlock& out);

private:
    // The halves the run's marks end, after those before, into walked_; returns how many.
    std::size_t Walk(const CentredRun& run);
    void HandOn(std::size_t count, std::vector<HalfPeriod>& out) const;

    bool inverse_;
    unsigned taps_;
    std::uint32_t glitch_;  // a half shorter than this is a spike, not a half period
    std::uint32_t delay_;   // how late the running mean sees an edge

    std::vector<HalfPeriod> walked_;  // the halves one walk ends
    bool started_ = false;
    bool raw_high_ = false;
    std::uint64_t run_ = 0;     // the half still running, so far
    std::uint64_t owed_ = 0;    // what the first half gave up, for the last one
    bool edged_ = false;        // a half has been handed on
    HalfPeriod held_;           // the last half ended, handed on once the next one is no spike
    std::uint64_t halves_end_ = 0;  // where the last half handed on ends
};

}  // namespace korvel::rescue
