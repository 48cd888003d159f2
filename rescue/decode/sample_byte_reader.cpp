#include "rescue/decode/sample_byte_reader.h"

#include <algorithm>

namespace korvel::rescue {
namespace {
// Fractions of a clear edge's size, in twentieths: an edge below kFaintEdge is no edge; bytes
// whose middle edges average below kQuiet are the line gone quiet. A bit's margin is its middle
// edge against a clear one: below kDoubtfulMargin (0.35) it sits near its decision point.
constexpr std::int64_t kFaintEdge = 6;
// A start or stop bit read the wrong way by less than this tells nothing of the framing.
constexpr std::int64_t kUnclearFraming = 3;
constexpr std::int64_t kQuiet = 10;
// After a quiet, the signal is back with a byte framed right whose middle edges average this.
constexpr std::int64_t kBack = 15;
// The margin a bit keeps at most when the edge that ends it was too faint to find (a dropout
// under it): it is read, but on a guessed grid. A half, as a fraction.
constexpr std::int64_t kGuessedEndNum = 1;
constexpr std::int64_t kGuessedEndDen = 2;
constexpr int kBits = 11;
// Short halves without a steady stretch of tone after which the tone is lost: longer than a
// dropout inside it lasts.
constexpr std::int64_t kLostHalves = 96;
// Halves in a row, each within a quarter of a short half, that are a steady stretch of tone.
constexpr int kSteadyHalves = 8;
// Steady halves in a row that prove a tone after bytes to be a pilot.
constexpr int kLockSteady = 32;
// Hiss on a steady level, against a clear edge, above which single edges are not trusted.
constexpr std::int64_t kHissyPercent = 4;
// The shortest half, in samples, whose middle heavy hiss judges over three places (see BitStep).
constexpr std::uint64_t kSpreadMiddleUnit = 10;

// A running average's step towards `value`: a 2^shift-th of the way, by a shift rather than a
// division, rounded to the nearest so that the average keeps no bias.
std::int64_t StepTowards(std::int64_t average, std::int64_t value, int shift) {
    return (value - average + (std::int64_t{1} << (shift - 1))) >> shift;
}
}  // namespace

bool SampleByteReader::CanRead(std::uint32_t short_half16, unsigned taps) {
    return taps > 0 && short_half16 >= 6 * 16 && short_half16 >= taps * 16;
}

void SampleByteReader::Arm(std::uint32_t short_half16, std::uint64_t position) {
    if (state_ != State::Idle) return;
    armed_fine_ = std::int64_t{short_half16} * kFine / 16;
    SetUnit(armed_fine_);
    state_ = State::FindEdge;
    at_ = std::max(position, first_ + Keep());
    bytes_ = 0;
    edge_ = 0;
    settled_ = tone_at_ = at_;
    steady_ = 0;
    pending_lock_ = false;
    last_half_at_ = 0;
}

// Every position read lies within the samples kept: the steps wait for the samples ahead
// they need (Needed), the samples kept reach back further than any step looks (Keep), and
// past the end of the recording the line is padded at the middle.
std::int64_t SampleByteReader::Z(std::uint64_t position) const { return kept_[position - first_]; }

// Counts and the speed are never below zero: the rounding is a shift.
std::uint64_t SampleByteReader::Units(std::int64_t count) const {
    return (static_cast<std::uint64_t>(count * unit_fine_) + kFine / 2) / kFine;
}

std::uint64_t SampleByteReader::Needed() const {
    return at_ + (state_ == State::Pilot ? tone_ahead_ : ahead_);
}

std::uint64_t SampleByteReader::Keep() const { return Units(11) + 2 * std::uint64_t{taps_} + 8; }

// The clearest edge of `polarity` within `reach` (at most kMaxReach) of `centre`; on a tie the
// one nearer the centre, and of two as near the earlier.
std::uint64_t SampleByteReader::BestEdge(std::uint64_t centre, std::uint64_t reach, int polarity,
                                         std::int64_t& strength) const {
    const EdgeFound found = reach <= kEdgeSearchNarrowest
                                ? NarrowClearest(At(centre), reach, Shape(), polarity)
                                : search_.Clearest(At(centre), reach, Shape(), polarity);
    strength = found.Strength;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(centre) + found.Offset);
}

