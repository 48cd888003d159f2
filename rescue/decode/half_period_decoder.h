#pragma once
// Half periods to tape events. It hunts for a pilot tone (a long run of short half periods of
// steady length), learns the speed from it, and from then on reads bytes: a start bit (two
// long halves), eight data bits least significant first and two stop bits, where a 1 is four
// short halves and a 0 two long ones. Working on halves, not whole periods, makes the reading
// the same for either polarity. A half period at least 3.5 short halves long is silence, but
// a silence of up to kDropoutHalves short halves is a dropout of the tape: inside a pilot tone
// the tone goes on; inside the bytes the tape ran on under it, so the bytes whose place it
// covered are given damaged (framing errors, no margin) and reading goes on at the next byte.
// Only a pilot locks: a tone within the machine's range that comes back in step after each
// fade, judged by the length of the steady halves counted before it. The speed follows the data bits too, so a tape that wows stays read.
// A data bit is judged by the sum of its first two halves, about 2 short halves for a 1 and 4
// for a 0: the sum moves only with its two outer edges, against a margin twice a single
// half's, so hiss that shifts edges misjudges it far less often; a 1 then checks the sum of
// its second pair. Every byte is graded by its weakest half or pair (see TapeEvent::Margin); one
// with a half period or a pair close to its decision point is doubtful.
// Hiss that splits a half with a spike or swallows a short one is read back into the halves
// the tape held, inside a pilot tone, a bit or a start bit alike, so the bytes after keep
// their places; every byte mended so is doubtful.
#include <cstdint>
#include <span>
#include <vector>

#include "rescue/signal/signal_front_end.h"
#include "rescue/decode/tape_events.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

class HalfPeriodDecoder {
public:
    // Short halves in a row, each within a quarter of their running average, that make a
    // pilot tone. Real pilots have 5,000 or more; a glitch-free stretch of bits has few.
    static constexpr std::uint32_t kLockHalves = 512;
    // Short halves after a byte that mean a pilot tone has begun again.
    static constexpr std::uint32_t kResumeHalves = 32;
    // The longest silence inside a pilot tone that is a dropout, not its end, in short halves.
    static constexpr std::uint32_t kDropoutHalves = 96;
    // Steady halves a run needs before a dropout or a few halves of hiss no longer break it.
    static constexpr std::uint32_t kDropoutRun = 64;
    // Steady halves counted in a row that tell the tone's half better than its running average.
    static constexpr std::int64_t kGridHalves = 16;
    // At most one group of halves mended per this many halves of a run.
    static constexpr std::uint32_t kHalvesPerMend = 16;
    // The tones a pilot may have, in Hz: the machine's normal (about 1.47-1.57 kHz) and fast
    // mode (about 2.67 kHz), on a tape up to a quarter off speed.
    static constexpr int kLowestTone = 1080;
    static constexpr int kHighestTone = 3400;

    // At `rate` samples a second only a tone within the pilots' range locks; with 0 (the
    // rate unknown) any tone of at least two samples a half does.
    explicit HalfPeriodDecoder(int rate = 0);

    // Appends the events of these halves, which follow the ones fed before.
    void Feed(std::span<const HalfPeriod> halves, std::vector<TapeEvent>& out);
    // The same, up to the first half that makes an event; returns how many halves it took.
    std::size_t FeedToEvent(std::span<const HalfPeriod> halves, std::vector<TapeEvent>& out);
    // Passes over the halves that end by `position` (read elsewhere); returns how many.
    std::size_t SkipTo(std::span<const HalfPeriod> halves, std::uint64_t position);
    // Hunts afresh for a tone from the position reached. The half fed next, which may have
    // begun before that position, counts towards no tone.
    void Restart();
    // The channel position after the halves fed.
    std::uint64_t Position() const { return pos_; }
    // The recording has ended after the halves fed.
    void Finish(std::vector<TapeEvent>& out);

private:
    enum class State : std::uint8_t { Hunt, Pilot, StartSecond, Bits, BetweenBytes, Resync };
    enum class Kind : std::uint8_t { Short, Long, Silence };

    static constexpr std::int64_t kFine = 1024;

