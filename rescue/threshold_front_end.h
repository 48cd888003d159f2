#pragma once
// The first front end, for clean recordings: the level flips when a sample crosses the middle
// line (zero) by more than a hysteresis, which follows the channel's swing: a quarter of the
// recent peak, so that a faint hiss on a dead channel or between files makes no edges.
#include "rescue/signal_front_end.h"

namespace korvel::rescue {

class ThresholdFrontEnd final : public SignalFrontEnd {
public:
    // `inverse` swaps high and low (the polarity of the recording).
    explicit ThresholdFrontEnd(bool inverse = false) : inverse_(inverse) {}

    void Process(const Sample* samples, std::size_t count, std::size_t stride,
                 std::vector<HalfPeriod>& out) override;
    void Finish(std::vector<HalfPeriod>& out) override;

    // The smallest hysteresis, whatever the swing: a channel whose peak stays below four
    // times this is treated as silent.
    static constexpr int kMinHysteresis = 256;

private:
    bool inverse_;
    bool started_ = false;
    bool raw_high_ = false;  // the level of the running half period, before inversion
    std::uint32_t run_ = 0;   // samples of the half period still running
    int peak_ = 0;            // the recent peak of |sample|, decaying block by block
};

}  // namespace korvel::rescue
