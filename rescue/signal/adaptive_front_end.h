#pragma once
// The front end for worn tapes and cheap decks, and for clean recordings alike, at any level.
// For every sample it:
//   - smooths with a short running mean (8 samples at 44.1 kHz, fewer at lower rates), which
//     cuts the hiss and leaves the edges in place;
//   - takes the middle as the mean of the 16 such taps' worth of samples centred on it (128 at
//     44.1 kHz, about 2.9 ms; 24 below 11 kHz, plain there), weighted as a triangle (a running mean over
//     half the window, run twice), worked out every 8 samples and drawn as a line between, so
//     hum and rumble below the tape's lowest tone, DC offsets and steps of any size are
//     followed and the tones and bits are not (a plain mean of the window would leave a
//     ripple of them in the middle, which under heavy hiss costs bits): a hum of 150 Hz as
//     large as the signal is left at about a sixth of it, one of 50 Hz at 2 %.
//     A sample is centred, and handed on, once the half window after it has come in.
// Per stretch of 128 samples (256 above 66 kHz) it measures the swing as the mean distance
// from the middle, held with a slow decay, and sets the hysteresis at a quarter of it. Nothing
// is measured in absolute sample units: whether a stretch holds a signal is judged by its
// shape and against the channel's own noise floor: the mean swing of the stretches where a
// signal has stopped or the line stands still but for a step or two. A stretch looks like a tape when its swing is steady (its peak at most
// two and a half times its mean distance, and a few steps at least) and its edges come no
// faster than one every few samples, nor slower than one a millisecond. No edges are made
//   - where neither the stretch nor the one before it stands out (looks like a tape twice in
//     a row and swings twice the noise floor, if one is known, or swings three times it with
//     an edge every millisecond): a dead or dithered channel, hiss, what is left of hum. The
//     first stretch of a recording, with nothing before it, stands when it looks like a tape
//     by itself, its hysteresis set by its own swing. A signal that has stood for eight
//     stretches goes on standing while it keeps its swing;
//   - in a second stretch in a row much quieter than the held swing (a gap, a dropout), so the
//     decoder sees one long half there, not a burst of noise.
// The level then flips where the centred signal enters the opposite zone; a half period of a
// few samples (4 at 44.1 kHz) between two of the other level is a spike of hiss and joins
// them. Stretches and the middle's steps are cut from the channel's own sample count, so the
// halves and the smoothed samples handed out do not depend on how the channel is split into
// blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal/front_end_kernels.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class AdaptiveFrontEnd final : public SignalFrontEnd {
public:
    // `rate` sets the smoothing, the middle's window and the stretch length; `inverse` swaps
    // high and low.
    // `kernels` are the per-sample loops to run (any version gives the same results).
    explicit AdaptiveFrontEnd(int rate, bool inverse = false,
                              FrontEndKernels kernels = FrontEndKernels::Best());

    void Process(const Sample* samples, std::size_t count, std::size_t stride,
                 FrontEndBlock& out) override;
    void Finish(FrontEndBlock& out) override;

private:
    static constexpr std::size_t kHistory = 15;  // raw samples kept for the running mean
    static constexpr std::size_t kStep = 8;      // samples that share one middle

    void AddSteps();
    void RunStretches(std::size_t count, FrontEndBlock& out);
    void JudgeStretch(std::int32_t distance, Sample peak, std::size_t length, std::size_t entries);
    // The halves the zone entries marked in the `count` centred samples end, after those before.
    void Walk(const Sample* centred, std::size_t count,
              std::vector<HalfPeriod>& out);

    FrontEndKernels kernels_;
    bool inverse_;
    std::size_t rate_;
    unsigned smooth_shift_;
    unsigned taps_;  // 2^smooth_shift_
    std::size_t stretch_;
    unsigned stretch_shift_;  // log2 of stretch_

    // Raw samples not yet smoothed, after kHistory samples of the ones before.
    std::vector<Sample> pending_;
    std::size_t pending_count_ = 0;
    Sample last_ = 0;  // the last raw sample taken
    bool fed_ = false; // a sample has been taken

    // The smoothed samples not yet centred, and the channel position after the last (after
    // Finish: after the last recorded, or of the last step filled up).
    std::vector<Sample> smooth_;
    std::size_t smooth_count_ = 0;  // the places of smooth_ in use
    std::size_t smooth_head_ = 0;   // the first not yet centred; those before are done with
    std::uint64_t smooth_end_ = 0;
    // The mean of each step of kStep smoothed samples, from step steps_first_ on.
    std::vector<std::int32_t> steps_;
    std::int64_t steps_first_ = 0;
    std::int64_t steps_recorded_ = INT64_MAX;  // the steps there are, once the recording ended
    unsigned middle_back_ = 0;      // the steps the middle's window takes before a step
    unsigned middle_ahead_ = 0;     // ... and from it on
    std::vector<std::int32_t> middle_weights_;  // one per step of the window
    std::int64_t middle_scale_ = 0;  // 2^20 over the weights' sum
    std::vector<Sample> middles_;   // one per step of the samples being centred
    int fresh_ = 0;  // the stretches still to be centred on their extremes, after a quiet one
    std::array<Sample, 33> fresh_middles_{};  // one per step of a stretch, and one after

    std::vector<std::uint64_t> marks_;
    std::vector<HalfPeriod> walked_;  // the halves one walk ends
    std::uint64_t smoothed_end_ = 0;  // the channel position after the last sample centred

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
    Sample previous_ = 0;  // the zone the stretch before ended in: +32767, -32767 or 0
};

}  // namespace korvel::rescue
