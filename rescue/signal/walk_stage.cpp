#include "rescue/signal/walk_stage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvel::rescue {

WalkStage::WalkStage(int rate, unsigned taps, bool inverse)
    : inverse_(inverse), taps_(taps),
      glitch_(static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100)),
      delay_(taps / 2) {}

void WalkStage::Process(CentredRun& run, FrontEndBlock& out) {
    out.Count = 0;
    out.First = run.First;
    out.Taps = taps_;
    out.HalvesEnd = halves_end_;
    if (run.Count == 0) {
        out.Halves.clear();
        return;
    }
    if (!started_ && run.StartsAt != CentredRun::kNoStart) {
        started_ = true;
        raw_high_ = (run.Ups[run.StartsAt / 64] >> (run.StartsAt % 64)) & 1;
    }
    HandOn(Walk(run), out.Halves);
    std::swap(out.Smoothed, run.Samples);
    out.Count = run.Count;
    out.HalvesEnd = halves_end_;
}

void WalkStage::Finish(CentredRun& run, FrontEndBlock& out) {
    Process(run, out);
    if (held_.Length > 0) out.Halves.push_back(held_);
    halves_end_ += held_.Length;
    held_.Length = 0;
    run_ += owed_;
    owed_ = 0;
    if (run_ > 0) out.Halves.push_back({run_, raw_high_ != inverse_});
    halves_end_ += run_;
    run_ = 0;
    out.HalvesEnd = halves_end_;
}

// The first `count` halves walked into `out`, which they replace, in one memcpy: the block
// was read last by a decoder on another core, and a copy element by element into it, or
// clearing it first, costs several times as much. The places `out` holds already are not
// cleared, so that a block reused seldom grows.
void WalkStage::HandOn(std::size_t count, std::vector<HalfPeriod>& out) const {
    out.resize(count);
    if (count > 0) std::memcpy(out.data(), walked_.data(), count * sizeof(HalfPeriod));
}

std::size_t WalkStage::Walk(const CentredRun& run) {
    const std::size_t count = run.Count;
    // The halves go into a buffer of our own through a plain pointer: a push per edge would
    // store the vector's end at every edge.
    if (walked_.size() < count + 2) walked_.resize(count + 2);
    HalfPeriod* to = walked_.data();
    bool raw_high = raw_high_;
    std::size_t half_start = 0;
    std::uint64_t carried = run_;
    HalfPeriod held = held_;
    std::uint64_t handed = 0;  // the lengths of the halves walked
    const std::uint32_t glitch = glitch_;
    const bool inverse = inverse_;
    const std::size_t words = (count + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = run.Marks[w];
        const std::uint64_t ups = run.Ups[w];
        while (word != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const bool above = (ups >> (i % 64)) & 1;
            if (above == raw_high) continue;
            std::uint64_t length = carried + (i - half_start);
            if (!edged_) {
                // The running mean sees every edge half its length late: the first half is
                // cut by as much, so positions are where the edges lie in the recording (and
                // the last half gets it back, so the lengths still add up).
                edged_ = true;
                length = length > delay_ ? length - delay_ : 1;
                owed_ = carried + (i - half_start) - length;
            }
            if (length < glitch && held.Length > 0) {
                // A spike of hiss inside a half period: the half before goes on through it.
                carried = held.Length + length;
                held.Length = 0;
            } else {
                if (held.Length > 0) {
                    *to++ = held;
                    handed += held.Length;
                }
                held = {length, raw_high != inverse};
                carried = 0;
            }
            raw_high = above;
            half_start = i;
        }
    }
    held_ = held;
    halves_end_ += handed;
    run_ = carried + (count - half_start);
    raw_high_ = raw_high;
    return static_cast<std::size_t>(to - walked_.data());
}

}  // namespace korvel::rescue
