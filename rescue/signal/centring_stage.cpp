#include "rescue/signal/centring_stage.h"

#include <algorithm>
#include <cstring>

namespace korvel::rescue {

CentringStage::CentringStage(int rate, FrontEndKernels kernels)
    : kernels_(kernels), rate_(static_cast<std::size_t>(std::max(rate, 1))),
      stretch_(StretchLength(rate)), stretch_shift_(stretch_ == 256 ? 8 : 7),
      glitch_(static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100)) {}

void CentringStage::Process(const SmoothedRun& run, CentredRun& out) {
    out.Count = 0;
    out.First = run.First;
    out.StartsAt = CentredRun::kNoStart;
    const std::size_t count = run.Count;
    if (count == 0) return;
    const std::size_t words = (count + 63) / 64;
    // The samples are centred and marked into memory of our own and copied into the run
    // handed on: written straight into a run that another core read last, they cost twice
    // the centring.
    if (centred_.size() < count) centred_.resize(count);
    if (marks_.size() < words) {
        marks_.resize(words);
        ups_.resize(words);
    }
    Sample* c = centred_.data();
    const Sample* q = run.Samples.data();
    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        // The hysteresis comes from the swing held up to the stretch before, so one pass
        // centres, measures and marks. What the stretch sees before its first sample is the
        // zone the one before ended in, not that sample, which this hysteresis might put in
        // another zone; the walk reads only samples that enter a zone, and whether each lies
        // above the middle.
        std::uint64_t* marks = marks_.data() + at / 64;
        std::uint64_t* ups = ups_.data() + at / 64;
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
            held_swing_ = kernels_.Centre(q + at, copy.data(), length, middles, 1, 0, nullptr,
                                          nullptr, 0)
                              .Distance /
                          static_cast<std::int32_t>(length);
        }
        const int h = std::max(1, held_swing_ / 4);
        const auto zone = static_cast<Sample>(h);
        const CentreSums sums =
            kernels_.Centre(q + at, c + at, length, middles, zone, previous_, marks, ups, 0);
        JudgeStretch(sums.Distance, static_cast<Sample>(sums.Peak), length, sums.Entries);
        if (quiet_) {
            std::fill(marks_.data() + at / 64, marks_.data() + (at + length + 63) / 64, 0);
            previous_ = 0;
            if (gap_) fresh_ = 2;
            continue;
        }
        if (fresh_ > 0) --fresh_;
        if (!started_) {
            // The level before the first edge is the one the signal starts at.
            started_ = true;
            out.StartsAt = at;
        }
        const Sample last = c[at + length - 1];
        previous_ = last > h ? Sample{32767} : last < -h ? Sample{-32767} : Sample{0};
    }
    if (out.Samples.size() < count) out.Samples.resize(count);
    std::memcpy(out.Samples.data(), c, count * sizeof(Sample));
    if (out.Marks.size() < words) {
        out.Marks.resize(words);
        out.Ups.resize(words);
    }
    std::memcpy(out.Marks.data(), marks_.data(), words * sizeof(std::uint64_t));
    std::memcpy(out.Ups.data(), ups_.data(), words * sizeof(std::uint64_t));
    out.Count = count;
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

}  // namespace korvel::rescue
