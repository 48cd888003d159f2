#include "rescue/signal/adaptive_front_end.h"

#include <algorithm>
#include <cstring>


namespace korvel::rescue {

AdaptiveFrontEnd::AdaptiveFrontEnd(int rate, bool inverse, FrontEndKernels kernels)
    : kernels_(kernels), inverse_(inverse), rate_(static_cast<std::size_t>(std::max(rate, 1))), smooth_shift_(0),
      stretch_(rate > 66150 ? 256 : 128) {
    // About eight samples at 44.1 kHz: well inside the shortest half period of a fast tape.
    const long taps = static_cast<long>(rate) * 8 / 44100;
    while (smooth_shift_ < 4 && (2L << smooth_shift_) <= taps) ++smooth_shift_;
    taps_ = 1u << smooth_shift_;
    // The middle's window: two taps' worth of steps, centred on the smoothed samples of a
    // step; with one tap (below 11 kHz) three steps, which the samples of a step lie in the
    // middle of.
    const unsigned window = taps_ == 1 ? 3 : 2 * taps_;
    middle_back_ = taps_ == 1 ? 1 : taps_;
    middle_ahead_ = window - middle_back_;
    // A triangle over the window (a running mean over half of it, run twice) passes hum and
    // rumble as a plain mean of the window does, and the tones and bits, which a plain mean
    // leaves a ripple of in the middle, far less.
    std::int64_t total = 0;
    for (unsigned j = 0; j < window; ++j) {
        const auto w = static_cast<std::int32_t>(std::min({j + 1, window - j, std::max(1u, window / 2)}));
        middle_weights_.push_back(w);
        total += w;
    }
    middle_scale_ = ((std::int64_t{1} << 20) + total / 2) / total;
    stretch_shift_ = stretch_ == 256 ? 8 : 7;
    delay_ = taps_ / 2;
    pending_.assign(kHistory + stretch_, 0);
    glitch_ = static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100);
}

void AdaptiveFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                               FrontEndBlock& out) {
    out.Halves.clear();
    out.Count = 0;
    out.First = smoothed_end_;
    out.Taps = taps_;
    if (count == 0) return;
    if (pending_.size() < kHistory + count) pending_.resize(kHistory + count);
    // Samples are kept scaled down for the running mean, and with more than one tap as the
    // sum of each with the one before it, which halves the running mean's work (see Smooth).
    Sample* __restrict to = pending_.data() + kHistory;
    const unsigned shift = smooth_shift_;
    const bool pairs = shift > 0;
    if (!fed_) {
        // The recording is taken to have stood at its first sample before it began, so the
        // running mean does not rise from zero into a false edge.
        fed_ = true;
        last_ = samples[0];
        const auto at_rest = static_cast<Sample>((samples[0] >> shift) * (pairs ? 2 : 1));
        std::fill(pending_.begin(), pending_.begin() + kHistory, at_rest);
    }
    kernels_.Take(samples, count, stride, shift, pairs, last_, to);
    last_ = samples[(count - 1) * stride];

    // What the last call centred is done with. The buffer only grows, and is never cleared:
    // every place read has been written.
    if (smooth_head_ > 0) {
        std::memmove(smooth_.data(), smooth_.data() + smooth_head_,
                     (smooth_count_ - smooth_head_) * sizeof(Sample));
        smooth_count_ -= smooth_head_;
        smooth_head_ = 0;
    }
    if (smooth_.size() < smooth_count_ + count) smooth_.resize(smooth_count_ + count);
    kernels_.Smooth(smooth_shift_, to, count, smooth_.data() + smooth_count_);
    smooth_count_ += count;
    // The history moves to the front for the next block.
    std::memmove(pending_.data(), pending_.data() + count, kHistory * sizeof(Sample));
    smooth_end_ += count;
    AddSteps();
    // A step's samples need the middles of the step and the one after it, and a middle the
    // steps its window reaches ahead.
    const std::int64_t ready_steps = steps_first_ + static_cast<std::int64_t>(steps_.size()) -
                                     static_cast<std::int64_t>(middle_ahead_);
    const std::uint64_t ready = ready_steps > 0 ? static_cast<std::uint64_t>(ready_steps) * kStep : 0;
    const std::uint64_t open = ready > smoothed_end_ ? ready - smoothed_end_ : 0;
    const std::size_t whole = static_cast<std::size_t>(open) / stretch_ * stretch_;
    if (whole > 0) RunStretches(whole, out);
}

