#pragma once
// Bytes read by half periods, after a pilot tone that armed it: the reader for tones whose
// halves have too few samples for the reading of the samples themselves. From the tone's speed
// it reads bytes: a start bit (two long halves), eight data bits least significant first and
// two stop bits, where a 1 is four short halves and a 0 two long ones. Working on halves, not
// whole periods, makes the reading the same for either polarity. A half period at least 3.5
// short halves long is silence, but a silence of up to kToneDropoutHalves short halves is a
// dropout of the tape: inside a pilot tone the tone goes on; inside the bytes the tape ran on
// under it, so the bytes whose place it covered are given damaged (framing errors, no margin)
// and reading goes on at the next byte. The speed follows the tone, then the data bits too, so
// a tape that wows stays read.
// A data bit is judged by the sum of its first two halves, about 2 short halves for a 1 and 4
// for a 0: the sum moves only with its two outer edges, against a margin twice a single
// half's, so hiss that shifts edges misjudges it far less often; a 1 then checks the sum of
// its second pair. Every byte is graded by its weakest half or pair (see TapeEvent::Margin); one
// with a half period or a pair close to its decision point is doubtful.
// Hiss that splits a half with a spike or swallows a short one is read back into the halves
// the tape held, inside a pilot tone, a bit or a start bit alike, so the bytes after keep
// their places; every byte mended so is doubtful.
// It disarms after the half that ends its reading: silence after the bytes or the tone, or a
// tone after the bytes (kResumeHalves short halves), which it hands back in ToneFollowing. It
// reads whole halves only, so it is settled at the end of the last one read and looks at no
// half past it; it takes no samples.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rescue/decode/byte_reader.h"
#include "rescue/decode/pilot_tone.h"
#include "rescue/decode/tape_events.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

class HalfPeriodReader final : public ByteReader {
public:
    // Short halves after a byte that mean a pilot tone has begun again.
    static constexpr std::uint32_t kResumeHalves = 32;

    void Arm(const PilotTone& tone) override;
    bool Armed() const override { return state_ != State::Idle; }
    void Take(const SmoothedSamples&) override {}
    std::size_t Read(std::span<const HalfPeriod> halves, std::uint64_t halves_end,
                     std::vector<TapeEvent>& out) override;
    std::uint64_t HalvesTo() const override { return pos_; }
    bool LookedPastHalves() const override { return false; }
    std::optional<PilotTone> ToneFollowing() const override { return following_; }
    bool Finish(std::vector<TapeEvent>& out) override;

private:
    enum class State : std::uint8_t { Idle, Pilot, StartSecond, Bits, BetweenBytes, Resync };
    enum class Kind : std::uint8_t { Short, Long, Silence };

    static constexpr std::int64_t kFine = PilotTone::kFine;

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
    void Disarm();
    void LoseTone(std::uint64_t position, std::vector<TapeEvent>& out);
    void NoteBetween(std::uint64_t length, bool high);
    void GiveUnread(std::uint64_t position, std::uint8_t value, bool damaged,
                    std::vector<TapeEvent>& out) const;
    void Gap(std::uint64_t gap_end, std::uint64_t from, bool inside, std::vector<TapeEvent>& out);

    State state_ = State::Idle;
    std::uint64_t pos_ = 0;  // where the half being looked at begins
    std::optional<PilotTone> following_;  // a tone after the bytes, handed back

    // The speed learned from the pilot tone, then followed: a short half in 1/kFine samples,
    // fine enough that the running averages move by every half, and in 1/16 samples as the
    // events tell it.
    std::int64_t short_fine_ = 0;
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
