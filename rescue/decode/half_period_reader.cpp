#include "rescue/decode/half_period_reader.h"

#include <algorithm>

namespace korvel::rescue {

void HalfPeriodReader::Arm(const PilotTone& tone) {
    if (Armed()) return;
    following_.reset();
    pos_ = tone.ReadFrom;
    SetSpeed(tone.ShortFine);
    state_ = State::Pilot;
}

std::size_t HalfPeriodReader::Read(std::span<const HalfPeriod> halves, std::uint64_t,
                                   std::vector<TapeEvent>& out) {
    std::size_t taken = 0;
    while (taken < halves.size() && state_ != State::Idle) {
        OnHalf(halves[taken], out);
        pos_ += halves[taken++].Length;
    }
    return taken;
}

bool HalfPeriodReader::Finish(std::vector<TapeEvent>& out) {
    if (!Armed()) return false;
    if (state_ == State::Bits && pair_closed_) JudgePair(pos_, out);
    const bool cut = state_ == State::Bits || (state_ == State::StartSecond && !from_pilot_);
    Disarm();
    return cut;
}

void HalfPeriodReader::Disarm() { state_ = State::Idle; }

// The tone broke off at `position` before any byte.
void HalfPeriodReader::LoseTone(std::uint64_t position, std::vector<TapeEvent>& out) {
    TapeEvent event;
    event.Kind = TapeEventKind::PilotLost;
    event.Position = position;
    out.push_back(event);
    Disarm();
}

// Short below 1.5 short halves, long below 3.5: a long half is about two short ones, and the
// start bits between bytes run up to 2.2.
HalfPeriodReader::Kind HalfPeriodReader::Classify(std::uint64_t length) const {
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
float HalfPeriodReader::HalfMargin(std::uint64_t length) const {
    if (short16_ == 0) return 0;
    if (short16_ < 5 * 16) return 1;
    return Graded(static_cast<double>(length) * 16 / short16_, 1.5, 0.2, 0.5);
}

// A pair against 3 short halves: doubtful between 2.6 and 3.4 (the window of a single half,
// twice as wide), clear at 2 and 4.
float HalfPeriodReader::PairMargin(std::uint64_t sum) const {
    if (short16_ == 0) return 0;
    return Graded(static_cast<double>(sum) * 16 / short16_, 3.0, 0.4, 1.0);
}

void HalfPeriodReader::Weigh(float margin) { margin_ = std::min(margin_, margin); }

bool HalfPeriodReader::IsDropout(std::uint64_t length) const {
    return std::uint64_t{length} * 16 <= std::uint64_t{short16_} * kToneDropoutHalves;
}

// A pair of halves adds up to about 2 short halves or 4: short below 3, the midpoint.
bool HalfPeriodReader::PairIsShort(std::uint64_t sum) const {
    return std::uint64_t{sum} * 16 < std::uint64_t{short16_} * 3;
}

// Between 2.6 and 3.4 short halves: the window of a single half's, twice as wide.
bool HalfPeriodReader::PairNearDecision(std::uint64_t sum) const {
    const std::uint64_t scaled = std::uint64_t{sum} * 16 * 10;
    return scaled > std::uint64_t{short16_} * 26 && scaled < std::uint64_t{short16_} * 34;
}

// A pair of data halves nudges the speed: a short pair by half its sum, a long one by a
// quarter, as strongly as its two halves did one by one. Only pairs that read clearly count,
// and the speed stays within a quarter of the pilot's, so a burst of misread halves cannot
// pull it away.
void HalfPeriodReader::FollowSpeed(bool short_pair, std::uint64_t sum) {
    if (PairNearDecision(sum)) return;
    const std::int64_t fine = (static_cast<std::int64_t>(sum) * kFine) >> (short_pair ? 1 : 2);
    const std::int64_t next = short_fine_ + (fine - short_fine_) / 32;
    SetSpeed(std::clamp(next, pilot_fine_ - pilot_fine_ / 4, pilot_fine_ + pilot_fine_ / 4));
}

// A start bit is two long halves, about 4 short ones together; a long glitch and the short
// half after it make about 3.
bool HalfPeriodReader::StartPairIsLong(std::uint64_t second) const {
    const std::uint64_t sum = std::uint64_t{pair_first_} + second;
    return sum * 16 * 2 >= std::uint64_t{short16_} * 7;
}

void HalfPeriodReader::BeginByte(bool from_pilot, bool high, std::uint64_t first) {
    if (from_pilot) pilot_fine_ = short_fine_;
    pair_first_ = first;
    from_pilot_ = from_pilot;
    byte_start_ = pos_;
    start_high_ = high;
    doubtful_ = false;
    margin_ = 1.0f;
    state_ = State::StartSecond;
}

void HalfPeriodReader::BeginBits() {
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

void HalfPeriodReader::SetSpeed(std::int64_t fine) {
    short_fine_ = fine;
    short16_ = ShortHalfSixteenths(fine);
}

void HalfPeriodReader::EndBytes(bool pilot_follows, std::vector<TapeEvent>& out) {
    TapeEvent event;
    event.Kind = TapeEventKind::BytesEnded;
    event.Position = pos_;
    event.PilotFollows = pilot_follows;
    out.push_back(event);
}

void HalfPeriodReader::OnHalf(const HalfPeriod& half, std::vector<TapeEvent>& out) {
    const std::uint64_t length = half.Length;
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
    case State::Idle: break;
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
            LoseTone(pos_, out);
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
                LoseTone(pos_, out);
            } else {
                EndBytes(false, out);
                Disarm();
            }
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
                // A tone follows the bytes: it is handed back, to be read by whichever
                // reader suits its speed.
                EndBytes(true, out);
                following_ = PilotTone{shorts_start_, pos_ + length, short_fine_, short16_};
                Disarm();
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
            Disarm();
        }
        break;
    case State::Resync: break;
    }
}

