#pragma once
// The adaptive front end's second stage (see adaptive_front_end.h for what the front end
// does): the first stage's runs of smoothed samples with their middles in, in order; the
// samples centred on their middle, with the places where they enter a zone marked, out.
// Stretch by stretch it centres, measures the swing, judges whether the stretch holds a
// signal and marks where the centred samples enter a zone, none in a stretch that makes no
// edges. The third stage (walk_stage.h) walks the marks into half periods. It looks at nothing
// but the runs, so it may run on a thread of its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal/front_end_kernels.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/signal/smoothing_stage.h"

namespace korvel::rescue {

// Samples centred, with the marks for the walk to half periods.
struct CentredRun {
    // Centred samples from channel position `First` on; the first `Count` places hold them.
    // The vectors only grow, so that a run reused costs no clearing.
    std::vector<Sample> Samples;
    // Bit i % 64 of word i / 64, for the run's sample i: Marks, the sample enters the zone
    // above the hysteresis or the one below it from the sample before; Ups, it lies above the
    // middle.
    std::vector<std::uint64_t> Marks;
    std::vector<std::uint64_t> Ups;
    std::size_t Count = 0;
    std::uint64_t First = 0;
    // Where in the run the first stretch of the recording that makes edges begins, in the run
    // that holds it; kNoStart in every other.
    static constexpr std::size_t kNoStart = SIZE_MAX;
    std::size_t StartsAt = kNoStart;
};

class CentringStage {
public:
    // `rate` sets the stretch length.
    explicit CentringStage(int rate, FrontEndKernels kernels = FrontEndKernels::Best());

    // Centres the next run into `out`, replacing what it held.
    void Process(const SmoothedRun& run, CentredRun& out);

private:
    void JudgeStretch(std::int32_t distance, Sample peak, std::size_t length, std::size_t entries);

    FrontEndKernels kernels_;
    std::size_t rate_;
    std::size_t stretch_;
    unsigned stretch_shift_;  // log2 of stretch_
    std::uint32_t glitch_;    // a half shorter than this is a spike, not a half period

    std::vector<Sample> centred_;  // the run being centred, and its marks
    std::vector<std::uint64_t> marks_;
    std::vector<std::uint64_t> ups_;
    int fresh_ = 0;  // the stretches still to be centred on their extremes, after a quiet one
    std::array<Sample, 33> fresh_middles_{};  // one per step of a stretch, and one after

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
    bool started_ = false;  // a stretch has made edges
    Sample previous_ = 0;  // the zone the stretch before ended in: +32767, -32767 or 0
};

}  // namespace korvel::rescue