void SampleByteReader::Follow(std::int64_t& average, std::int64_t value, int shift) const {
    average += StepTowards(average, value, shift);
}

// How much longer than a bit start bits run, kept within a quarter of a bit either way.
void SampleByteReader::FollowStartLength(std::int64_t longer16) {
    Follow(start_long16_, std::clamp(longer16, -bit16_ / 4, bit16_ / 4), 4);
}

void SampleByteReader::FollowSpeed(std::int64_t length_fine, int shift) {
    SetUnit(std::clamp(unit_fine_ + StepTowards(unit_fine_, length_fine, shift),
                       armed_fine_ - armed_fine_ / 4, armed_fine_ + armed_fine_ / 4));
}

// The lengths every step uses, in whole samples, from a short half in 1/kFine samples.
void SampleByteReader::SetUnit(std::int64_t fine) {
    unit_fine_ = fine;
    unit_ = Units(1);
    bit16_ = static_cast<std::int64_t>((static_cast<std::uint64_t>(64 * fine) + kFine / 2) / kFine);
    widest_ = std::max<std::uint64_t>(2, Units(3) / 4);
    ahead_ = Units(6) + taps_ + 2;
    tone_ahead_ = Units(46) + taps_ + 2;
    middle_ = unit_ * 2 >= 5 * std::uint64_t{taps_}
                  ? static_cast<std::ptrdiff_t>((unit_ - taps_) / 2)
                  : 0;
}

void SampleByteReader::Take(const SmoothedSamples& samples) {
    if (samples.Count == 0 || samples.Data == nullptr) return;
    if (kept_.empty() && end_ == 0) first_ = end_ = samples.First;
    taken_from_ = end_;
    taps_ = samples.Taps;
    // Disarmed, what it holds is cut back at once: nothing may read it before a tone arms.
    if (state_ == State::Idle) Trim();
    kept_.resize(static_cast<std::size_t>(end_ - first_));
    kept_.insert(kept_.end(), samples.Data, samples.Data + samples.Count);
    KeepTo(end_ + samples.Count);
}

// The samples held end at `end`: those past the ones taken, if any, stand at the middle, and
// the slack after them too.
void SampleByteReader::KeepTo(std::uint64_t end) {
    end_ = end;
    kept_.resize(static_cast<std::size_t>(end_ - first_) + kEdgeSearchSlack, 0);
}

void SampleByteReader::Read(std::vector<TapeEvent>& out) {
    while (state_ != State::Idle) {
        const std::uint64_t needed = Needed();
        if (needed > end_) break;
        Advance(out);
        // Each step needs samples further on than the one before, so the step that disarms
        // needs some of the samples taken last.
        if (state_ == State::Idle) settled_ = std::max(settled_, needed);
    }
    Trim();
}

void SampleByteReader::Trim() {
    // Armed, the next steps look back from the edge being read; disarmed, a tone may arm a
    // little before the samples taken last.
    std::uint64_t keep_from = first_;
    if (state_ != State::Idle) {
        if (at_ > first_ + Keep()) keep_from = at_ - Keep();
    } else if (taken_from_ > first_ + kIdleKeep) {
        keep_from = taken_from_ - kIdleKeep;
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(keep_from - first_));
    first_ = keep_from;
}

bool SampleByteReader::Finish(std::vector<TapeEvent>& out) {
    // Past the last sample the line stands at the middle; a bit whose middle lies there was
    // never recorded.
    const std::uint64_t recorded = end_;
    while (state_ != State::Idle && at_ + Units(2) < recorded) {
        // As far as the step looks, whatever speed the steps before it left.
        if (Needed() > end_) KeepTo(Needed());
        Advance(out);
    }
    // Cut inside a byte only when the bits read of it are a byte's, not a quiet line's.
    const bool cut = state_ == State::Bytes && bit_ > 0 && sure_sum_ * 20 >= edge_ * kQuiet * bit_;
    // The recording ended in a quiet after the bytes: they ended where it began.
    if (state_ == State::Bytes && held_count_ > 0) EndHeld(out);
    state_ = State::Idle;
    held_count_ = 0;
    return cut && held_count_ == 0;
}

