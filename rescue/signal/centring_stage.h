#pragma once
// The adaptive front end's second stage (see adaptive_front_end.h for what the front end
// does): the first stage's runs of smoothed samples with their middles in, in order; the
// samples centred on their middle, and the half periods that ended in them, out. Stretch by
// stretch it centres, measures the swing, judges whether the stretch holds a signal and marks
// where the centred samples enter a zone, then walks the marks into half periods, spikes of
// hiss joined to the halves around them. It looks at nothing but the runs, so it may run on a
// thread of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal/front_end_kernels.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/signal/smoothing_stage.h"

namespace korvel::rescue {

class CentringStage {
public:
    // `rate` sets the stretch length and the spikes' length; `taps` is the first stage's
    // running mean; `inverse` swaps high and low.
    CentringStage(int rate, unsigned taps, bool inverse = false,
                  FrontEndKernels kernels = FrontEndKernels::Best());

    // Centres the next run and puts into `out` (replacing what it held) the samples centred
    // and every half period that ended in them; the half still running is kept.
    void Process(const SmoothedRun& run, FrontEndBlock& out);
    // The same for the last run, from the first stage's Finish, and then the halves still
    // running.
    void Finish(const SmoothedRun& run, FrontEndBlock& out);

private:
    void JudgeStretch(std::int32_t distance, Sample peak, std::size_t length, std::size_t entries);
    // The halves the zone entries marked in the `count` centred samples end, after those
    // before, into walked_; returns how many.
    std::size_t Walk(const Sample* centred, std::size_t count);
    void HandOn(std::size_t count, std::vector<HalfPeriod>& out) const;

    FrontEndKernels kernels_;
    bool inverse_;
    std::size_t rate_;
    unsigned taps_;
    std::size_t stretch_;
    unsigned stretch_shift_;  // log2 of stretch_

    std::vector<Sample> centred_;  // the run being centred
    int fresh_ = 0;  // the stretches still to be centred on their extremes, after a quiet one
    std::array<Sample, 33> fresh_middles_{};  // one per step of a stretch, and one after

    std::vector<std::uint64_t> marks_;
    std::vector<HalfPeriod> walked_;  // the halves one walk ends

    int held_swing_ = 0;
    std::int64_t floor256_ = 0;  // the noise floor, in 1/256 of the swing's units
    bool floor_known_ = false;
    static constexpr int kEstablished = 8;  // stretches in a row that make a signal stand
    int established_ = 0;  // the stretches in a row, up to kEstablished, that stood
    bool judged_ = false;  // a stretch has been judged
    bool tape_like_before_ = false;
    bool standing_before_ = false;
    bool faint_before_ = false;
    bool quiet_ = true;  // the stretch just judged makes no edges
    bool gap_ = false;   // ... and is a gap or a dropout

    bool started_ = false;
    bool raw_high_ = false;
    std::uint64_t run_ = 0;
    std::uint32_t glitch_ = 0;  // a half shorter than this is a spike, not a half period
    std::uint32_t delay_ = 0;   // how late the running mean sees an edge
    std::uint64_t owed_ = 0;    // what the first half gave up, for the last one
    bool edged_ = false;        // a half has been handed on
    HalfPeriod held_;           // the last half ended, handed on once the next one is no spike
    std::uint64_t halves_end_ = 0;  // where the last half handed on ends
    Sample previous_ = 0;  // the zone the stretch before ended in: +32767, -32767 or 0
};

}  // namespace korvel::rescue
