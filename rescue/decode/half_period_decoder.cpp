#include "rescue/decode/half_period_decoder.h"

#include <algorithm>
#include <limits>

namespace korvel::rescue {

HalfPeriodDecoder::HalfPeriodDecoder(int rate) {
    // Two samples a half is the least a pilot can have: anything faster is hiss or hum of
    // the sound card, not a tape.
    lowest_fine_ = 2 * kFine;
    highest_fine_ = std::numeric_limits<std::int64_t>::max();
    if (rate > 0) {
        const std::int64_t r = rate;
        lowest_fine_ = std::max(lowest_fine_, r * kFine / (2 * kHighestTone));
        highest_fine_ = r * kFine / (2 * kLowestTone);
    }
}

void HalfPeriodDecoder::Feed(std::span<const HalfPeriod> halves, std::vector<TapeEvent>& out) {
    for (const HalfPeriod& half : halves) {
        OnHalf(half, out);
        pos_ += half.Length;
    }
}

std::size_t HalfPeriodDecoder::FeedToEvent(std::span<const HalfPeriod> halves,
                                           std::vector<TapeEvent>& out) {
    const std::size_t before = out.size();
    std::size_t taken = 0;
    while (taken < halves.size() && out.size() == before) {
        OnHalf(halves[taken], out);
        pos_ += halves[taken++].Length;
    }
    return taken;
}

std::size_t HalfPeriodDecoder::SkipTo(std::span<const HalfPeriod> halves,
                                     std::uint64_t position) {
    std::size_t skipped = 0;
    while (skipped < halves.size() && pos_ + halves[skipped].Length <= position)
        pos_ += halves[skipped++].Length;
    return skipped;
}

void HalfPeriodDecoder::Restart() {
    pass_next_ = true;
    HuntAgain();
    odd_count_ = 0;
    odd_fine_ = 0;
}

void HalfPeriodDecoder::HuntAgain() {
    state_ = State::Hunt;
    run_count_ = 0;
}

// A tone found (at the speed learnt from it) or lost, at `position`.
void HalfPeriodDecoder::TellTone(TapeEventKind kind, std::uint64_t position,
                                 std::vector<TapeEvent>& out) const {
    TapeEvent event;
    event.Kind = kind;
    event.Position = position;
    if (kind == TapeEventKind::PilotLocked) event.ShortHalf16 = short16_;
    out.push_back(event);
}

void HalfPeriodDecoder::Finish(std::vector<TapeEvent>& out) {
    if (state_ == State::Bits && pair_closed_) JudgePair(pos_, out);
    TapeEvent event;
    event.Kind = TapeEventKind::RecordingEnded;
    event.Position = pos_;
    event.CutInsideByte = state_ == State::Bits || (state_ == State::StartSecond && !from_pilot_);
    out.push_back(event);
    HuntAgain();
}

// Short below 1.5 short halves, long below 3.5: a long half is about two short ones, and the
// start bits between bytes run up to 2.2.
HalfPeriodDecoder::Kind HalfPeriodDecoder::Classify(std::uint64_t length) const {
    const std::uint64_t scaled = std::uint64_t{length} * 16 * 2;
    if (scaled < std::uint64_t{short16_} * 3) return Kind::Short;
    if (scaled < std::uint64_t{short16_} * 7) return Kind::Long;
    return Kind::Silence;
}

namespace {
// How far `value` lies from `decision`, graded: kDoubtfulMargin at `near` from it (closer, a
// little more hiss or wow and it reads the other way), 1 at `clear` and beyond.
float Graded(double value, double decision, double near, double clear) {
    const double d = value > decision ? value - decision : decision - value;
    const double m = kDoubtfulMargin;
    const double graded = d < near ? m * d / near : m + (1 - m) * (d - near) / (clear - near);
    return static_cast<float>(std::min(graded, 1.0));
}
}  // namespace

// A half against 1.5 short halves: doubtful between 1.3 and 1.7, clear at 1 and 2. Below five
// samples to a short half that window is narrower than the sample its edges are rounded to,
// so a single half tells nothing there; the pairs its bits are judged by still do.
float HalfPeriodDecoder::HalfMargin(std::uint64_t length) const {
    if (short16_ == 0) return 0;
    if (short16_ < 5 * 16) return 1;
    return Graded(static_cast<double>(length) * 16 / short16_, 1.5, 0.2, 0.5);
}

// A pair against 3 short halves: doubtful between 2.6 and 3.4 (the window of a single half,
// twice as wide), clear at 2 and 4.
float HalfPeriodDecoder::PairMargin(std::uint64_t sum) const {
    if (short16_ == 0) return 0;
    return Graded(static_cast<double>(sum) * 16 / short16_, 3.0, 0.4, 1.0);
}

void HalfPeriodDecoder::Weigh(float margin) { margin_ = std::min(margin_, margin); }

bool HalfPeriodDecoder::IsDropout(std::uint64_t length) const {
    return std::uint64_t{length} * 16 <= std::uint64_t{short16_} * kDropoutHalves;
}

// A pair of halves adds up to about 2 short halves or 4: short below 3, the midpoint.
bool HalfPeriodDecoder::PairIsShort(std::uint64_t sum) const {
    return std::uint64_t{sum} * 16 < std::uint64_t{short16_} * 3;
}

// Between 2.6 and 3.4 short halves: the window of a single half's, twice as wide.
bool HalfPeriodDecoder::PairNearDecision(std::uint64_t sum) const {
    const std::uint64_t scaled = std::uint64_t{sum} * 16 * 10;
    return scaled > std::uint64_t{short16_} * 26 && scaled < std::uint64_t{short16_} * 34;
}

// A pair of data halves nudges the speed: a short pair by half its sum, a long one by a
// quarter, as strongly as its two halves did one by one. Only pairs that read clearly count,
// and the speed stays within a quarter of the pilot's, so a burst of misread halves cannot
// pull it away.
void HalfPeriodDecoder::FollowSpeed(bool short_pair, std::uint64_t sum) {
    if (PairNearDecision(sum)) return;
    const std::int64_t fine = (static_cast<std::int64_t>(sum) * kFine) >> (short_pair ? 1 : 2);
    const std::int64_t next = short_fine_ + (fine - short_fine_) / 32;
    SetSpeed(std::clamp(next, pilot_fine_ - pilot_fine_ / 4, pilot_fine_ + pilot_fine_ / 4));
}

// A start bit is two long halves, about 4 short ones together; a long glitch and the short
// half after it make about 3.
bool HalfPeriodDecoder::StartPairIsLong(std::uint64_t second) const {
    const std::uint64_t sum = std::uint64_t{pair_first_} + second;
    return sum * 16 * 2 >= std::uint64_t{short16_} * 7;
}

void HalfPeriodDecoder::BeginByte(bool from_pilot, bool high, std::uint64_t first) {
    if (from_pilot) pilot_fine_ = short_fine_;
    pair_first_ = first;
    from_pilot_ = from_pilot;
    byte_start_ = pos_;
    start_high_ = high;
    doubtful_ = false;
    margin_ = 1.0f;
    state_ = State::StartSecond;
}

void HalfPeriodDecoder::BeginBits() {
    state_ = State::Bits;
    bit_ = 0;
    halves_in_bit_ = 0;
    pair_closed_ = false;
    held_spike_ = 0;
    held_piece_ = 0;
    carried_ = 0;
    value_ = 0;
    error_ = false;
}

void HalfPeriodDecoder::SetSpeed(std::int64_t fine) {
    short_fine_ = fine;
    short16_ = static_cast<std::uint32_t>((fine + kFine / 32) / (kFine / 16));
}

// Within a quarter of `units` times the average, give or take one sample: at low sample
// rates a half period is only a few samples long, and rounding alone moves it by one.
bool HalfPeriodDecoder::NearUnits(std::int64_t fine, std::int64_t units) const {
    const std::int64_t target = units * run_fine_;
    const std::int64_t deviation = fine > target ? fine - target : target - fine;
    return 4 * deviation <= run_fine_ + 4 * kFine;
}

// Hiss inside a pilot tone splits a half with a spike (three halves make one), moves an edge
// (two halves, one long and one short, make two) or swallows a half (one half makes three).
// The halves held so far and this one either make whole halves again, with the levels still
// alternating as the tone's do, or wait for more; false when they cannot, and the run breaks.
// A single half of two is the start bit of data, never mended.
bool HalfPeriodDecoder::MendOdd(std::int64_t fine) {
    grid_halves_ = -1;  // the halves mended are not counted one by one
    odd_fine_ += fine;
    ++odd_count_;
    for (std::int64_t units = 1; units <= 3; ++units) {
        if ((static_cast<std::int64_t>(odd_count_) - units) % 2 != 0 || (odd_count_ == 1 && units == 1))
            continue;
        if (NearUnits(odd_fine_, units)) {
            run_count_ += static_cast<std::uint64_t>(units);
            odd_fine_ = 0;
            odd_count_ = 0;
            return true;
        }
    }
    // Three and a half halves, or more: no hiss makes that of a tone.
    if (2 * odd_fine_ < 7 * run_fine_ && odd_count_ < 6) return true;
    odd_fine_ = 0;
    odd_count_ = 0;
    return false;
}

void HalfPeriodDecoder::Hunt(std::uint64_t length, bool high, std::vector<TapeEvent>& out) {
    const std::int64_t fine = static_cast<std::int64_t>(length) * kFine;
    const std::int64_t average = run_fine_;
    // A dropout inside a tone already under way: the run goes on after it, as it does once
    // locked, so that a pilot with dropouts need not hold kLockHalves clean halves in a row.
    // The tape runs on under a dropout, so the tone comes back in step with the halves before
    // it; where it comes back turned over, two tones beat (a test tone), and that is no pilot.
    if (run_count_ >= kDropoutRun && 2 * fine >= 7 * average &&
        fine <= static_cast<std::int64_t>(kDropoutHalves) * average) {
        // The halves counted over the steady stretch before tell their length better than
        // the running average, which the halves fading into the dropout pull off.
        const std::int64_t unit =
            grid_halves_ >= kGridHalves
                ? static_cast<std::int64_t>(steady_start_ - grid_start_) * kFine / grid_halves_
                : average;
        const std::int64_t spanned = static_cast<std::int64_t>(pos_ + length - steady_start_) * kFine;
        const bool odd = ((spanned + unit / 2) / unit) % 2 == 1;
        if (!high == (steady_high_ != odd)) {
            odd_fine_ = 0;
            odd_count_ = 0;
            grid_halves_ = -1;
            return;
        }
    }
    const bool off = run_count_ == 0 || !NearUnits(fine, 1);
    // A half off the average inside a long run may be hiss: it waits for the halves after it,
    // as long as hiss has mended few of the run's halves so far.
    if (odd_count_ == 0 && off && run_count_ >= kDropoutRun &&
        (mended_ + 1) * kHalvesPerMend <= run_count_) {
        ++mended_;
        if (MendOdd(fine)) return;
    } else if (odd_count_ != 0 && MendOdd(fine)) {
        return;
    } else if (!off) {
        ++run_count_;
        run_fine_ = average + (fine - average) / 16;
        if (grid_halves_ < 0) {
            grid_start_ = pos_;
            grid_halves_ = 0;
        } else {
            ++grid_halves_;
        }
        steady_start_ = pos_;
        steady_high_ = high;
        if (run_count_ >= kLockHalves && run_fine_ >= lowest_fine_ && run_fine_ <= highest_fine_) {
            state_ = State::Pilot;
            SetSpeed(run_fine_);
            TellTone(TapeEventKind::PilotLocked, run_start_, out);
        }
        return;
    }
    run_count_ = 1;
    run_fine_ = fine;
    run_start_ = steady_start_ = grid_start_ = pos_;
    grid_halves_ = 0;
    steady_high_ = high;
    mended_ = 0;
}

void HalfPeriodDecoder::EndBytes(bool pilot_follows, std::vector<TapeEvent>& out) {
    TapeEvent event;
    event.Kind = TapeEventKind::BytesEnded;
    event.Position = pos_;
    event.PilotFollows = pilot_follows;
    out.push_back(event);
}

void HalfPeriodDecoder::OnHalf(const HalfPeriod& half, std::vector<TapeEvent>& out) {
    const std::uint64_t length = half.Length;
    if (pass_next_) {
        pass_next_ = false;
        return;
    }
    if (state_ == State::Hunt) {
        Hunt(length, half.High, out);
        return;
    }
    if (state_ == State::Resync) {
        // The halves of the byte a dropout ended in are passed over, up to the next byte.
        if (pos_ + length <= resync_to_ + static_cast<std::uint64_t>(short_fine_ / kFine / 2)) return;
        state_ = State::BetweenBytes;
        shorts_between_ = 0;
        shorts_start_ = pos_;
        between_count_ = 0;
        between_sum_ = 0;
        between_start_ = pos_;
    }
    const Kind kind = Classify(length);
    if (state_ == State::Bits && Bits(kind, half, out)) return;
    switch (state_) {
    case State::Hunt: break;
    case State::Pilot:
        if (kind == Kind::Short) {
            // The speed follows the pilot tone to its end, slowly.
            SetSpeed(short_fine_ + (static_cast<std::int64_t>(length) * kFine - short_fine_) / 64);
        } else if (kind == Kind::Long) {
            BeginByte(true, half.High, length);
            Weigh(HalfMargin(length));
        } else if (IsDropout(length)) {
            // A dropout: the tone comes back after it.
        } else {
            TellTone(TapeEventKind::PilotLost, pos_, out);
            HuntAgain();
        }
        break;
    case State::StartSecond:
        if (kind == Kind::Long || (kind == Kind::Short && StartPairIsLong(length))) {
            // An edge moved inside the start bit shortens one half and stretches the other:
            // the pair still adds up to a start bit, but the byte is doubtful.
            Weigh(HalfMargin(length));
            doubtful_ = doubtful_ || kind == Kind::Short;
            BeginBits();
        } else if (kind == Kind::Short) {
            // One long half alone is no start bit: inside a pilot tone a glitch, between
            // bytes a stray edge before the real start.
            state_ = from_pilot_ ? State::Pilot : State::BetweenBytes;
        } else if (from_pilot_ && IsDropout(length)) {
            // The edge of a dropout looked like a start bit: the tone goes on after it.
            state_ = State::Pilot;
        } else {
            if (from_pilot_) {
                TellTone(TapeEventKind::PilotLost, pos_, out);
            } else {
                EndBytes(false, out);
            }
            HuntAgain();
        }
        break;
    case State::Bits: break;
    case State::BetweenBytes:
        if (kind == Kind::Short) {
            NoteBetween(length, half.High);
            // A glitch of hiss is no part of a pilot tone: only halves of about the tone's
            // length count towards one.
            if (std::uint64_t{length} * 16 * 10 < std::uint64_t{short16_} * 6) {
                shorts_between_ = 0;
                break;
            }
            if (shorts_between_++ == 0) {
                shorts_start_ = pos_;
                first_between_ = half;
            }
            if (shorts_between_ >= kResumeHalves) {
                EndBytes(true, out);
                state_ = State::Pilot;
                TellTone(TapeEventKind::PilotLocked, shorts_start_, out);
            }
        } else if (kind == Kind::Long && shorts_between_ == 1 &&
                   !PairIsShort(first_between_.Length + length)) {
            // The next start bit follows the byte at once. An edge moved early inside it
            // left its first half reading short alone; the two halves still add up to it.
            BeginByte(false, first_between_.High, first_between_.Length);
            byte_start_ = shorts_start_;
            doubtful_ = true;
            BeginBits();
        } else if (kind == Kind::Long && between_count_ == 3 && IsLongHalf(between_sum_)) {
            // A spike of hiss split the next start bit's first half in three; together they
            // are that half.
            BeginByte(false, between_high_, between_sum_);
            byte_start_ = between_start_;
            doubtful_ = true;
            BeginBits();
        } else if (kind == Kind::Long) {
            BeginByte(false, half.High, length);
            Weigh(HalfMargin(length));
        } else if (IsDropout(length)) {
            // A dropout between bytes: the bytes go on after it.
            Gap(pos_ + length, last_byte_end_, false, out);
        } else {
            EndBytes(false, out);
            HuntAgain();
        }
        break;
    case State::Resync: break;
    }
}

// Below 0.35 short halves: too short for a half of a bit, likely an edge and its return
// made by hiss.
bool HalfPeriodDecoder::IsSpike(std::uint64_t length) const {
    return std::uint64_t{length} * 16 * 20 < std::uint64_t{short16_} * 7;
}

// From 2.6 short halves: longer than any half of a data bit, three short halves that hiss
// made one.
bool HalfPeriodDecoder::IsSwallowed(std::uint64_t length) const {
    return std::uint64_t{length} * 16 * 10 >= std::uint64_t{short16_} * 26;
}

// Between 1.5 and 2.5 short halves.
bool HalfPeriodDecoder::IsLongHalf(std::uint64_t length) const {
    const std::uint64_t scaled = std::uint64_t{length} * 16 * 2;
    return scaled >= std::uint64_t{short16_} * 3 && scaled <= std::uint64_t{short16_} * 5;
}

// Hiss that crosses the middle and back inside a long half splits it into three, the middle
// one a spike: when the three add up to a long half, they are one, and the byte is doubtful.
// Otherwise the spike is a half of its own. A pair is judged only once the half after it is
// known to be no spike. False when the byte ended before this half, which is then read as
// one between bytes.
bool HalfPeriodDecoder::Bits(Kind kind, const HalfPeriod& half, std::vector<TapeEvent>& out) {
    const std::uint64_t length = half.Length;
    if (held_piece_ != 0) {
        // A half that a spike split near its start: the piece before the spike, the spike and
        // this half are one.
        const std::uint64_t joined = held_piece_ + held_spike_ + length;
        held_piece_ = 0;
        held_spike_ = 0;
        doubtful_ = true;
        const Kind joined_kind = kind == Kind::Silence ? kind : Classify(joined);
        return Settle(joined_kind, joined, pos_ + length, out);
    }
    if (held_spike_ != 0) {
        const std::uint64_t spike = held_spike_;
        held_spike_ = 0;
        std::uint64_t& before = pair_closed_ ? pair_second_ : pair_first_;
        const bool joins = kind != Kind::Silence && IsLongHalf(before + spike + length);
        if (joins) {
            before += spike + length;
            doubtful_ = true;
            return true;
        }
        if (kind != Kind::Silence && IsSpike(length)) {
            // Two spikes in a row: the first was a piece of the half after it.
            held_piece_ = spike;
            held_spike_ = length;
            return true;
        }
        // The spike ended where this half begins.
        // Between bytes a spike counts towards no pilot tone.
        if (!Settle(Kind::Short, spike, pos_, out)) {
            shorts_between_ = 0;
            NoteBetween(spike, !half.High);
        }
        if (state_ != State::Bits) return false;
    } else if (kind != Kind::Silence && (halves_in_bit_ & 1) != 0 && IsSpike(length)) {
        held_spike_ = length;
        return true;
    }
    return Settle(kind, length, pos_ + length, out);
}

// Judges the pair before this half, if it waits, then reads the half; false when the pair
// ended the byte and the half belongs to what follows it.
bool HalfPeriodDecoder::Settle(Kind kind, std::uint64_t length, std::uint64_t end,
                               std::vector<TapeEvent>& out) {
    if (pair_closed_) {
        JudgePair(end - length, out);
        if (state_ != State::Bits) return false;
    }
    Step(kind, length, end, out);
    return true;
}

void HalfPeriodDecoder::Step(Kind kind, std::uint64_t length, std::uint64_t end,
                             std::vector<TapeEvent>& out) {
    // The last half of the last stop bit runs on into whatever follows the byte (the pause
    // after a header, the silence after a body), so its length says nothing.
    const bool closing_half = bit_ == 9 && !long_bit_ && halves_in_bit_ == 3;
    if (closing_half) {
        FinishBit(true, end, out);
        if (kind == Kind::Silence) {
            EndBytes(false, out);
            HuntAgain();
        }
        return;
    }
    if (kind == Kind::Silence && halves_in_bit_ == 1 && bit_ < 9 && IsLongHalf(pair_first_) &&
        std::uint64_t{length} * 16 * 2 < std::uint64_t{short16_} * 9) {
        // Hiss swallowed the first half of a 1 after a 0: the 0's second half and the 1's
        // first two read as one of about four short halves.
        doubtful_ = true;
        pair_second_ = length / 2;
        pair_closed_ = true;
        carried_ = 2;
        return;
    }
    if (kind == Kind::Silence && from_pilot_ && IsDropout(length)) {
        // Halves at the edge of a dropout inside a pilot tone looked like a start bit and
        // the first bits: the tone goes on after the dropout.
        state_ = State::Pilot;
        return;
    }
    if (kind == Kind::Silence && IsDropout(length)) {
        // A dropout inside the byte: the bytes go on after it.
        Gap(end, byte_start_, true, out);
        return;
    }
    if (kind == Kind::Silence) {
        // The line went quiet inside the byte: what was read is handed on, marked.
        error_ = true;
        TapeEvent event;
        event.Kind = TapeEventKind::Byte;
        event.Position = byte_start_;
        event.Value = value_;
        event.FramingError = true;
        event.Doubtful = true;
        event.Margin = 0.0f;
        event.StartHigh = start_high_;
        out.push_back(event);
        EndBytes(false, out);
        HuntAgain();
        return;
    }
    Weigh(HalfMargin(length));
    if (!long_bit_ && halves_in_bit_ >= 2 && bit_ < 9 && IsSwallowed(length)) {
        // Hiss swallowed a short half in the second pair of a 1: three short halves read as
        // one, the last one or two of them the next bit's first, which is then a 1 too.
        doubtful_ = true;
        const std::uint64_t third = length / 3;
        if (halves_in_bit_ == 2) pair_first_ = third;
        pair_second_ = third;
        pair_closed_ = true;
        carried_ = halves_in_bit_ == 2 ? 1 : 2;
        return;
    }
    // Even halves open a pair, odd ones close it: a 0 is one pair, a 1 two.
    if ((halves_in_bit_ & 1) == 0) {
        pair_first_ = length;
        ++halves_in_bit_;
        return;
    }
    pair_second_ = length;
    pair_closed_ = true;
}

// Judges the pair read last, which ended at `end`.
void HalfPeriodDecoder::JudgePair(std::uint64_t end, std::vector<TapeEvent>& out) {
    pair_closed_ = false;
    const std::uint64_t sum = pair_first_ + pair_second_;
    const bool short_pair = PairIsShort(sum);
    Weigh(PairMargin(sum));
    FollowSpeed(short_pair, sum);
    if (halves_in_bit_ == 1) {
        long_bit_ = !short_pair;
        if (long_bit_) {
            FinishBit(false, end, out);
        } else {
            halves_in_bit_ = 2;
        }
        return;
    }
    // A long second pair inside a 1: the bit is malformed; it counts as the 1 it began as.
    if (!short_pair) error_ = true;
    FinishBit(true, end, out);
}

void HalfPeriodDecoder::FinishBit(bool one, std::uint64_t end, std::vector<TapeEvent>& out) {
    // Halves of the next bit read with this one's last (see Step) begin a 1; a single one
    // is already in pair_first_.
    halves_in_bit_ = carried_;
    if (carried_ != 0) long_bit_ = false;
    carried_ = 0;
    if (bit_ < 8) {
        if (one) value_ = static_cast<std::uint8_t>(value_ | (1u << bit_));
    } else if (!one) {
        error_ = true;  // a stop bit must be a 1
    }
    if (++bit_ < 10) return;
    TapeEvent event;
    event.Kind = TapeEventKind::Byte;
    event.Position = byte_start_;
    event.Value = value_;
    event.FramingError = error_;
    // A byte mended from the halves hiss made is doubtful whatever its halves' margins.
    event.Margin = error_ ? 0.0f : doubtful_ ? std::min(margin_, kDoubtfulMargin / 2) : margin_;
    event.Doubtful = event.Margin < kDoubtfulMargin;
    event.StartHigh = start_high_;
    out.push_back(event);
    state_ = State::BetweenBytes;
    last_byte_end_ = end;
    shorts_between_ = 0;
    shorts_start_ = end;
    between_count_ = 0;
    between_sum_ = 0;
    between_start_ = end;
}

// The line went quiet for a dropout's length, up to `gap_end`, with bytes due every 44 short
// halves from `from` on (inside: the byte under way began there). The tape ran on under it:
// every byte whose start lies under the quiet is given as decoded, damaged and with no margin,
// and reading goes on at the byte after the one the quiet ended in.
void HalfPeriodDecoder::Gap(std::uint64_t gap_end, std::uint64_t from, bool inside,
                            std::vector<TapeEvent>& out) {
    const auto byte_length = static_cast<std::uint64_t>(44 * short_fine_ / kFine);
    // The edge that ends the quiet may lie inside the start bit of the first byte after it.
    const auto start_bit = static_cast<std::uint64_t>(3 * short_fine_ / kFine);
    const std::uint64_t span = gap_end > from ? gap_end - from : 0;
    const std::uint64_t count = (span - std::min(span, start_bit)) / byte_length + 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        TapeEvent event;
        event.Kind = TapeEventKind::Byte;
        event.Position = from + i * byte_length;
        event.Value = i == 0 && inside ? value_ : 0;
        event.FramingError = true;
        event.Doubtful = true;
        event.Damaged = true;
        event.Margin = 0.0f;
        event.StartHigh = start_high_;
        out.push_back(event);
    }
    resync_to_ = from + count * byte_length;
    last_byte_end_ = resync_to_;
    state_ = State::Resync;
}

void HalfPeriodDecoder::NoteBetween(std::uint64_t length, bool high) {
    if (between_count_++ == 0) between_high_ = high;
    between_sum_ += length;
}

}  // namespace korvel::rescue