void SampleByteReader::Advance(std::vector<TapeEvent>& out) {
    if (state_ != State::Bytes && state_ != State::Idle && at_ > tone_at_ + Units(kLostHalves)) {
        LoseTone(out);
        return;
    }
    switch (state_) {
    case State::FindEdge: FindEdge(); break;
    case State::Pilot: PilotStep(out); break;
    case State::Bytes: BitStep(out); break;
    case State::Idle: break;
    }
}

// The clearest edge either way within two short halves: where following the tone begins.
void SampleByteReader::FindEdge() {
    std::int64_t rising = 0, falling = 0;
    const std::uint64_t reach = Units(1);
    const std::uint64_t up = BestEdge(at_ + reach + 1, reach, 1, rising);
    const std::uint64_t down = BestEdge(at_ + reach + 1, reach, -1, falling);
    const std::int64_t strength = std::max(rising, falling);
    const std::uint64_t best = rising >= falling ? up : down;
    if (strength <= 0 || strength * 20 < edge_ * kFaintEdge) {
        at_ += 2 * reach;
        return;
    }
    if (best == at_ + 2 * reach + 1) {
        // Still rising at the end of the stretch: the edge may lie beyond it.
        at_ += reach;
        return;
    }
    polarity_ = rising >= falling ? 1 : -1;
    at_ = best;
    if (edge_ == 0) edge_ = strength;
    state_ = State::Pilot;
}

// One half of the tone. The clearest edge of the other way within the next two short halves
// or so ends it: about one short half on, the tone goes on from there; about two, the half
// is the first of a start bit.
void SampleByteReader::TellLock(std::vector<TapeEvent>& out) {
    TapeEvent event;
    event.Kind = TapeEventKind::PilotLocked;
    event.Position = pending_at_;
    event.ShortHalf16 = static_cast<std::uint32_t>((unit_fine_ * 16 + kFine / 2) / kFine);
    out.push_back(event);
    pending_lock_ = false;
}

void SampleByteReader::PilotStep(std::vector<TapeEvent>& out) {
    std::int64_t strength = 0;
    const std::uint64_t half = Units(1);
    // From half a short half to 2.2: the next edge but one of a tone lies further, even with
    // its halves a quarter short.
    const std::uint64_t next =
        BestEdge(at_ + (Units(27) + 10) / 20, (Units(17) + 10) / 20, -polarity_, strength);
    if (strength * 20 < edge_ * kFaintEdge) {
        // In heavy hiss a stray edge inside a long half may be clearer than the edge that
        // ends it (the machine's start halves run to 2.2 short halves, the far end of the
        // search): the half looked short or stretched, and no edge then ends the next one.
        // The last half may have begun a start bit (when the samples kept reach back as far
        // as a start bit placed there looks).
        if (last_half_at_ != 0 && last_half_at_ >= first_ + Keep()) {
            const std::uint64_t at = at_;
            const int polarity = polarity_;
            at_ = last_half_at_;
            polarity_ = last_half_polarity_;
            last_half_at_ = 0;
            std::uint64_t start = 0;
            // Only a start bit that begins where that half did, and clearly: a faint edge in
            // a tone is no sign of a byte, and hiss in the tone matches a byte's shape about
            // as well as a tone's, or a bit's halves early where a half has few samples.
            const int sign = StartBit(start, true);
            const std::uint64_t near = Units(1) / 4;
            if (sign != 0 && start + near >= at_ && start <= at_ + near) {
                BeginBytes(start, sign);
                return;
            }
            at_ = at;
            polarity_ = polarity;
        }
        // The tone faded (a dropout): its edges are sought afresh after it.
        at_ += half;
        state_ = State::FindEdge;
        return;
    }
    const std::int64_t length = static_cast<std::int64_t>(next - at_) * kFine;
    const std::int64_t off = length > unit_fine_ ? length - unit_fine_ : unit_fine_ - length;
    const bool steady = 4 * off <= unit_fine_;
    last_half_at_ = 0;
    if ((next - at_) * 2 >= half * 3) {
        std::uint64_t start = 0;
        const int sign = StartBit(start);
        if (sign != 0) {
            BeginBytes(start, sign);
            return;
        }
        // Hiss that swallowed an edge made a half of the tone look long: the tone goes on
        // from the edge found, which tells nothing of its speed.
        steady_ = 0;
        at_ = next;
        polarity_ = -polarity_;
        return;
    }
    Follow(edge_, strength, 4);
    // Only a steady half tells the speed: one that hiss stretched or cut would pull the grid
    // the bytes are read on off the tone's.
    if (steady) FollowSpeed(length, 5);
    if (noise_ * 100 >= edge_ * kHissyPercent) {
        last_half_at_ = at_;
        last_half_polarity_ = polarity_;
    }
    const std::uint64_t half_length = next - at_;
    if (steady && half_length >= taps_ + 4) {
        // The hiss on a steady level, as the bytes measure it on their 0s (two means of taps
        // apart at one level): here the middles of this half and of the next at its level.
        // Known from the tone on, the grid does not follow single hissy edges in the first bytes.
        const std::uint64_t middle = at_ + (half_length + taps_) / 2;
        const std::int64_t n = Z(middle) - Z(middle + 2 * half_length);
        Follow(noise_, n < 0 ? -n : n, 5);
    }
    steady_ = steady ? steady_ + 1 : 0;
    if (pending_lock_ && steady_ >= kLockSteady) TellLock(out);
    at_ = next;
    if (steady_ >= kSteadyHalves) settled_ = tone_at_ = at_;
    polarity_ = -polarity_;
}

