/*
 * Models a cassette recording in two stages. HalfPeriodWriter turns an LVT image into a list of
 * half periods, each with a length in seconds, a level and marks for events such as dropouts.
 * SignalRenderer plays such a list: Render works out each half's length in samples, Emit cuts the
 * halves into samples, Sample applies the deck's filters and level, Taped adds print-through, and
 * Output adds noise and cuts the start before Flush hands blocks to the sink. Prelude feeds Sample
 * directly and belongs before Render; Finish comes last, since it pushes out what is still held
 * back.
 */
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
    // 15 and 30 samples at 44100 Hz, about 340 and 680 microseconds. Kept as seconds, they can be
    // rendered at any rate.
    const double s = 15 / kCastoolRate, l = 30 / kCastoolRate;
    return {s, s, s, s, l, l, l, l, l};
}

HalfTiming HalfTiming::Machine() {
    return {333e-6, 305e-6, 335e-6, 305e-6, 641e-6, 629e-6, 643e-6, 698e-6, 629e-6};
}

// The third value is a sample count turned into seconds: 69370 / 44100 is about 1.573 s.
FileLayout FileLayout::Castool() { return {0.0, 10380, 69370 / kCastoolRate, 2596, 0.0}; }
FileLayout FileLayout::Machine() { return {0.71, 10240, 1.42, 2560, 0.71, 256}; }

