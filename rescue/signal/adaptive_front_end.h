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
//
// It works in three stages, which may run on threads of their own: the running mean and the
// middle (smoothing_stage.h), the centring, judging and marking (centring_stage.h), and the
// walk to half periods (walk_stage.h). Process and Finish run them one after the other.
#include "rescue/signal/centring_stage.h"
#include "rescue/signal/front_end_kernels.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/signal/smoothing_stage.h"
#include "rescue/signal/walk_stage.h"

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

    // The stages, for a caller that runs them apart: every run the first hands on goes to
    // the second in order, and what the second makes of it to the third; the last run (from
    // the first's Finish) goes to the third's Finish. Not to be mixed with Process and Finish.
    SmoothingStage& Smoothing() { return smoothing_; }
    CentringStage& Centring() { return centring_; }
    WalkStage& Walking() { return walking_; }
    // The second and third stages in turn, for a caller that runs the first apart.
    void CentreAndWalk(const SmoothedRun& run, FrontEndBlock& out);
    void FinishCentreAndWalk(const SmoothedRun& run, FrontEndBlock& out);

private:
    SmoothingStage smoothing_;
    CentringStage centring_;
    WalkStage walking_;
    SmoothedRun run_;       // between the first two stages
    CentredRun centred_;    // between the last two
};

}  // namespace korvel::rescue
