#include "rescue/adaptive_front_end.h"

#include <algorithm>
#include <cstring>

#include "rescue/threshold_front_end.h"

namespace korvel::rescue {
namespace {

// The running mean over 2^shift samples ending at each of `count` samples of `x`, which has
// the 2^shift - 1 samples before it in place.
template <unsigned Shift>
void Smooth(const Sample* __restrict x, std::size_t count, Sample* __restrict z) {
    constexpr std::ptrdiff_t kTaps = std::ptrdiff_t{1} << Shift;
    for (std::size_t i = 0; i < count; ++i) {
        int sum = 0;
        for (std::ptrdiff_t j = 0; j < kTaps; ++j) sum += x[static_cast<std::ptrdiff_t>(i) - j];
        z[i] = static_cast<Sample>(sum >> Shift);
    }
}

void SmoothBy(unsigned shift, const Sample* x, std::size_t count, Sample* z) {
    switch (shift) {
    case 0: std::memcpy(z, x, count * sizeof(Sample)); break;
    case 1: Smooth<1>(x, count, z); break;
    case 2: Smooth<2>(x, count, z); break;
    case 3: Smooth<3>(x, count, z); break;
    default: Smooth<4>(x, count, z); break;
    }
}

}  // namespace

AdaptiveFrontEnd::AdaptiveFrontEnd(int rate, bool inverse)
    : inverse_(inverse), smooth_shift_(0), stretch_(rate > 66150 ? 256 : 128) {
    // About eight samples at 44.1 kHz: well inside the shortest half period of a fast tape.
    const long taps = static_cast<long>(rate) * 8 / 44100;
    while (smooth_shift_ < 4 && (2L << smooth_shift_) <= taps) ++smooth_shift_;
    pending_.assign(kHistory + stretch_, 0);
    glitch_ = static_cast<std::uint32_t>(static_cast<long>(rate) * 4 / 44100);
}

void AdaptiveFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                               std::vector<HalfPeriod>& out) {
    if (count == 0) return;
    if (pending_.size() < kHistory + pending_count_ + count)
        pending_.resize(kHistory + pending_count_ + count);
    Sample* __restrict to = pending_.data() + kHistory + pending_count_;
    if (stride == 1) {
        std::memcpy(to, samples, count * sizeof(Sample));
    } else {
        for (std::size_t i = 0; i < count; ++i) to[i] = samples[i * stride];
    }
    pending_count_ += count;
    const std::size_t whole = pending_count_ / stretch_ * stretch_;
    if (whole == 0) return;
    RunStretches(whole, out);
    // The history and the samples left over move to the front for the next block.
    std::memmove(pending_.data(), pending_.data() + whole,
                 (kHistory + pending_count_ - whole) * sizeof(Sample));
    pending_count_ -= whole;
}

void AdaptiveFrontEnd::Finish(std::vector<HalfPeriod>& out) {
    if (pending_count_ > 0) RunStretches(pending_count_, out);
    pending_count_ = 0;
    if (held_.Length > 0) out.push_back(held_);
    held_.Length = 0;
    if (run_ > 0) out.push_back({run_, raw_high_ != inverse_});
    run_ = 0;
}

void AdaptiveFrontEnd::RunStretches(std::size_t count, std::vector<HalfPeriod>& out) {
    if (centred_.size() < count) centred_.resize(count);
    const std::size_t words = (count + 63) / 64;
    if (marks_.size() < words) marks_.resize(words);
    Sample* __restrict c = centred_.data();
    SmoothBy(smooth_shift_, pending_.data() + kHistory, count, c);

    for (std::size_t at = 0; at < count; at += stretch_) {
        const std::size_t length = std::min(stretch_, count - at);
        Sample* __restrict z = c + at;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < length; ++i) sum += z[i];
        sums_[sums_next_] = sum * static_cast<std::int64_t>(stretch_) / static_cast<std::int64_t>(length);
        sums_next_ = (sums_next_ + 1) % kMiddleStretches;
        sums_filled_ = std::min(sums_filled_ + 1, kMiddleStretches);
        std::int64_t total = 0;
        for (std::size_t k = 0; k < sums_filled_; ++k) total += sums_[k];
        const auto middle =
            static_cast<int>(total / static_cast<std::int64_t>(sums_filled_ * stretch_));

        std::int64_t distance = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const int d = z[i] - middle;
            distance += d < 0 ? -d : d;
        }
        const auto swing = static_cast<int>(distance / static_cast<std::int64_t>(length));
        held_swing_ = std::max(swing, held_swing_ - held_swing_ / 512);
        // Quiet only when this stretch and the one before both are: the stretch where the
        // signal stops still holds its last half periods.
        const bool faint = swing * 8 < held_swing_ * 3;
        const bool quiet = held_swing_ < kMinSwing || (faint && faint_before_);
        faint_before_ = faint;
        const int h = std::max(kMinHysteresis, held_swing_ * 3 / 8);

        if (quiet) {
            std::fill(z, z + length, Sample{0});
        } else {
            for (std::size_t i = 0; i < length; ++i)
                z[i] = static_cast<Sample>(std::clamp(z[i] - middle, -32767, 32767));
        }
        MarkZoneEntries(z, length, previous_, static_cast<Sample>(h), marks_.data() + at / 64);
        // What the next stretch sees before its first sample is the zone this one ended in,
        // not the sample, which its own hysteresis might put in another zone.
        const Sample last = z[length - 1];
        previous_ = last > h ? Sample{32767} : last < -h ? Sample{-32767} : Sample{0};
    }
    if (!started_) {
        started_ = true;
        raw_high_ = c[0] > 0;
    }
    Walk(count, out);
}

void AdaptiveFrontEnd::Walk(std::size_t count, std::vector<HalfPeriod>& out) {
    const Sample* c = centred_.data();
    out.reserve(out.size() + count + 2);
    bool raw_high = raw_high_;
    std::size_t half_start = 0;
    std::uint32_t carried = run_;
    const std::size_t words = (count + 63) / 64;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = marks_[w];
        while (word != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
            word &= word - 1;
            const bool above = c[i] > 0;
            if (above == raw_high) continue;
            const std::uint32_t length = carried + static_cast<std::uint32_t>(i - half_start);
            if (length < glitch_ && held_.Length > 0) {
                // A spike of hiss inside a half period: the half before goes on through it.
                carried = held_.Length + length;
                held_.Length = 0;
            } else {
                if (held_.Length > 0) out.push_back(held_);
                held_ = {length, raw_high != inverse_};
                carried = 0;
            }
            raw_high = above;
            half_start = i;
        }
    }
    run_ = carried + static_cast<std::uint32_t>(count - half_start);
    raw_high_ = raw_high;
}

}  // namespace korvel::rescue
