#include "rescue/threshold_front_end.h"

#include <algorithm>
#include <cstdlib>

namespace korvel::rescue {

void ThresholdFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                                std::vector<HalfPeriod>& out) {
    if (count == 0) return;
    // The block's peak sets the hysteresis for the whole block; the old peak fades by an
    // eighth a block, so a loud passage does not mute a quieter one for long.
    int block_peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        block_peak = std::max(block_peak, std::abs(static_cast<int>(samples[i * stride])));
    peak_ = std::max(block_peak, peak_ - peak_ / 8);
    const int hysteresis = std::max(kMinHysteresis, peak_ / 4);
    if (!started_) {
        started_ = true;
        raw_high_ = samples[0] > 0;
    }
    // The loop follows the raw level; inversion only renames the level of what it hands out.
    // Room for every edge the block can hold is made first, so the loop never allocates.
    out.reserve(out.size() + count);
    std::uint32_t run = run_;
    bool raw_high = raw_high_;
    for (std::size_t i = 0; i < count; ++i) {
        const int s = samples[i * stride];
        if (raw_high ? s < -hysteresis : s > hysteresis) {
            out.push_back({run, raw_high != inverse_});
            raw_high = !raw_high;
            run = 0;
        }
        ++run;
    }
    run_ = run;
    raw_high_ = raw_high;
}

void ThresholdFrontEnd::Finish(std::vector<HalfPeriod>& out) {
    if (run_ > 0) out.push_back({run_, raw_high_ != inverse_});
    run_ = 0;
}

}  // namespace korvel::rescue
