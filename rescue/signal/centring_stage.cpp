#include "rescue/signal/centring_stage.h"

#include <algorithm>
#include <cstring>

namespace korvel::rescue {

CentringStage::CentringStage(int rate, unsigned taps, bool inverse, FrontEndKernels kernels)
    : kernels_(kernels), inverse_(inverse), rate_(static_cast<std::size_t>(std::max(rate, 1))),
      taps_(taps), stretch_(StretchLength(rate)), stretch_shift_(stretch_ == 256 ? 8 : 7),
      glitch_(static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100)),
      delay_(taps / 2) {}

void CentringStage::Process(const SmoothedRun& run, FrontEndBlock& out) {
    out.Count = 0;
    out.First = run.First;
    out.Taps = taps_;
    out.HalvesEnd = halves_end_;
    const std::size_t count = run.Count;
    if (count == 0) {
        out.Halves.clear();
        return;
    }
    const std::size_t words = (count + 63) / 64;
    if (marks_.size() < words) marks_.resize(words);
    // The samples are centred into memory of our own and copied into the block handed on
    // once walked: written straight into a block that a decoder on another core read last,
    // they cost twice the centring.
    if (centred_.size() < count) centred_.resize(count);
    Sample* c = centred_.data();
    const Sample* q = run.Samples.data();
    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        // The hysteresis comes from the swing held up to the stretch before, so one pass
        // centres, measures and marks. What the stretch sees before its first sample is the
        // zone the one before ended in, not that sample, which this hysteresis might put in
        // another zone; the walk reads only samples that enter a zone, and those keep their
        // sign as a zone code.
        std::uint64_t* marks = marks_.data() + at / 64;
        const Sample* middles = run.Middles.data() + at / kSmoothedStep;
        if (fresh_ > 0) {
            // A signal that begins after a quiet stretch: the window of the middle still holds
            // some of the level the quiet held, which would pull it off the signal's middle,
            // so for two stretches the middle is halfway between the stretch's extremes.
            const auto [lowest, highest] = std::minmax_element(q + at, q + at + length);
            std::fill(fresh_middles_.begin(), fresh_middles_.end(),
                      static_cast<Sample>((int{*lowest} + *highest) / 2));
            middles = fresh_middles_.data();
        }
        if (!judged_) {
            // The first stretch of a recording has no swing before it to set the hysteresis
            // by: its own swing does, measured on a copy first.
            std::array<Sample, 256> copy;
            held_swing_ = kernels_.Centre(q + at, copy.data(), length, middles, 1, 0, nullptr, 0)
                              .Distance /
                          static_cast<std::int32_t>(length);
        }
        const int h = std::max(1, held_swing_ / 4);
        const auto zone = static_cast<Sample>(h);
        const CentreSums sums =
            kernels_.Centre(q + at, c + at, length, middles, zone, previous_, marks, 0);
        JudgeStretch(sums.Distance, static_cast<Sample>(sums.Peak), length, sums.Entries);
        if (quiet_) {
            std::fill(marks_.data() + at / 64, marks_.data() + (at + length + 63) / 64, 0);
            previous_ = 0;
            if (gap_) fresh_ = 2;
            continue;
        }
        if (fresh_ > 0) --fresh_;
        Sample* z = c + at;
        if (!started_) {
            // The level before the first edge is the one the signal starts at.
            started_ = true;
            raw_high_ = z[0] > 0;
        }
        const Sample last = z[length - 1];
        previous_ = last > h ? Sample{32767} : last < -h ? Sample{-32767} : Sample{0};
    }
    HandOn(Walk(c, count), out.Halves);
    if (out.Smoothed.size() < count) out.Smoothed.resize(count);
    std::memcpy(out.Smoothed.data(), c, count * sizeof(Sample));
    out.Count = count;
    out.HalvesEnd = halves_end_;
}

void CentringStage::Finish(const SmoothedRun& run, FrontEndBlock& out) {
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
void CentringStage::HandOn(std::size_t count, std::vector<HalfPeriod>& out) const {
    out.resize(count);
    if (count > 0) std::memcpy(out.data(), walked_.data(), count * sizeof(HalfPeriod));
}

// Whether the stretch makes edges, from its distance from the middle summed, its largest
// distance and the zone entries it holds.
void CentringStage::JudgeStretch(std::int32_t distance, Sample peak, std::size_t length,
                                    std::size_t entries) {
    const int swing = length == stretch_ ? distance >> stretch_shift_
                                         : distance / static_cast<int>(length);
    held_swing_ = std::max(swing, held_swing_ - held_swing_ / 512);
    // A tape holds its level between edges: its swing is steady, and its halves are longer
    // than spikes. Over a stretch, hiss peaks at about three times its mean distance, a tape
    // under hiss of half its swing at about twice. A shape needs a few steps of the smoothed
    // samples to show: at one or two, rounding makes any dither look like a square wave.
    const bool steady = peak > 2 && 5 * std::int64_t{distance} >=
                                        2 * std::int64_t{peak} * static_cast<std::int64_t>(length);
    // While edges are made, a tape also has one at least in every millisecond (its longest
    // half, a slow tape's 0, is shorter), which what is left of hum after the middle has not.
    const bool paced = entries * rate_ >= length * 1000;
    const bool tape_like = steady && paced && entries * std::max<std::size_t>(glitch_, 2) <= length;
    // Faint only when this stretch and the one before both are: the stretch where the
    // signal stops still holds its last half periods.
    const bool faint = swing * 8 < held_swing_ * 3;
    // The swing to a 256th, for the floor: noise of a step or two is mostly zeros.
    const std::int64_t swing256 =
        length == stretch_ ? (std::int64_t{distance} << 8) >> stretch_shift_
                           : std::int64_t{distance} * 256 / static_cast<std::int64_t>(length);
    if (faint || peak <= 2) {
        // The floor is measured where there is no signal: where it has stopped, or where the
        // line stands still but for a step or two. It follows the swing's mean there, so
        // that it rises with hiss that grows.
        floor256_ = floor_known_ ? floor256_ + (swing256 - floor256_) / 16 : swing256;
        floor_known_ = true;
    }
    // Noise looks like a tape now and then, twice in a row seldom, and then no louder than
    // the floor. So a recording that begins in a tone makes its first edges in its second
    // stretch.
    const bool above_floor = paced && floor_known_ && swing256 > 3 * floor256_;
    // A signal that has stood for a while goes on through a stretch that does not look like
    // a tape (a click, a step of the middle) as long as it keeps its swing.
    const bool bridged = standing_before_ && established_ >= kEstablished && !faint;
    // A recording that begins in a tone makes its edges from its start: the tone is judged
    // by its first stretch alone, with nothing before it to be judged with.
    const bool first = !judged_ && tape_like;
    const bool standing =
        (tape_like && tape_like_before_ && (!floor_known_ || swing256 > 2 * floor256_)) ||
        above_floor || bridged || first;
    judged_ = true;
    established_ = standing ? std::min(established_ + 1, kEstablished) : 0;
    quiet_ = !(standing || standing_before_) || (faint && faint_before_);
    // A gap or a dropout, not a signal that has yet to stand: what follows it is centred
    // afresh.
    gap_ = quiet_ && (faint || swing == 0);
    tape_like_before_ = tape_like;
    standing_before_ = standing;
    faint_before_ = faint;
}

std::size_t CentringStage::Walk(const Sample* c, std::size_t count) {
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
        std::uint64_t word = marks_[w];
        while (word != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const bool above = c[i] > 0;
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
