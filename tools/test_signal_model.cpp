#include "tools/test_signal_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace korvel::testsignal {

namespace {
constexpr double kCastoolRate = 44100.0;
constexpr std::size_t kBlockFrames = 8192;
}  // namespace

HalfTiming HalfTiming::Castool() {
    const double s = 15 / kCastoolRate, l = 30 / kCastoolRate;
    return {s, s, s, s, l, l, l, l, l};
}

HalfTiming HalfTiming::Machine() {
    return {333e-6, 305e-6, 335e-6, 305e-6, 641e-6, 629e-6, 643e-6, 698e-6, 629e-6};
}

FileLayout FileLayout::Castool() { return {0.0, 10380, 69370 / kCastoolRate, 2596, 0.0}; }
FileLayout FileLayout::Machine() { return {0.71, 10240, 1.42, 2560, 0.71}; }

std::uint64_t Random::Next() {
    // splitmix64: small, fast, and well spread even from neighbouring seeds.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double Random::Gaussian() {
    if (have_spare_) {
        have_spare_ = false;
        return spare_;
    }
    // Box-Muller: two independent values from two uniform ones.
    const double u = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
    const double v = Uniform();
    const double r = std::sqrt(-2.0 * std::log(u));
    const double angle = 2.0 * std::numbers::pi * v;
    spare_ = r * std::sin(angle);
    have_spare_ = true;
    return r * std::cos(angle);
}

HalfPeriodWriter::HalfPeriodWriter(HalfTiming timing, FileLayout layout, float gap_level,
                                   const Conditions& conditions, std::uint64_t seed)
    : timing_(timing),
      layout_(layout),
      gap_level_(gap_level),
      dropouts_per_pilot_(conditions.DropoutsPerPilot),
      random_(seed) {}

void HalfPeriodWriter::Gap(double seconds) {
    if (seconds > 0) halves_.push_back({seconds, gap_level_});
}

void HalfPeriodWriter::Period(double first, double second) {
    halves_.push_back({first, 1.0f});
    halves_.push_back({second, -1.0f});
}

void HalfPeriodWriter::Pilot(std::size_t periods) {
    const std::size_t begin = halves_.size();
    for (std::size_t i = 0; i < periods; ++i) Period(timing_.PilotFirst, timing_.PilotSecond);
    // Dropouts fall in the middle three quarters, so the tone has a clean start and end.
    if (periods < 8) return;
    for (std::size_t i = 0; i < dropouts_per_pilot_; ++i) {
        const auto at = periods / 8 + static_cast<std::size_t>(random_.Uniform() * 0.75 *
                                                               static_cast<double>(periods));
        halves_[begin + 2 * at].DropoutStart = true;
    }
}

void HalfPeriodWriter::Byte(std::uint8_t value) {
    const double start_first =
        timing_.StartFirstMin + random_.Uniform() * (timing_.StartFirstMax - timing_.StartFirstMin);
    Period(start_first, timing_.StartSecond);
    auto bit = [&](bool one) {
        if (one) {
            Period(timing_.OneFirst, timing_.OneSecond);
            Period(timing_.OneFirst, timing_.OneSecond);
        } else {
            Period(timing_.ZeroFirst, timing_.ZeroSecond);
        }
    };
    for (int i = 0; i < 8; ++i) bit(((value >> i) & 1) != 0);
    bit(true);
    bit(true);
}

bool HalfPeriodWriter::TapeFile(std::span<const std::uint8_t> lvt) {
    static constexpr char kSignature[] = "LVOV/2.0/";
    if (lvt.size() < 16 || std::memcmp(lvt.data(), kSignature, 9) != 0) return false;
    Gap(layout_.LeadSeconds);
    Pilot(layout_.Pilot1Periods);
    for (int i = 0; i < 10; ++i) Byte(lvt[9]);
    for (std::size_t i = 10; i < 16; ++i) Byte(lvt[i]);
    Gap(layout_.PauseSeconds);
    Pilot(layout_.Pilot2Periods);
    for (std::size_t i = 16; i < lvt.size(); ++i) Byte(lvt[i]);
    Gap(layout_.TailSeconds);
    return true;
}

namespace {
// Second-order Butterworth sections (the audio-cookbook forms), normalised by a0.
void Design(double rate, double hz, bool high, double& b0, double& b1, double& b2, double& a1,
            double& a2) {
    const double w = 2.0 * std::numbers::pi * std::min(hz, 0.49 * rate) / rate;
    const double alpha = std::sin(w) / (2.0 * std::numbers::sqrt2 / 2.0);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    if (high) {
        b0 = (1.0 + cw) / 2.0 / a0;
        b1 = -(1.0 + cw) / a0;
    } else {
        b0 = (1.0 - cw) / 2.0 / a0;
        b1 = (1.0 - cw) / a0;
    }
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}
}  // namespace