// The mean of every step whose eight smoothed samples are all in: the last smoothed sample of
// the step where the taps cover it, else the mean of those that together do.
void AdaptiveFrontEnd::AddSteps() {
    const std::uint64_t base = smooth_end_ - smooth_count_;
    const std::size_t apart = std::min<std::size_t>(taps_, kStep);
    unsigned by = 0;
    while ((apart << by) < kStep) ++by;
    const std::size_t had = steps_.size();
    const auto first_new = static_cast<std::uint64_t>(steps_first_ + static_cast<std::int64_t>(had));
    const std::uint64_t complete = smooth_end_ / kStep;
    if (complete <= first_new) return;
    steps_.resize(had + static_cast<std::size_t>(complete - first_new));
    std::int32_t* to = steps_.data() + had;
    const Sample* q = smooth_.data() + (first_new * kStep + kStep - 1 - base);
    const std::size_t count = static_cast<std::size_t>(complete - first_new);
    if (apart == kStep) {
        for (std::size_t k = 0; k < count; ++k) to[k] = q[k * kStep];
        return;
    }
    for (std::size_t k = 0; k < count; ++k, q += kStep) {
        std::int32_t sum = 0;
        for (std::size_t j = 0; j < kStep / apart; ++j) sum += q[-static_cast<std::ptrdiff_t>(j * apart)];
        to[k] = sum >> by;
    }
}

void AdaptiveFrontEnd::Finish(FrontEndBlock& out) {
    out.Halves.clear();
    out.Count = 0;
    out.First = smoothed_end_;
    out.Taps = taps_;
    const std::uint64_t recorded = smooth_end_;
    if (recorded > smoothed_end_) {
        // The last step is filled up with the last smoothed sample; the middles near the end
        // are the means of the steps recorded.
        const std::uint64_t padded = (recorded + kStep - 1) / kStep * kStep;
        const auto fill = static_cast<std::size_t>(padded - recorded);
        if (smooth_.size() < smooth_count_ + fill) smooth_.resize(smooth_count_ + fill);
        std::fill(smooth_.data() + smooth_count_, smooth_.data() + smooth_count_ + fill,
                  smooth_[smooth_count_ - 1]);
        smooth_count_ += fill;
        smooth_end_ = padded;
        AddSteps();
        steps_recorded_ = steps_first_ + static_cast<std::int64_t>(steps_.size());
        RunStretches(static_cast<std::size_t>(recorded - smoothed_end_), out);
    }
    if (held_.Length > 0) out.Halves.push_back(held_);
    held_.Length = 0;
    run_ += owed_;
    owed_ = 0;
    if (run_ > 0) out.Halves.push_back({run_, raw_high_ != inverse_});
    run_ = 0;
}