// Where a long half ends the tone, the start bit is placed by the whole shape of what it
// begins rather than by single edges, which hiss moves. At every place from 6.5 short halves
// before the edge that began the long half to 1.5 after it (hiss may have hidden the start
// bit's own long half, and the long half found be the first data bit's), either way up, it
// matches two periods of the tone (short halves) and the start bit's two long halves, then
// the byte's other bits on the grid the tone's speed gives: each data bit by how clearly its
// middle edge tells 1 from 0, whichever it is, and the stop bits as 1s. So a start bit
// followed by 0s does not match as well an edge or a bit later, turned over, and a grid a
// half or a bit off does not frame the byte. Only a place where the level falls in the
// middle is a start bit (a 0, where a tone would rise again); the best of them is one when it
// matches better than the tone going on, its halves and eleven 1s, matches at its own best
// place, and else the best of those from 2.5 short halves before the edge on, when it does;
// otherwise hiss only made a half of the tone look long. `clearly`: only the best place, where
// its middle falls clearly and it matches the tone's match by a quarter more. Returns the
// polarity of the start bit's first edge, 0 for none, and where it begins. It looks as far
// as a byte after the edge, which the tone's steps wait for.
int SampleByteReader::StartBit(std::uint64_t& start, bool clearly) const {
    // The tone's two periods and the start bit, in short halves from two periods before the
    // place tried.
    std::array<std::int64_t, 9> bounds{};
    for (std::size_t k = 0; k < bounds.size(); ++k)
        bounds[k] = static_cast<std::int64_t>(Units(static_cast<std::int64_t>(k))) -
                    static_cast<std::int64_t>(Units(4));
    constexpr std::array<int, 8> kShape = {1, -1, 1, -1, 1, 1, -1, -1};
    // The same halves, had the tone gone on.
    constexpr std::array<int, 8> kTone = {1, -1, 1, -1, 1, -1, 1, -1};
    // Each bit's four short halves, from the place tried.
    std::array<std::array<std::int64_t, 5>, std::size_t{kBits}> quarters{};
    for (std::size_t k = 0; k < quarters.size(); ++k)
        for (std::size_t j = 0; j < 5; ++j)
            quarters[k][j] = static_cast<std::int64_t>(Units(static_cast<std::int64_t>(4 * k + j)));
    // The levels are those of the smoothed samples, whose mean ends at their place.
    const auto delay = static_cast<std::int64_t>(taps_ / 2);
    const std::uint64_t from = at_ - (Units(13) + 1) / 2;
    const std::uint64_t to = at_ + (Units(3) + 1) / 2;
    auto level = [&](std::uint64_t at, std::int64_t offset) {
        return std::int64_t{Z(static_cast<std::uint64_t>(static_cast<std::int64_t>(at) + offset + delay))};
    };
    auto sum = [&](std::uint64_t at, std::int64_t begin, std::int64_t end) {
        std::int64_t total = 0;
        for (std::int64_t i = begin; i < end; ++i) total += level(at, i);
        return total;
    };
    // At `from`: the shapes matched; each bit's middle (the level over its second short half
    // less that over its third, which falls for a 0 and rises for a 1) and its outer halves
    // (the first less the last, the same for either).
    std::int64_t shape = 0, tone = 0;
    for (std::size_t k = 0; k < kShape.size(); ++k) {
        const std::int64_t stretch = sum(from, bounds[k], bounds[k + 1]);
        shape += kShape[k] * stretch;
        tone += kTone[k] * stretch;
    }
    std::array<std::int64_t, std::size_t{kBits}> falls{}, outer{};
    for (std::size_t k = 0; k < falls.size(); ++k) {
        const auto& q = quarters[k];
        falls[k] = sum(from, q[1], q[2]) - sum(from, q[2], q[3]);
        outer[k] = sum(from, q[0], q[1]) - sum(from, q[3], q[4]);
    }
    // The best place of a start bit and its byte, by the middles alone: the machine's start
    // bits run long, which moves the outer halves of the bits after them off the grid. There,
    // how well the start bit and its byte match, outer halves too; and the best match of the
    // tone going on (its halves and eleven 1s) instead.
    std::int64_t best = 0, best_match = 0, best_tone = 0;
    std::uint64_t best_at = from;
    int sign = 0;
    std::int64_t best_fall = 0;
    // The same among the places near the edge alone (from 2.5 short halves before it): where
    // the best place further back is not one, the start bit may still lie there.
    const std::uint64_t near = at_ - (Units(5) + 1) / 2;
    std::int64_t near_best = 0, near_match = 0;
    std::uint64_t near_at = near;
    int near_sign = 0;
    for (std::uint64_t at = from;; ++at) {
        std::int64_t data = 0, stops = 0, outers = 0, ones = 0;
        for (std::size_t k = 1; k < falls.size(); ++k) {
            if (k <= 8) data += falls[k] < 0 ? -falls[k] : falls[k];
            else stops -= falls[k];
            outers += outer[k];
            ones += outer[k] - falls[k];
        }
        for (const int way : {1, -1}) {
            const std::int64_t place = way * (shape + stops) + data;
            if (way * falls[0] > 0 && (sign == 0 || place > best)) {
                best = place;
                best_match = place + way * outers;
                best_at = at;
                sign = way;
                best_fall = way * falls[0];
            }
            if (at >= near && way * falls[0] > 0 && (near_sign == 0 || place > near_best)) {
                near_best = place;
                near_match = place + way * outers;
                near_at = at;
                near_sign = way;
            }
            best_tone = std::max(best_tone, way * (tone + ones));
        }
        if (at == to) break;
        // One sample on: each stretch gains the sample at its end and loses the one at its start.
        for (std::size_t k = 0; k < kShape.size(); ++k) {
            const std::int64_t step = level(at, bounds[k + 1]) - level(at, bounds[k]);
            shape += kShape[k] * step;
            tone += kTone[k] * step;
        }
        for (std::size_t k = 0; k < falls.size(); ++k) {
            const auto& q = quarters[k];
            std::array<std::int64_t, 5> z{};
            for (std::size_t j = 0; j < 5; ++j) z[j] = level(at, q[j]);
            falls[k] += 2 * z[2] - z[1] - z[3];
            outer[k] += z[1] - z[0] - z[4] + z[3];
        }
    }
    if (clearly) {
        // Its middle falls by a tenth of a clear one at least (a clear fall over a short half
        // either side is half as large as a clear edge a short half long), and it matches
        // better than the tone by a quarter.
        const bool clear = best_fall * 20 >= edge_ * static_cast<std::int64_t>(unit_) &&
                           best_match * 4 > best_tone * 5;
        if (!clear) return 0;
        start = best_at;
        return sign;
    }
    if (best_fall > 0 && best_match > best_tone) {
        start = best_at;
        return sign;
    }
    if (near_sign == 0 || near_match <= best_tone) return 0;
    start = near_at;
    return near_sign;
}

