#pragma once
// The adaptive front end's first stage (see adaptive_front_end.h for what the front end does):
// one channel's samples in; the running mean of each, and the signal's middle along them, out.
// It hands on a sample once the middle's window ahead of it has come in, in runs of whole
// stretches (the last run, from Finish, holds the rest). Everything is cut from the channel's
// own sample count, so the runs' samples and middles do not depend on how the channel is split
// into blocks. The second stage (centring_stage.h) takes the runs in order, on the same thread
// or another.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/audio/pcm_samples.h"
#include "rescue/signal/front_end_kernels.h"

namespace korvel::rescue {

// Samples smoothed and not yet centred, with the middle of the signal along them.
struct SmoothedRun {
    // Smoothed samples from channel position `First` on; the first `Count` places hold them.
    // The vectors only grow, so that a run reused costs no clearing.
    std::vector<Sample> Samples;
    // The middle of each step of kSmoothedStep samples from `First` on, and of the step after
    // the last: a sample's middle lies on the line from its step's to the next one's.
    std::vector<Sample> Middles;
    std::size_t Count = 0;
    std::uint64_t First = 0;
};

// The samples that share one middle. `First` of every run is a whole number of them.
inline constexpr std::size_t kSmoothedStep = 8;

// The samples judged together by the second stage at `rate`: runs but the last hold a whole
// number of them.
std::size_t StretchLength(int rate);

class SmoothingStage {
public:
    explicit SmoothingStage(int rate, FrontEndKernels kernels = FrontEndKernels::Best());

    // Takes the next `count` samples of the channel, `stride` apart from `samples` on, and
    // puts into `out` (replacing what it held) the samples whose middle is known by now.
    void Process(const Sample* samples, std::size_t count, std::size_t stride, SmoothedRun& out);
    // The recording has ended: puts the rest into `out`.
    void Finish(SmoothedRun& out);

    // The running mean's length, in samples.
    unsigned Taps() const { return taps_; }

private:
    static constexpr std::size_t kHistory = 15;  // raw samples kept for the running mean
    static constexpr std::size_t kStep = kSmoothedStep;

    void AddSteps();
    void HandOn(std::size_t count, SmoothedRun& out);
    void Middles(std::size_t count, std::vector<Sample>& middles);

    FrontEndKernels kernels_;
    unsigned smooth_shift_;
    unsigned taps_;  // 2^smooth_shift_
    std::size_t stretch_;

    // Raw samples not yet smoothed, after kHistory samples of the ones before.
    std::vector<Sample> pending_;
    Sample last_ = 0;  // the last raw sample taken
    bool fed_ = false; // a sample has been taken

    // The smoothed samples not yet handed on, and the channel position after the last (after
    // Finish: after the last recorded, or of the last step filled up).
    std::vector<Sample> smooth_;
    std::size_t smooth_count_ = 0;  // the places of smooth_ in use
    std::size_t smooth_head_ = 0;   // the first not yet handed on; those before are done with
    std::uint64_t smooth_end_ = 0;
    std::uint64_t handed_end_ = 0;  // the channel position after the last sample handed on
    // The mean of each step of kStep smoothed samples, from step steps_first_ on.
    std::vector<std::int32_t> steps_;
    std::int64_t steps_first_ = 0;
    std::int64_t steps_recorded_ = INT64_MAX;  // the steps there are, once the recording ended
    unsigned middle_back_ = 0;      // the steps the middle's window takes before a step
    unsigned middle_ahead_ = 0;     // ... and from it on
    std::vector<std::int32_t> middle_weights_;  // one per step of the window
    std::int64_t middle_scale_ = 0;  // 2^20 over the weights' sum
    std::vector<std::int32_t> boxes_;  // the middles' inner sums, on their way
};

}  // namespace korvel::rescue