// Below 0.35 short halves: too short for a half of a bit, likely an edge and its return
// made by hiss.
bool HalfPeriodReader::IsSpike(std::uint64_t length) const {
    return std::uint64_t{length} * 16 * 20 < std::uint64_t{short16_} * 7;
}

// From 2.6 short halves: longer than any half of a data bit, three short halves that hiss
// made one.
bool HalfPeriodReader::IsSwallowed(std::uint64_t length) const {
    return std::uint64_t{length} * 16 * 10 >= std::uint64_t{short16_} * 26;
}

// Between 1.5 and 2.5 short halves.
bool HalfPeriodReader::IsLongHalf(std::uint64_t length) const {
    const std::uint64_t scaled = std::uint64_t{length} * 16 * 2;
    return scaled >= std::uint64_t{short16_} * 3 && scaled <= std::uint64_t{short16_} * 5;
}

// Hiss that crosses the middle and back inside a long half splits it into three, the middle
// one a spike: when the three add up to a long half, they are one, and the byte is doubtful.
// Otherwise the spike is a half of its own. A pair is judged only once the half after it is
// known to be no spike. False when the byte ended before this half, which is then read as
// one between bytes.
bool HalfPeriodReader::Bits(Kind kind, const HalfPeriod& half, std::vector<TapeEvent>& out) {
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
bool HalfPeriodReader::Settle(Kind kind, std::uint64_t length, std::uint64_t end,
                               std::vector<TapeEvent>& out) {
    if (pair_closed_) {
        JudgePair(end - length, out);
        if (state_ != State::Bits) return false;
    }
    Step(kind, length, end, out);
    return true;
}

void HalfPeriodReader::Step(Kind kind, std::uint64_t length, std::uint64_t end,
                             std::vector<TapeEvent>& out) {
    // The last half of the last stop bit runs on into whatever follows the byte (the pause
    // after a header, the silence after a body), so its length says nothing.
    const bool closing_half = bit_ == 9 && !long_bit_ && halves_in_bit_ == 3;
    if (closing_half) {
        FinishBit(true, end, out);
        if (kind == Kind::Silence) {
            EndBytes(false, out);
            Disarm();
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
        GiveUnread(byte_start_, value_, false, out);
        EndBytes(false, out);
        Disarm();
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
void HalfPeriodReader::JudgePair(std::uint64_t end, std::vector<TapeEvent>& out) {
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

void HalfPeriodReader::FinishBit(bool one, std::uint64_t end, std::vector<TapeEvent>& out) {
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
void HalfPeriodReader::Gap(std::uint64_t gap_end, std::uint64_t from, bool inside,
                            std::vector<TapeEvent>& out) {
    const auto byte_length = static_cast<std::uint64_t>(44 * short_fine_ / kFine);
    // The edge that ends the quiet may lie inside the start bit of the first byte after it.
    const auto start_bit = static_cast<std::uint64_t>(3 * short_fine_ / kFine);
    const std::uint64_t span = gap_end > from ? gap_end - from : 0;
    const std::uint64_t count = (span - std::min(span, start_bit)) / byte_length + 1;
    for (std::uint64_t i = 0; i < count; ++i)
        GiveUnread(from + i * byte_length, i == 0 && inside ? value_ : std::uint8_t{0}, true, out);
    resync_to_ = from + count * byte_length;
    last_byte_end_ = resync_to_;
    state_ = State::Resync;
}

// A byte the line went quiet inside or over: `value` as decoded so far, a framing error with no
// margin, and `damaged` where the quiet was a dropout the tape ran on under.
void HalfPeriodReader::GiveUnread(std::uint64_t position, std::uint8_t value, bool damaged,
                                  std::vector<TapeEvent>& out) const {
    TapeEvent event;
    event.Kind = TapeEventKind::Byte;
    event.Position = position;
    event.Value = value;
    event.FramingError = true;
    event.Doubtful = true;
    event.Damaged = damaged;
    event.Margin = 0.0f;
    event.StartHigh = start_high_;
    out.push_back(event);
}

void HalfPeriodReader::NoteBetween(std::uint64_t length, bool high) {
    if (between_count_++ == 0) between_high_ = high;
    between_sum_ += length;
}

}  // namespace korvel::rescue