    Kind Classify(std::uint64_t length) const;
    void SetSpeed(std::int64_t fine);
    float HalfMargin(std::uint64_t length) const;
    float PairMargin(std::uint64_t sum) const;
    void Weigh(float margin);
    bool PairIsShort(std::uint64_t sum) const;
    bool PairNearDecision(std::uint64_t sum) const;
    bool IsDropout(std::uint64_t length) const;
    void FollowSpeed(bool short_pair, std::uint64_t sum);
    void OnHalf(const HalfPeriod& half, std::vector<TapeEvent>& out);
    void Hunt(std::uint64_t length, bool high, std::vector<TapeEvent>& out);
    bool NearUnits(std::int64_t fine, std::int64_t units) const;
    bool MendOdd(std::int64_t fine);
    bool IsSpike(std::uint64_t length) const;
    bool IsLongHalf(std::uint64_t length) const;
    bool IsSwallowed(std::uint64_t length) const;
    bool Bits(Kind kind, const HalfPeriod& half, std::vector<TapeEvent>& out);
    bool Settle(Kind kind, std::uint64_t length, std::uint64_t end, std::vector<TapeEvent>& out);
    void Step(Kind kind, std::uint64_t length, std::uint64_t end, std::vector<TapeEvent>& out);
    void JudgePair(std::uint64_t end, std::vector<TapeEvent>& out);
    bool StartPairIsLong(std::uint64_t second) const;
    void BeginByte(bool from_pilot, bool high, std::uint64_t first);
    void BeginBits();
    void FinishBit(bool one, std::uint64_t end, std::vector<TapeEvent>& out);
    void EndBytes(bool pilot_follows, std::vector<TapeEvent>& out);
    // The hunt for a tone begins afresh.
    void HuntAgain();
    void TellTone(TapeEventKind kind, std::uint64_t position, std::vector<TapeEvent>& out) const;
    void NoteBetween(std::uint64_t length, bool high);
    void Gap(std::uint64_t gap_end, std::uint64_t from, bool inside, std::vector<TapeEvent>& out);

    State state_ = State::Hunt;
    bool pass_next_ = false;  // the next half is passed over (see Restart)
    std::uint64_t pos_ = 0;  // where the half being looked at begins

    // Hunting: the run of steady halves so far.
    std::uint64_t run_count_ = 0;
    std::int64_t run_fine_ = 0;  // their running average, in 1/kFine samples
    std::uint64_t run_start_ = 0;
    std::uint64_t steady_start_ = 0;  // where its last steady half began, and at which level
    bool steady_high_ = false;
    // The steady halves in a row, none mended, from grid_start_ to steady_start_: how long
    // the tone's halves are over them, for the step a dropout must come back in. Below 0 the
    // count begins afresh at the next steady half.
    std::uint64_t grid_start_ = 0;
    std::int64_t grid_halves_ = 0;
    // Hiss inside a run: halves off the average, held until together they make whole ones.
    std::int64_t odd_fine_ = 0;
    std::uint64_t odd_count_ = 0;
    std::uint64_t mended_ = 0;  // groups mended in this run

    // The speed learned from the pilot tone, then followed: a short half in 1/kFine samples,
    // fine enough that the running averages move by every half, and in 1/16 samples as the
    // events tell it.
    std::int64_t short_fine_ = 0;
    // The shortest and longest short half a pilot may have, in 1/kFine samples.
    std::int64_t lowest_fine_ = 0;
    std::int64_t highest_fine_ = 0;
    std::uint32_t short16_ = 0;
    std::int64_t pilot_fine_ = 0;  // the speed at the pilot's end

    // The byte being read.
    bool from_pilot_ = false;
    std::uint64_t byte_start_ = 0;
    std::uint8_t bit_ = 0;           // 0 to 7 data, 8 and 9 stop
    std::uint8_t halves_in_bit_ = 0;
    std::uint64_t pair_first_ = 0;  // the first half of the pair being read, the start bit's too
    std::uint64_t pair_second_ = 0;
    bool pair_closed_ = false;      // both halves read, the pair not yet judged
    std::uint64_t held_spike_ = 0;  // a spike, until the half after it shows where it goes
    std::uint64_t held_piece_ = 0;  // a spike before the held one, a piece of the half after
    std::uint8_t carried_ = 0;  // halves of the next bit read with this one's last
    bool long_bit_ = false;
    std::uint8_t value_ = 0;
    bool error_ = false;
    bool doubtful_ = false;  // hiss was mended inside it
    float margin_ = 1.0f;    // its weakest half or pair
    bool start_high_ = false;

    // After a byte: the short halves before the next start bit.
    std::uint64_t last_byte_end_ = 0;  // where the last byte given ended
    std::uint64_t resync_to_ = 0;      // after a dropout, where the next byte is due
    std::uint64_t shorts_between_ = 0;
    std::uint64_t shorts_start_ = 0;
    HalfPeriod first_between_;  // the first of them
    // Every half after a byte, spikes included: how many, their sum, where and at which level
    // the first began.
    std::uint64_t between_count_ = 0;
    std::uint64_t between_sum_ = 0;
    std::uint64_t between_start_ = 0;
    bool between_high_ = false;
};

}  // namespace korvel::rescue
