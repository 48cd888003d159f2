#include "rescue/signal/smoothing_stage.h"

#include <algorithm>
#include <cstring>

namespace korvel::rescue {

std::size_t StretchLength(int rate) { return rate > 66150 ? 256 : 128; }

SmoothingStage::SmoothingStage(int rate, FrontEndKernels kernels)
    : kernels_(kernels), smooth_shift_(0), stretch_(StretchLength(rate)) {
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
    pending_.assign(kHistory + stretch_, 0);
}

void SmoothingStage::Process(const Sample* samples, std::size_t count, std::size_t stride,
                             SmoothedRun& out) {
    out.Count = 0;
    out.First = handed_end_;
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

    // What the last call handed on is done with. The buffer only grows, and is never cleared:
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
    const std::uint64_t open = ready > handed_end_ ? ready - handed_end_ : 0;
    const std::size_t whole = static_cast<std::size_t>(open) / stretch_ * stretch_;
    if (whole > 0) HandOn(whole, out);
}

// The mean of every step whose eight smoothed samples are all in: the last smoothed sample of
// the step where the taps cover it, else the mean of those that together do.
void SmoothingStage::AddSteps() {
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

void SmoothingStage::Finish(SmoothedRun& out) {
    out.Count = 0;
    out.First = handed_end_;
    const std::uint64_t recorded = smooth_end_;
    if (recorded <= handed_end_) return;
    // The last step is filled up with the last smoothed sample; the middles near the end are
    // the means of the steps recorded.
    const std::uint64_t padded = (recorded + kStep - 1) / kStep * kStep;
    const auto fill = static_cast<std::size_t>(padded - recorded);
    if (smooth_.size() < smooth_count_ + fill) smooth_.resize(smooth_count_ + fill);
    std::fill(smooth_.data() + smooth_count_, smooth_.data() + smooth_count_ + fill,
              smooth_[smooth_count_ - 1]);
    smooth_count_ += fill;
    smooth_end_ = padded;
    AddSteps();
    steps_recorded_ = steps_first_ + static_cast<std::int64_t>(steps_.size());
    HandOn(static_cast<std::size_t>(recorded - handed_end_), out);
}

// Hands on the next `count` smoothed samples with their middles.
void SmoothingStage::HandOn(std::size_t count, SmoothedRun& out) {
    Middles(count, out.Middles);
    // What the next run's first step looks back to is kept.
    const auto first_step = static_cast<std::int64_t>(handed_end_ / kStep);
    const std::int64_t keep_from = first_step +
                                   static_cast<std::int64_t>((count + kStep - 1) / kStep) -
                                   static_cast<std::int64_t>(middle_back_);
    if (keep_from > steps_first_) {
        steps_.erase(steps_.begin(), steps_.begin() + (keep_from - steps_first_));
        steps_first_ = keep_from;
    }
    if (out.Samples.size() < count) out.Samples.resize(count);
    std::memcpy(out.Samples.data(), smooth_.data() + smooth_head_, count * sizeof(Sample));
    out.Count = count;
    out.First = handed_end_;
    handed_end_ += count;
    smooth_head_ += count;
}

// The middle of each step of the next `count` samples, and of the one after the last (which
// the samples of that last one are drawn towards): the step means in the window around it,
// weighted as a triangle, or near the recording's start and end those of them within it: sums
// of whole numbers, so a middle is the same however the runs fall.
void SmoothingStage::Middles(std::size_t count, std::vector<Sample>& middles) {
    const std::size_t steps = (count + kStep - 1) / kStep;
    if (middles.size() < steps + 1) middles.resize(steps + 1);
    const auto first_step = static_cast<std::int64_t>(handed_end_ / kStep);
    const auto back = static_cast<std::int64_t>(middle_back_);
    const auto ahead = static_cast<std::int64_t>(middle_ahead_);
    const std::int64_t window = back + ahead;
    const std::int64_t scale = middle_scale_;
    const auto places = static_cast<std::int64_t>(steps) + 1;
    // means[m] is the mean of step m.
    const std::int32_t* means = steps_.data() - steps_first_;
    // The places whose window lies whole within the recording.
    const std::int64_t whole_from = std::clamp<std::int64_t>(back - first_step, 0, places);
    const std::int64_t whole_to = std::clamp<std::int64_t>(
        steps_recorded_ == INT64_MAX ? places : steps_recorded_ - ahead - first_step + 1,
        whole_from, places);
    if (whole_to > whole_from) {
        const std::int64_t box_a = std::max<std::int64_t>(1, window / 2);
        const std::int64_t box_b = window - box_a + 1;
        const auto count_out = static_cast<std::size_t>(whole_to - whole_from);
        if (boxes_.size() < count_out + static_cast<std::size_t>(box_a))
            boxes_.resize(count_out + static_cast<std::size_t>(box_a));
        const std::int32_t* from = means + first_step + whole_from - back;
        Sample* to = middles.data() + whole_from;
        kernels_.Middles(from, count_out, static_cast<std::size_t>(box_a),
                         static_cast<std::size_t>(box_b), scale, boxes_.data(), to);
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
        middles[at] = weight > 0 ? static_cast<Sample>(sum / weight) : middles[at > 0 ? at - 1 : 0];
    }
}

}  // namespace korvel::rescue