SignalRenderer::SignalRenderer(double rate, int channels, OtherChannel other,
                               const Conditions& conditions, std::uint64_t seed, Sink sink)
    : rate_(rate),
      channels_(channels == 2 ? 2 : 1),
      other_(other),
      c_(conditions),
      random_(seed ^ 0x5DEECE66Dull),
      sink_(std::move(sink)),
      high_pass_(conditions.HighPassHz > 0),
      low_pass_(conditions.LowPassHz > 0),
      amplitude_(conditions.Swing / 255.0),
      dc_(2.0 * conditions.DcOffset / 255.0),
      sigma_(conditions.HissSigma * 2.0 * conditions.Swing / 255.0),
      dropout_length_(static_cast<std::size_t>(std::lround(conditions.DropoutSeconds * rate))) {
    if (high_pass_) Design(rate, c_.HighPassHz, true, hp_.b0, hp_.b1, hp_.b2, hp_.a1, hp_.a2);
    if (low_pass_) Design(rate, c_.LowPassHz, false, lp_.b0, lp_.b1, lp_.b2, lp_.a1, lp_.a2);
    block_.reserve(kBlockFrames * static_cast<std::size_t>(channels_));
}

bool SignalRenderer::Render(std::span<const Half> halves) {
    const bool wow = c_.WowPercent != 0;
    const bool exact = !wow && c_.JitterSamples == 0;
    const double polarity = c_.Inverted ? -1.0 : 1.0;
    for (const Half& h : halves) {
        if (!ok_) return false;
        double speed = c_.Speed;
        if (wow)
            speed *= 1.0 + c_.WowPercent / 100.0 *
                               std::sin(2.0 * std::numbers::pi * c_.WowHz * played_seconds_);
        double samples = h.Seconds * rate_ / speed;
        if (exact) {
            // Whole sample counts stay whole: the products above leave a last-bit error.
            const double whole = std::round(samples);
            if (std::abs(samples - whole) < 1e-6) samples = whole;
        }
        if (c_.JitterSamples > 0)
            samples = std::max(0.25, samples + (2.0 * random_.Uniform() - 1.0) * c_.JitterSamples);
        played_seconds_ += samples / rate_;
        if (h.DropoutStart) dropout_left_ = dropout_length_;
        Emit(static_cast<float>(polarity * h.Level), samples);
    }
    return ok_;
}

// Box-filters the ideal wave: a sample an edge falls inside gets each level for its share.
void SignalRenderer::Emit(float level, double samples) {
    while (samples > 0) {
        const double room = 1.0 - fill_;
        if (samples < room) {
            acc_ += level * samples;
            fill_ += samples;
            return;
        }
        acc_ += level * room;
        samples -= room;
        Sample(acc_);
        acc_ = 0;
        fill_ = 0;
    }
}

void SignalRenderer::Sample(double ideal) {
    double x = ideal;
    if (high_pass_) x = hp_.Process(x);
    if (low_pass_) x = lp_.Process(x);
    x *= amplitude_;
    if (dropout_left_ > 0) {
        x *= c_.DropoutDepth;
        --dropout_left_;
    }
    const double clean = x;
    x += dc_;
    if (sigma_ > 0) x += sigma_ * random_.Gaussian();
    block_.push_back(static_cast<float>(std::clamp(x, -1.0, 1.0)));
    if (channels_ == 2) {
        double y = x;
        switch (other_) {
            case OtherChannel::Same: break;
            case OtherChannel::Dead: y = 0; break;
            case OtherChannel::NoiseOnly:
                y = dc_ + (sigma_ > 0 ? sigma_ * random_.Gaussian() : 0.0);
                break;
            case OtherChannel::Inverted: y = x - 2.0 * clean; break;  // mirrored about the DC
        }
        block_.push_back(static_cast<float>(std::clamp(y, -1.0, 1.0)));
    }
    if (block_.size() == block_.capacity()) Flush();
}

bool SignalRenderer::Flush() {
    const std::size_t frames = block_.size() / static_cast<std::size_t>(channels_);
    if (frames > 0 && ok_) ok_ = sink_(block_, frames);
    frames_ += frames;
    block_.clear();
    return ok_;
}

bool SignalRenderer::Finish() {
    if (fill_ > 1e-9) {
        // The last sample holds only part of a half: it keeps that level.
        Sample(acc_ / fill_);
        acc_ = 0;
        fill_ = 0;
    }
    return Flush();
}

}  // namespace korvel::testsignal