// The state moves on by a fixed amount at each call, so a value depends only on the seed and on
// how many draws came before it. An extra draw anywhere shifts the values that follow.
std::uint64_t Random::Next() {
    // splitmix64: small, fast, and well spread even from neighbouring seeds.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The shift leaves 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and 1
// does not occur.
double Random::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double Random::Gaussian() {
    // Values are made in pairs, so every second call returns the stored one and draws nothing.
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
    : timing_(timing), layout_(layout), gap_level_(gap_level), c_(conditions), random_(seed) {}

void HalfPeriodWriter::Gap(double seconds) {
    // A gap of no length adds no half, so the list has no empty entry for it.
    if (seconds > 0) halves_.push_back({seconds, gap_level_});
}

void HalfPeriodWriter::Period(double first, double second) {
    // A period is two entries, the high half first. Pilot counts on this when it reaches period
    // `at` through the index begin + 2 * at.
    halves_.push_back({first, 1.0f});
    halves_.push_back({second, -1.0f});
}

void HalfPeriodWriter::Pilot(std::size_t periods) {
    const std::size_t begin = halves_.size();
    for (std::size_t i = 0; i < periods; ++i) Period(timing_.PilotFirst, timing_.PilotSecond);
    // The mark restarts the renderer's level control at the first half of the tone.
    if (periods > 0) halves_[begin].Marks |= kPilotStart;
    // Dropouts fall in the middle three quarters, so the tone has a clean start and end.
    if (periods < 8) return;
    for (std::size_t i = 0; i < c_.DropoutsPerPilot; ++i) {
        // For 10240 periods the place lies from 1280 to 8959. Two draws may hit the same period;
        // the mark is then set once and gives one dropout.
        const auto at = periods / 8 + static_cast<std::size_t>(random_.Uniform() * 0.75 *
                                                               static_cast<double>(periods));
        halves_[begin + 2 * at].Marks |= kPilotDropout;
    }
}

void HalfPeriodWriter::Byte(std::uint8_t value) {
    // The first half of a start bit varies evenly between its two limits. The draw is made even
    // when they are equal, so the timing does not change the random sequence.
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
    // The number of halves depends on the value: 0x00 takes 1 + 8 + 4 = 13 periods or 26 halves,
    // 0xFF takes 1 + 16 + 4 = 21 periods or 42. The start of a byte can't be computed from its
    // number, which is why TapeFile records it in body_bytes_.
    for (int i = 0; i < 8; ++i) bit(((value >> i) & 1) != 0);
    bit(true);
    bit(true);
}

// Marks a half at `count` seeded places among the body's bytes (any half of a byte).
void HalfPeriodWriter::MarkBody(std::size_t count, std::uint8_t mark) {
    const std::size_t bytes = body_bytes_.size();
    // With no body there is nothing to mark, and bytes - 1 below would wrap round.
    if (bytes == 0) return;
    for (std::size_t i = 0; i < count; ++i) {
        // The min guards against the product being rounded up to `bytes` itself; the one on the
        // half below does the same.
        const auto byte = std::min(bytes - 1, static_cast<std::size_t>(random_.Uniform() *
                                                                       static_cast<double>(bytes)));
        const std::size_t begin = body_bytes_[byte];
        const std::size_t end = byte + 1 < bytes ? body_bytes_[byte + 1] : halves_.size();
        const auto half = begin + static_cast<std::size_t>(random_.Uniform() *
                                                           static_cast<double>(end - begin));
        halves_[std::min(half, end - 1)].Marks |= mark;
    }
}

// Plays the file from `file_begin` on at BodySpeedFrom up to its first body byte, then lets
// the speed drift evenly to BodySpeedTo at its last half.
void HalfPeriodWriter::RampBody(std::size_t file_begin) {
    if (c_.BodySpeedFrom == 1.0 && c_.BodySpeedTo == 1.0) return;
    // For an empty body this is the end of the list, so the whole file plays at BodySpeedFrom and
    // the second loop does nothing.
    const std::size_t first = body_bytes_.empty() ? halves_.size() : body_bytes_.front();
    for (std::size_t i = file_begin; i < first; ++i) halves_[i].Seconds /= c_.BodySpeedFrom;
    const std::size_t n = halves_.size() - first;
    for (std::size_t i = first; i < halves_.size(); ++i) {
        // Runs from 0 at the first half to 1 at the last; a single half gets 0 instead of a
        // division by zero. Going from 0.98 to 1.02, the middle half has speed 1.00. Lengths are
        // divided, so a higher speed makes them shorter.
        const double along = n > 1 ? static_cast<double>(i - first) / static_cast<double>(n - 1) : 0;
        halves_[i].Seconds /= c_.BodySpeedFrom + (c_.BodySpeedTo - c_.BodySpeedFrom) * along;
    }
}

bool HalfPeriodWriter::TapeFile(std::span<const std::uint8_t> lvt) {
    static constexpr char kSignature[] = "LVOV/2.0/";
    static constexpr std::uint8_t kTextType = 0xEA, kTextFill = 0x1A;
    if (lvt.size() < 16 || std::memcmp(lvt.data(), kSignature, 9) != 0) return false;
    Gap(layout_.LeadSeconds);
    // Taken after the lead-in, so the speed change leaves the lead-in alone.
    const std::size_t file_begin = halves_.size();
    Pilot(layout_.Pilot1Periods);
    for (int i = 0; i < 10; ++i) Byte(lvt[9]);
    for (std::size_t i = 10; i < 16; ++i) Byte(lvt[i]);
    Gap(layout_.PauseSeconds);
    // Starts afresh for each file, so that the marks fall only on the file being added when
    // several are written in a row.
    body_bytes_.clear();
    const auto body = lvt.subspan(16);
    const std::size_t block = layout_.TextBlockBytes;
    if (block > 0 && lvt[9] == kTextType) {
        // SAVE: every block after a pilot of its own, the last filled up with 1Ah (at least
        // one is always sent); between two blocks the pause after one and the gap before the
        // next.
        const std::size_t blocks = body.size() / block + 1 - (body.size() % block == 0 && !body.empty());
        // The count rounds up to whole blocks and gives one for an empty body: with blocks of 256,
        // 0 and 256 bytes make 1 block and 257 make 2.
        for (std::size_t b = 0; b < blocks; ++b) {
            if (b > 0) Gap(layout_.TailSeconds + layout_.LeadSeconds);
            Pilot(layout_.Pilot2Periods);
            for (std::size_t i = b * block; i < (b + 1) * block; ++i) {
                // Recorded before Byte appends, so the index is that of the start bit's first
                // half. Fill bytes are recorded too: a body of 300 in blocks of 256 has 44 bytes
                // of its own in the second block and 212 of fill.
                body_bytes_.push_back(halves_.size());
                Byte(i < body.size() ? body[i] : kTextFill);
            }
        }
    } else {
        Pilot(layout_.Pilot2Periods);
        for (const std::uint8_t byte : body) {
            body_bytes_.push_back(halves_.size());
            Byte(byte);
        }
    }
    // These steps need the list to end with the body: MarkBody takes the end of the list as the
    // end of the last byte, and RampBody as the end of the drift. The tail is therefore added
    // after them.
    MarkBody(c_.DropoutsPerBody, kBodyDropout);
    MarkBody(c_.DcStepsPerBody, kDcStep);
    RampBody(file_begin);
    Gap(layout_.TailSeconds);
    return true;
}

// The audio-cookbook forms, normalised by a0.
Biquad Biquad::Butterworth(double rate, double hz, bool high) {
    // Held just under half the rate. At half the rate itself the sine would be 0, so alpha would
    // vanish and the filter would no longer settle.
    const double w = 2.0 * std::numbers::pi * std::min(hz, 0.49 * rate) / rate;
    // The divisor is 2 * Q with Q = 1 / sqrt(2), the Butterworth value: a flat pass band that is 3
    // dB down at `hz`.
    const double alpha = std::sin(w) / (2.0 * std::numbers::sqrt2 / 2.0);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad f;
    if (high) {
        // With b1 = -2 * b0 the three b terms sum to 0, so a constant level dies away. In the
        // low-pass b1 = 2 * b0, and a constant level passes with a gain of 1.
        f.b0 = (1.0 + cw) / 2.0 / a0;
        f.b1 = -(1.0 + cw) / a0;
    } else {
        f.b0 = (1.0 - cw) / 2.0 / a0;
        f.b1 = (1.0 - cw) / a0;
    }
    f.b2 = f.b0;
    f.a1 = -2.0 * cw / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

// Levels come in steps of a 255-step range and become parts of [-1, 1]: a Swing of 200 gives an
// amplitude_ of 200 / 255 = 0.784, so the wave runs from -0.784 to 0.784. The changed seed gives a
// different sequence from a HalfPeriodWriter with the same seed. since_pilot_ starts one second
// on, so that the level control begins recovered. flip_at_ counts from the end of the cut, and a
// negative time means no flip.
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
      dropout_length_(static_cast<std::size_t>(std::lround(conditions.DropoutSeconds * rate))),
      body_dropout_length_(
          static_cast<std::size_t>(std::lround(conditions.BodyDropoutSeconds * rate))),
      since_pilot_(static_cast<std::uint64_t>(rate)),
      before_(0),
      after_(0),
      echo_gain_(0),
      cut_(static_cast<std::uint64_t>(std::llround(std::max(0.0, conditions.CutSeconds) * rate))),
      flip_at_(conditions.FlipAtSeconds < 0
                   ? UINT64_MAX
                   : cut_ + static_cast<std::uint64_t>(std::llround(conditions.FlipAtSeconds * rate))) {
    if (high_pass_) hp_ = Biquad::Butterworth(rate, c_.HighPassHz, true);
    if (low_pass_) lp_ = Biquad::Butterworth(rate, c_.LowPassHz, false);
    if (c_.PrintThroughDb < 0 && (c_.PrintBefore || c_.PrintAfter)) {
        // Decibels of amplitude: -40 dB is a gain of 0.01. Without print-through both shifts stay
        // 0 and the ring has one place.
        echo_gain_ = std::pow(10.0, c_.PrintThroughDb / 20.0);
        const auto shift = static_cast<std::size_t>(std::lround(c_.PrintThroughSeconds * rate));
        before_ = c_.PrintBefore ? shift : 0;
        after_ = c_.PrintAfter ? shift : 0;
    }
    // Room for the sample going out, those ahead of it for the pre-echo and those behind it for
    // the post-echo.
    ring_.resize(before_ + after_ + 1);
    click_left_ = c_.ClicksPerSecond > 0 ? NextClick() : UINT64_MAX;
    // Output flushes when the block has reached its capacity, so this sets the size of the pieces
    // the sink gets. Flush clears the block, which keeps the capacity.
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
        // At 48000 Hz a half of 15 / 44100 s is 16.3265 samples; the fraction is kept and Emit
        // shares it between neighbouring samples.
        double samples = h.Seconds * rate_ / speed;
        if (exact) {
            // Whole sample counts stay whole: the products above leave a last-bit error.
            const double whole = std::round(samples);
            if (std::abs(samples - whole) < 1e-6) samples = whole;
        }
        // Up to JitterSamples either way, but at least a quarter sample, so that a half does not
        // vanish or get a negative length.
        if (c_.JitterSamples > 0)
            samples = std::max(0.25, samples + (2.0 * random_.Uniform() - 1.0) * c_.JitterSamples);
        played_seconds_ += samples / rate_;
        // Marks act before the half is emitted. If a half has both dropout marks, the body's
        // length and depth win, because they are set second.
        if (h.Marks != 0) {
            if ((h.Marks & kPilotDropout) != 0) {
                dropout_left_ = dropout_length_;
                dropout_depth_ = c_.DropoutDepth;
            }
            if ((h.Marks & kBodyDropout) != 0) {
                dropout_left_ = body_dropout_length_;
                dropout_depth_ = c_.BodyDropoutDepth;
            }
            if ((h.Marks & kPilotStart) != 0) since_pilot_ = 0;
            if ((h.Marks & kDcStep) != 0) {
                // The step is a multiple of the peak-to-peak swing, 2 * amplitude_. Its sign turns
                // each time, so the second step undoes the first and the offset doesn't build up.
                dc_step_ += dc_step_sign_ * c_.DcStepSwings * 2.0 * amplitude_;
                dc_step_sign_ = -dc_step_sign_;
            }
        }
        Emit(static_cast<float>(polarity * h.Level), samples);
    }
    return ok_;
}

// Box-filters the ideal wave: a sample an edge falls inside gets each level for its share.
void SignalRenderer::Emit(float level, double samples) {
    // acc_ and fill_ carry an unfinished sample over to the next call, with fill_ below 1. After a
    // high half of 16.3265 samples, 0.3265 is held; the low half supplies the other 0.6735, and
    // the edge sample comes out as 0.3265 - 0.6735 = -0.347.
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

double SignalRenderer::Gain() {
    // Nothing to do when the level starts full and does not pump.
    if (c_.LevelStart >= 1.0 && c_.LevelPumpDb <= 0) return 1.0;
    const double t = static_cast<double>(since_pilot_) / rate_;
    // In the first second after a pilot starts, the level rises in a straight line from LevelStart
    // to 1.
    if (t < 1.0) return c_.LevelStart + (1.0 - c_.LevelStart) * t;
    // Swings between 0 and 1 and is 0 at t = 1, so the pumping joins the end of the rise without a
    // jump. A LevelPumpDb of 6 takes the gain down to about 0.5 at the lowest point.
    const double down = (1.0 - std::cos(2.0 * std::numbers::pi * c_.LevelPumpHz * (t - 1.0))) / 2;
    return std::pow(10.0, -c_.LevelPumpDb / 20.0 * down);
}

// One sample of the tape: the deck's filters, the level, the level control and a dropout;
// then, past the print-through's lead, one sample out.
void SignalRenderer::Sample(double ideal) {
    double x = ideal;
    // The filters run ahead of the gain and the dropout, so their state follows the undisturbed
    // wave and a dropout begins and ends sharply.
    if (high_pass_) x = hp_.Process(x);
    if (low_pass_) x = lp_.Process(x);
    x *= amplitude_ * Gain();
    ++since_pilot_;
    if (dropout_left_ > 0) {
        x *= dropout_depth_;
        --dropout_left_;
    }
    // The step travels beside the signal and not in it: the echo and the polarity flip act on the
    // signal alone.
    Taped({x, dc_step_});
}

void SignalRenderer::Taped(Tape now) {
    if (ring_.size() == 1) {
        Output(now, 0);
        return;
    }
    const std::size_t size = ring_.size();
    ring_[taped_ % size] = now;
    ++taped_;
    // Nothing goes out until the pre-echo's source is known, so the output lags by before_
    // samples; Finish makes up for it.
    if (taped_ <= before_) return;
    const std::uint64_t k = taped_ - 1 - before_;  // the sample that goes out now
    // `now` is before_ samples ahead of sample k, and k - after_ is the oldest one in the ring.
    // With both shifts 3 the ring has 7 places: when sample 6 comes in, sample 3 goes out with
    // echoes of 6 and 0. At the start there is no earlier sample to echo.
    double echo = 0;
    if (before_ > 0) echo += now.Signal;
    if (after_ > 0 && k >= after_) echo += ring_[(k - after_) % size].Signal;
    Output(ring_[k % size], echo_gain_ * echo);
}

std::uint64_t SignalRenderer::NextClick() {
    // Moments of a Poisson process: exponential waits.
    const double wait = -std::log(1.0 - random_.Uniform()) / c_.ClicksPerSecond * rate_;
    // The lower bound keeps clicks apart. The upper one keeps the conversion in range and well
    // below UINT64_MAX, which stands for no clicks at all.
    return static_cast<std::uint64_t>(std::max(4.0, std::min(wait, 1e15)));
}

double SignalRenderer::Click() {
    // The wait for the next click stands still while one is being played.
    if (click_samples_ > 0) {
        --click_samples_;
        return click_value_;
    }
    if (click_left_ == UINT64_MAX) return 0;
    if (click_left_ > 0) {
        --click_left_;
        return 0;
    }
    // The draw is how many samples repeat the value after this one, 0 to 2.
    click_samples_ = static_cast<std::size_t>(random_.Next() % 3);  // 1 to 3 samples long
    click_value_ = ((random_.Next() & 1) != 0 ? 1.0 : -1.0) * c_.ClickSize * 2.0 * amplitude_;
    click_left_ = NextClick();
    return click_value_;
}

double SignalRenderer::Hum() {
    if (c_.HumLevel == 0 && c_.HumSecond == 0 && c_.HumThird == 0) return 0;
    const double a = 2.0 * std::numbers::pi * hum_phase_;
    // The phase is counted in turns and kept below 1, so it stays precise in long recordings.
    // Taking off a whole turn doesn't disturb the second and third harmonics, which are whole
    // multiples.
    hum_phase_ += c_.HumHz / rate_;
    if (hum_phase_ >= 1.0) hum_phase_ -= 1.0;
    // A level is peak to peak in swings: amplitude_ is half a swing.
    return amplitude_ * (c_.HumLevel * std::sin(a) + c_.HumSecond * std::sin(2 * a) +
                         c_.HumThird * std::sin(3 * a));
}

// One sample of the capture: what the deck and the sound card add to the tape's signal.
void SignalRenderer::Output(Tape tape, double echo) {
    const std::uint64_t index = out_++;
    // Hum and clicks run on through a cut start, so a cut leaves the rest of them in place.
    const double hum = Hum();
    const double click = Click();
    // Samples in the cut are counted in out_ but not delivered, and no hiss is drawn for them.
    if (index < cut_) return;
    double signal = tape.Signal + echo;
    // Turns over the tape's signal with its echo, but not the offset, hum, clicks or hiss added
    // below.
    if (index >= flip_at_) signal = -signal;
    const double clean = signal;
    double x = signal + dc_ + tape.Step + hum + click;
    // The hiss shares random_ with the clicks, so turning it on also moves the clicks.
    if (sigma_ > 0) x += sigma_ * random_.Gaussian();
    block_.push_back(static_cast<float>(std::clamp(x, -1.0, 1.0)));
    if (channels_ == 2) {
        double y = x;
        switch (other_) {
            case OtherChannel::Same:
            case OtherChannel::Own: break;  // Own is rendered as a side of its own
            case OtherChannel::Dead: y = 0; break;
            case OtherChannel::NoiseOnly:
                y = dc_ + (sigma_ > 0 ? sigma_ * random_.Gaussian() : 0.0);
                break;
            // Only the signal changes sign: with a signal of 0.6 and 0.1 of additions, x is 0.7
            // and y is 0.7 - 1.2 = -0.5.
            case OtherChannel::Inverted: y = x - 2.0 * clean; break;  // mirrored about the DC
        }
        block_.push_back(static_cast<float>(std::clamp(y, -1.0, 1.0)));
    }
    if (block_.size() == block_.capacity()) Flush();
}

namespace {
// Speech-like noise: noise from 300 Hz to 3 kHz, shaped into syllables with pauses.
class Speech {
public:
    // At 44100 Hz the band holds 5400 / 44100 = 0.122 of the power, a sigma of 0.35, so the scale
    // is 0.33 / 0.35 = 0.94. The generator is held by reference and shared with the renderer.
    Speech(double rate, Random& random)
        : rate_(rate),
          random_(random),
          hp_(Biquad::Butterworth(rate, 300, true)),
          lp_(Biquad::Butterworth(rate, 3000, false)),
          // The band's share of white noise's power sets the scale: a sigma of a third.
          scale_(0.33 / std::sqrt(std::min(1.0, 2.0 * 2700.0 / rate))) {}
    double Next() {
        // pause_ begins as true and is turned over here, so the first stretch is a syllable.
        // Syllables last 0.1 to 0.35 s and pauses up to 0.2 s; the added 1 keeps length_ from
        // being zero in the division below.
        if (left_ == 0) {
            pause_ = !pause_;
            length_ = left_ = static_cast<std::size_t>(
                rate_ * (pause_ ? 0.2 * random_.Uniform() : 0.1 + 0.25 * random_.Uniform())) + 1;
            level_ = 0.4 + 0.6 * random_.Uniform();
        }
        const double along = 1.0 - static_cast<double>(left_--) / static_cast<double>(length_);
        // Half a sine over the syllable, rising from 0 and falling back towards it, so that its
        // ends make no click. The filters also run through the pauses.
        const double envelope = pause_ ? 0.0 : level_ * std::sin(std::numbers::pi * along);
        return envelope * scale_ * lp_.Process(hp_.Process(random_.Gaussian()));
    }

private:
    double rate_;
    Random& random_;
    Biquad hp_, lp_;
    double scale_, level_ = 0;
    std::size_t left_ = 0, length_ = 1;
    bool pause_ = true;
};

// Music-like noise: three tones, each changing to a new note (110 Hz to 1.76 kHz) every
// 0.2 to 0.6 s.
class Music {
public:
    Music(double rate, Random& random) : rate_(rate), random_(random) {}
    double Next() {
        double sum = 0;
        for (Voice& v : voices_) {
            if (v.Left == 0) {
                // A whole number of semitones above 110 Hz: a draw of 0.5 gives 24, two octaves,
                // which is 440 Hz.
                v.Hz = 110.0 * std::pow(2.0, std::floor(random_.Uniform() * 48) / 12);
                v.Left = static_cast<std::size_t>(rate_ * (0.2 + 0.4 * random_.Uniform())) + 1;
            }
            --v.Left;
            // The phase runs on when the note changes, so the wave has no jump there.
            v.Phase += v.Hz / rate_;
            if (v.Phase >= 1) v.Phase -= 1;
            sum += std::sin(2.0 * std::numbers::pi * v.Phase);
        }
        return sum / 3.0;
    }

private:
    struct Voice {
        double Hz = 0, Phase = 0;
        std::size_t Left = 0;
    };
    double rate_;
    Random& random_;
    Voice voices_[3];
};
}  // namespace

bool SignalRenderer::Prelude() {
    const auto tones = static_cast<std::size_t>(std::llround(c_.TestToneSeconds * rate_));
    for (std::size_t i = 0; i < tones && ok_; ++i) {
        // Two pairs of tones share the time, 440 with 660 Hz and then 1500 with 1470 Hz, which
        // beat 30 times a second. Time restarts for the second pair, so both of its sines begin at
        // 0.
        const bool low = i < tones / 2;
        const double t = static_cast<double>(low ? i : i - tones / 2) / rate_;
        const double a = 2.0 * std::numbers::pi * (low ? 440.0 : 1500.0) * t;
        const double b = 2.0 * std::numbers::pi * (low ? 660.0 : 1470.0) * t;
        // Goes past Render and Emit, so speed, wow, jitter and Inverted have no effect on the
        // prelude, while the filters and everything after them do.
        Sample(0.5 * (std::sin(a) + std::sin(b)));
    }
    const auto noise = static_cast<std::size_t>(std::llround(c_.NoiseSeconds * rate_));
    Speech speech(rate_, random_);
    Music music(rate_, random_);
    for (std::size_t i = 0; i < noise && ok_; ++i) {
        switch (c_.NoiseKind) {
            case Conditions::Noise::Speech: Sample(speech.Next()); break;
            case Conditions::Noise::Music: Sample(music.Next()); break;
            case Conditions::Noise::Both: Sample(0.6 * (speech.Next() + music.Next())); break;
        }
    }
    return ok_;
}

bool SignalRenderer::Flush() {
    const std::size_t frames = block_.size() / static_cast<std::size_t>(channels_);
    // Once the sink has failed, ok_ stays false and later blocks are dropped without calling it.
    // The block is still cleared, so Output can go on filling it until the loops notice.
    if (frames > 0 && ok_) ok_ = sink_(block_, frames);
    frames_ += frames;
    block_.clear();
    return ok_;
}

bool SignalRenderer::Finish() {
    // The threshold passes over rounding leftovers. Dividing by fill_ restores the full level: 0.3
    // of a sample at -1 holds -0.3 and comes out as -1.
    if (fill_ > 1e-9) {
        // The last sample holds only part of a half: it keeps that level.
        Sample(acc_ / fill_);
        acc_ = 0;
        fill_ = 0;
    }
    // The print-through of what is yet to come: nothing is.
    if (ring_.size() > 1)
        for (std::size_t i = 0; i < before_; ++i) Taped({0, dc_step_});
    // Output flushes full blocks only, so without this call the frames after the last full block
    // would be lost.
    return Flush();
}

}  // namespace korvel::testsignal