// Bytes after a tone too short to prove itself: it was no pilot, and is not told.
void SampleByteReader::BeginBytes(std::uint64_t start, int sign) {
    pending_lock_ = false;
    last_half_at_ = 0;
    at_ = start;
    phase16_ = 0;
    polarity_ = sign;
    state_ = State::Bytes;
    BeginByte();
}

// No steady stretch of the tone for longer than a dropout: it broke off before any byte.
void SampleByteReader::LoseTone(std::vector<TapeEvent>& out) {
    settled_ = std::max(settled_, tone_at_);
    state_ = State::Idle;
    // A tone after bytes that never proved steady was hiss, and is not told.
    if (pending_lock_) {
        pending_lock_ = false;
        return;
    }
    TapeEvent event;
    event.Kind = TapeEventKind::PilotLost;
    event.Position = tone_at_;
    out.push_back(event);
}

void SampleByteReader::BitStep(std::vector<TapeEvent>& out) {
    std::int64_t strength = 0;
    // The grid in 1/16 samples: a step of a fraction of a sample is kept, not rounded away.
    const std::int64_t start16 = static_cast<std::int64_t>(at_) * 16 + phase16_;
    const bool hissy = noise_ * 100 >= edge_ * kHissyPercent;
    // In heavy hiss a start bit is expected as long as start bits have run (the machine's run
    // long), the grid going only halfway to the edges found.
    const std::int64_t plain16 = start16 + bit16_;
    const std::int64_t expected16 = plain16 + (hissy && bit_ == 0 ? start_long16_ : 0);
    const auto expected = static_cast<std::uint64_t>((expected16 + 8) / 16);
    // The edge is sought as far from where it is expected as the last edges strayed, and
    // further where it lies at the end of that reach.
    const std::uint64_t widest = widest_;
    const std::uint64_t reach =
        std::min(widest, std::uint64_t{3} + static_cast<std::uint64_t>(3 * stray16_ / 16));
    // In heavy hiss the bit's end is placed by the rise and the middle edge together (see
    // below): the pair is summed with each rise as the rises are compared, for a middle edge
    // either way, the bit's value being judged only once the rise is found.
    std::uint64_t end = 0;
    std::ptrdiff_t paired_rising = 0, paired_falling = 0;
    if (hissy) {
        // On a tie the place nearer where the end is expected, and of two as near the
        // earlier, as BestEdge.
        const PairedEdges found = search_.Paired(At(expected), reach,
                                                 static_cast<std::ptrdiff_t>(Units(2)), Shape(), polarity_);
        paired_rising = found.WithRisingMiddle;
        paired_falling = found.WithFallingMiddle;
        end = static_cast<std::uint64_t>(static_cast<std::int64_t>(expected) + found.Rise.Offset);
        strength = found.Rise.Strength;
    } else {
        end = BestEdge(expected, reach, polarity_, strength);
    }
    if (reach < widest && (end == expected - reach || end == expected + reach))
        end = BestEdge(expected, widest, polarity_, strength);
    const bool clear = strength * 20 >= edge_ * kFaintEdge;
    const std::int64_t off16 = static_cast<std::int64_t>(end) * 16 - expected16;
    if (clear) {
        // How far the edge strays, in whole samples as it is sought.
        const std::int64_t off = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(expected);
        Follow(stray16_, 16 * (off < 0 ? -off : off), 4);
    }
    std::int64_t end16 = static_cast<std::int64_t>(end) * 16;
    if (!clear) {
        end16 = expected16;
    } else if (hissy) {
        // Hiss moves the edge found more than the tape moves the edge: the grid goes only
        // halfway to it, kept to a sixteenth of a sample so that small steps add up.
        end16 = expected16 + off16 / 2;
    }
    // The nearest sample to the middle, the earlier of two as near.
    std::int64_t middle = polarity_ * Edge(static_cast<std::uint64_t>((start16 + end16 + 15) / 32));
    bool one = middle > 0;
    if (clear && hissy) {
        // A single edge in heavy hiss strays by samples, and the machine's start bits run
        // long: the bit's end is placed by its last two edges together, the rise that ends it
        // and, two short halves before, its middle edge the way the bit reads (the second half
        // of the last period has the same length either way). The rise counts twice, being
        // the edge that is sought; the grid again goes only halfway.
        const std::ptrdiff_t best = one ? paired_rising : paired_falling;
        const std::int64_t pair16 = (static_cast<std::int64_t>(expected) + best) * 16;
        end16 = expected16 + (pair16 - expected16) / 2;
        if (bit_ == 0) FollowStartLength(pair16 - plain16);
        // The middle is judged again between the bit's ends as now placed: a hissy rise
        // sought alone moved it by as much as a quarter of the way to a stray edge.
        // Where a short half spans kSpreadMiddleUnit samples or more, over the three places
        // nearest the middle: a grid a sample off in heavy hiss misjudges a middle that sits
        // near its decision point, one sample on reads it. With fewer samples to a half the
        // places either side reach into the next half's edge.
        const auto centre = static_cast<std::uint64_t>((start16 + end16 + 15) / 32);
        middle = unit_ >= kSpreadMiddleUnit
                     ? polarity_ * (Edge(centre - 1) + Edge(centre) + Edge(centre + 1)) / 3
                     : polarity_ * Edge(centre);
        one = middle > 0;
    }
    // Its size either way, |middle|, by arithmetic: a branch on its sign, which the data would
    // mislead at every other bit, would hold up the next bit's search.
    const std::int64_t sign = middle >> 63;
    const std::int64_t size = (middle ^ sign) - sign;
    // The bit's margin, size against a clear edge up to 1, as a fraction: the byte's weakest
    // is divided out once, when the byte is made (rounding keeps the order of fractions, so it
    // is the least of the bits' margins as they would be divided one by one).
    std::int64_t num = 0, den = 1;
    if (edge_ > 0) {
        num = std::min(size, edge_);
        den = edge_;
    }
    if (!clear && num * kGuessedEndDen > kGuessedEndNum * den) {
        num = kGuessedEndNum;
        den = kGuessedEndDen;
    }
    // Here and below, what the bit's value decides is chosen without a branch too.
    const bool weaker = num * weakest_den_ < weakest_num_ * den;
    weakest_num_ = weaker ? num : weakest_num_;
    weakest_den_ = weaker ? den : weakest_den_;
    ones_ += one ? 1 : 0;
    sure_sum_ += std::min(size, 2 * edge_);
    // A start or stop bit the wrong way frames the byte wrong when it reads clearly so; one
    // whose middle sits at its decision point tells nothing of the framing, and leaves the
    // byte no margin.
    const bool unclear = size * 20 < edge_ * kUnclearFraming;
    if (bit_ == 0 || bit_ > 8) {
        const bool wrong = bit_ == 0 ? one : !one;
        if (wrong && unclear) {
            weakest_num_ = 0;
            weakest_den_ = 1;
        }
        framing_ = framing_ | (wrong & !unclear);
    } else {
        bits_ = static_cast<std::uint16_t>(bits_ | (one ? 1u : 0u) << (bit_ - 1));
    }
    if (clear) {
        // The hiss on a 0's level.
        const std::int64_t n = Z(at_ + taps_ + 1) - Z(at_ + 2 * taps_ + 1);
        noise_ += one ? 0 : StepTowards(noise_, n < 0 ? -n : n, 5);
        Follow(edge_, strength, 4);
        if (bit_ > 0) FollowSpeed((end16 - start16) * kFine / 64, 4);
    }
    at_ = static_cast<std::uint64_t>(end16 / 16);
    phase16_ = end16 % 16;
    if (++bit_ == kBits) EndByte(out);
}

