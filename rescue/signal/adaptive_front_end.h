#pragma once
// The front end for worn tapes and cheap decks, and for clean recordings alike. Per stretch of
// 128 samples (256 above 66 kHz) it:
//   - smooths the samples with a short running mean (8 samples at 44.1 kHz, fewer at lower
//     rates), which cuts the hiss and leaves the edges in place;
//   - takes the middle as the mean of the last eight stretches, so a DC offset, even one
//     larger than the swing, and a drifting middle are followed;
//   - measures the swing as the mean distance from the middle, held with a slow decay, and
//     sets the hysteresis at a quarter of it;
//   - makes no edges at all in a second stretch in a row much quieter than the held swing (a
//     gap of hiss, a dropout), so the decoder sees one long half there, not a burst of noise.
// The level then flips where the centred signal enters the opposite zone; a half period of a
// few samples (4 at 44.1 kHz) between two of the other level is a spike of hiss and joins
// them. Stretches are cut from the channel's own sample count, so the halves handed out do
// not depend on how the channel is split into blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class AdaptiveFrontEnd final : public SignalFrontEnd {
public:
    // `rate` sets the smoothing and the stretch length; `inverse` swaps high and low.
    explicit AdaptiveFrontEnd(int rate, bool inverse = false);

    void Process(const Sample* samples, std::size_t count, std::size_t stride,
                 std::vector<HalfPeriod>& out) override;
    void Finish(std::vector<HalfPeriod>& out) override;
    SmoothedSamples Smoothed() const override { return smoothed_; }
    void WantEdges(bool wanted) override { edges_wanted_ = wanted; }
    void EdgesFrom(std::uint64_t from, std::vector<HalfPeriod>& out) override;

    // The smallest hysteresis and the smallest swing that counts as a signal: an 8-bit
    // recording three levels peak to peak is still read, a dead or dithered channel is quiet.
    static constexpr int kMinHysteresis = 96;
    static constexpr int kMinSwing = 160;

private:
    static constexpr std::size_t kHistory = 15;    // raw samples kept for the running mean
    static constexpr std::size_t kMiddleStretches = 8;
    static constexpr unsigned kMiddleShift = 3;  // log2 of kMiddleStretches

    void RunStretches(std::size_t count, std::vector<HalfPeriod>& out);
    void Walk(std::size_t begin, std::size_t count, std::vector<HalfPeriod>& out);

    bool inverse_;
    unsigned smooth_shift_;
    std::size_t stretch_;
    unsigned stretch_shift_;  // log2 of stretch_

    // Raw samples not yet handed on, after kHistory samples of the ones before.
    std::vector<Sample> pending_;
    std::size_t pending_count_ = 0;
    Sample last_ = 0;  // the last raw sample taken
    bool fed_ = false; // a sample has been taken
    std::vector<Sample> centred_;
    std::vector<std::uint64_t> marks_;
    std::vector<HalfPeriod> walked_;  // the halves one walk ends
    std::uint64_t smoothed_end_ = 0;  // the channel position after the last sample smoothed
    SmoothedSamples smoothed_;
    bool edges_wanted_ = true;
    std::size_t walked_from_ = 0;  // the last call's samples from here on made their edges
    // Per stretch of a call that made no edges: its hysteresis, the zone before it, whether
    // it was quiet.
    struct Unmarked {
        Sample Zone = 0;
        Sample Before = 0;
        bool Quiet = false;
    };
    std::vector<Unmarked> unmarked_;
    bool unwalked_high_ = false;  // the level before the samples that made no edges

    std::array<std::int64_t, kMiddleStretches> sums_{};  // smoothed sums of recent stretches
    std::size_t sums_filled_ = 0;
    std::size_t sums_next_ = 0;
    int held_swing_ = 0;
    bool faint_before_ = false;
    bool quiet_before_ = false;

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