void AdaptiveFrontEnd::RunStretches(std::size_t count, FrontEndBlock& out) {
    const std::size_t words = (count + 63) / 64;
    if (marks_.size() < words) marks_.resize(words);
    const std::size_t steps = (count + kStep - 1) / kStep;
    if (middles_.size() < steps + 1) middles_.resize(steps + 1);

    // The middle of each step, and of the one after the run's last (which the samples of that
    // last one are drawn towards): the step means in the window around it, weighted as a
    // triangle, or near the recording's start and end those of them within it: sums of whole
    // numbers, so a middle is the same however the runs fall.
    const auto first_step = static_cast<std::int64_t>(smoothed_end_ / kStep);
    const auto back = static_cast<std::int64_t>(middle_back_);
    const auto ahead = static_cast<std::int64_t>(middle_ahead_);
    const std::int64_t window = back + ahead;
    const std::int64_t scale = middle_scale_;
    const std::int64_t round = std::int64_t{1} << 19;
    const auto places = static_cast<std::int64_t>(steps) + 1;
    // means[m] is the mean of step m.
    const std::int32_t* means = steps_.data() - steps_first_;
    // The places whose window lies whole within the recording.
    const std::int64_t whole_from = std::clamp<std::int64_t>(back - first_step, 0, places);
    const std::int64_t whole_to = std::clamp<std::int64_t>(
        steps_recorded_ == INT64_MAX ? places : steps_recorded_ - ahead - first_step + 1,
        whole_from, places);
    if (whole_to > whole_from) {
        // The triangle is a running sum over `box_a` of running sums over `box_b`, in one
        // pass: the last boxes wait in a ring on the stack.
        const std::int64_t box_a = std::max<std::int64_t>(1, window / 2);
        const std::int64_t box_b = window - box_a + 1;
        constexpr std::int64_t kRing = 32;  // a power of two above any box_a
        std::int32_t ring[kRing];
        const std::int32_t* m = means + first_step + whole_from - back;
        std::int32_t box = 0;
        for (std::int64_t j = 0; j < box_b; ++j) box += m[j];
        std::int32_t sum = box;
        ring[0] = box;
        for (std::int64_t i = 1; i < box_a; ++i) {
            box += m[i + box_b - 1] - m[i - 1];
            ring[i] = box;
            sum += box;
        }
        Sample* __restrict to = middles_.data();
        for (std::int64_t k = whole_from, i = box_a;;) {
            to[k] = static_cast<Sample>((sum * scale + round) >> 20);
            if (++k == whole_to) break;
            box += m[i + box_b - 1] - m[i - 1];
            sum += box - ring[(i - box_a) & (kRing - 1)];
            ring[i & (kRing - 1)] = box;
            ++i;
        }
    }
    for (std::int64_t k = 0; k < places; ++k) {
        if (k == whole_from && whole_to > whole_from) k = whole_to;
        if (k >= places) break;
        const std::int64_t n = first_step + k;
        const std::int64_t from = std::max<std::int64_t>(0, n - back);
        const std::int64_t to = std::min(n + ahead, steps_recorded_);
        std::int64_t sum = 0, weight = 0;
        for (std::int64_t m = from; m < to; ++m) {
            const std::int32_t w = middle_weights_[static_cast<std::size_t>(m - (n - back))];
            sum += std::int64_t{w} * means[m];
            weight += w;
        }
        const auto at = static_cast<std::size_t>(k);
        middles_[at] = weight > 0 ? static_cast<Sample>(sum / weight) : middles_[at > 0 ? at - 1 : 0];
    }
    // What the next run's first step looks back to is kept.
    const std::int64_t keep_from = first_step + static_cast<std::int64_t>(steps) - back;
    if (keep_from > steps_first_) {
        steps_.erase(steps_.begin(), steps_.begin() + (keep_from - steps_first_));
        steps_first_ = keep_from;
    }

    // The samples are centred where they were smoothed, in memory this thread has just
    // written, and copied into the block handed on once walked: written straight into a block
    // that a decoder on another core read last, they cost twice the centring.
    Sample* c = smooth_.data() + smooth_head_;
    const Sample* q = c;
    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        // The hysteresis comes from the swing held up to the stretch before, so one pass
        // centres, measures and marks. What the stretch sees before its first sample is the
        // zone the one before ended in, not that sample, which this hysteresis might put in
        // another zone; the walk reads only samples that enter a zone, and those keep their
        // sign as a zone code.
        std::uint64_t* marks = marks_.data() + at / 64;
        const Sample* middles = middles_.data() + at / kStep;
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
    Walk(c, count, out.Halves);
    if (out.Smoothed.size() < count) out.Smoothed.resize(count);
    std::memcpy(out.Smoothed.data(), c, count * sizeof(Sample));
    out.Count = count;
    smoothed_end_ += count;
    smooth_head_ += count;
}

// Whether the stretch makes edges, from its distance from the middle summed, its largest
// distance and the zone entries it holds.
void AdaptiveFrontEnd::JudgeStretch(std::int32_t distance, Sample peak, std::size_t length,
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

void AdaptiveFrontEnd::Walk(const Sample* c, std::size_t count,
                            std::vector<HalfPeriod>& out) {
    // The halves go into a buffer of our own through a plain pointer, and into `out` in one
    // copy at the end: a push per edge would store the vector's end at every edge.
    if (walked_.size() < count + 2) walked_.resize(count + 2);
    HalfPeriod* to = walked_.data();
    bool raw_high = raw_high_;
    std::size_t half_start = 0;
    std::uint64_t carried = run_;
    HalfPeriod held = held_;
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
                if (held.Length > 0) *to++ = held;
                held = {length, raw_high != inverse};
                carried = 0;
            }
            raw_high = above;
            half_start = i;
        }
    }
    out.insert(out.end(), walked_.data(), to);
    held_ = held;
    run_ = carried + (count - half_start);
    raw_high_ = raw_high;
}

}  // namespace korvel::rescue