void SampleByteReader::EndByte(std::vector<TapeEvent>& out) {
    const bool quiet = sure_sum_ * 20 < edge_ * kQuiet * kBits;
    const bool back = !framing_ && sure_sum_ * 20 >= edge_ * kBack * kBits;
    if (!quiet && ones_ == kBits) {
        // Eleven 1s where a byte should be, its start bit too: a pilot tone, which goes on;
        // the bytes before it (not those held in a quiet before it) have ended, and the tone
        // is followed as a new one.
        if (bytes_ > 0) {
            EndBytes(true, held_count_ > 0 ? held_[0].Position : byte_start_, out);
            // Told as locked once it proves a steady tone, and not at all if it was hiss.
            pending_lock_ = true;
            pending_at_ = byte_start_;
            armed_fine_ = unit_fine_;
            bytes_ = 0;
        }
        state_ = State::Pilot;
        steady_ = 0;
        settled_ = tone_at_ = at_;
        return;
    }
    // After a quiet, one good byte alone may be hiss: the signal is back with two in a row.
    const bool first_back = held_count_ > 0 && back && !back_pending_;
    if (quiet || (held_count_ > 0 && !back) || first_back) {
        // The line is quiet. Before any byte that is no byte; after bytes it may be a
        // dropout, and the grid goes on through it: the bytes read there are held until the
        // signal comes back, and dropped when the quiet lasts longer than any dropout.
        if (bytes_ == 0) {
            state_ = State::FindEdge;
        } else if (held_count_ == kHeldBytes) {
            EndHeld(out);
        } else {
            back_pending_ = first_back;
            held_[held_count_] = MadeByte();
            held_[held_count_++].Damaged = !first_back;
            BeginByte();
        }
        return;
    }
    // The signal is back: the bytes held over the quiet before it are given.
    GiveHeld(held_count_, out);
    out.push_back(MadeByte());
    ++bytes_;
    BeginByte();
}

