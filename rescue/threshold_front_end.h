#pragma once
// The first front end, for clean recordings: the level flips when a sample crosses the middle
// line (zero) by more than a hysteresis, which follows the channel's swing: a quarter of the
// recent peak, so that a faint hiss on a dead channel or between files makes no edges.
//
// Per block it makes two passes in vector code (the peak, then a bit per sample marking where
// the signal enters the high or the low zone), and then walks only the marked samples: a flip
// can only happen where the signal enters the opposite zone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rescue/signal_front_end.h"

namespace korvel::rescue {

// Sets bit i % 64 of marks[i / 64] for every sample i that enters the zone above h or the
// zone below -h (`before` is the sample ahead of the first); clears every other bit of the
// (count + 63) / 64 words.
void MarkZoneEntries(const Sample* samples, std::size_t count, Sample before, Sample h,
                     std::uint64_t* marks);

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
    void Scan(const Sample* plane, std::size_t count, std::vector<HalfPeriod>& out);

    bool inverse_;
    bool started_ = false;
    bool raw_high_ = false;    // the level of the running half period, before inversion
    std::uint32_t run_ = 0;    // samples of the half period up to the block's start
    int peak_ = 0;             // the recent peak of |sample|, decaying block by block
    Sample previous_ = 0;      // the last sample of the block before
    std::vector<Sample> plane_;           // the channel alone, when it comes interleaved
    std::vector<std::uint64_t> marks_;    // a bit per sample: set where it enters a zone
};

}  // namespace korvel::rescue