// The first `count` bytes held, as decoded; those read over the quiet with no margin.
void SampleByteReader::GiveHeld(std::size_t count, std::vector<TapeEvent>& out) {
    for (std::size_t i = 0; i < count; ++i) {
        TapeEvent held = held_[i];
        if (held.Damaged) {
            held.Margin = 0.0f;
            held.Doubtful = true;
        }
        out.push_back(held);
    }
    bytes_ += count;
    held_count_ = 0;
    back_pending_ = false;
}

// The quiet lasted: the bytes ended where it began. A good byte right after a dropout's
// length of it was the last one the tape held, and is given with those before it.
void SampleByteReader::EndHeld(std::vector<TapeEvent>& out) {
    std::size_t good = 0;
    while (good < held_count_ && held_[good].Damaged) ++good;
    if (good < held_count_ && good <= kDropoutBytes) {
        const std::size_t count = good + 1;
        const std::uint64_t end = count < held_count_ ? held_[count].Position : byte_start_;
        GiveHeld(count, out);
        EndBytes(false, end, out);
        return;
    }
    EndBytes(false, held_[0].Position, out);
}

TapeEvent SampleByteReader::MadeByte() const {
    TapeEvent event;
    event.Kind = TapeEventKind::Byte;
    event.Position = byte_start_;
    event.Value = static_cast<std::uint8_t>(bits_);
    event.FramingError = framing_;
    event.Margin = framing_ ? 0.0f
                            : static_cast<float>(weakest_num_) / static_cast<float>(weakest_den_);
    event.Doubtful = event.Margin < kDoubtfulMargin;
    event.StartHigh = polarity_ > 0;
    return event;
}

// A byte whose start bit begins at the edge the next bit begins at.
void SampleByteReader::BeginByte() {
    byte_start_ = at_;
    // Until a first byte is read the tone may still turn out lost where it was last steady,
    // and the bytes may still end where a quiet began.
    if (bytes_ > 0 && held_count_ == 0) settled_ = byte_start_;
    bit_ = 0;
    bits_ = 0;
    sure_sum_ = 0;
    ones_ = 0;
    weakest_num_ = 1;
    weakest_den_ = 1;
    framing_ = false;
}

void SampleByteReader::EndBytes(bool pilot_follows, std::uint64_t at,
                                std::vector<TapeEvent>& out) {
    TapeEvent event;
    event.Kind = TapeEventKind::BytesEnded;
    event.Position = at;
    event.PilotFollows = pilot_follows;
    out.push_back(event);
    settled_ = at;
    bytes_ = 0;
    held_count_ = 0;
    back_pending_ = false;
    state_ = State::Idle;
}

}  // namespace korvel::rescue
