#pragma once
// Bytes read straight from the smoothed samples, bit by bit on a grid that every bit's last
// edge sets again. Where hiss adds and swallows edges, a reading by half periods loses its
// place; this one asks of each bit only what tells a 1 from a 0: the edge in its middle,
// which rises for a 1 (the end of its first period) and falls for a 0 (the middle of its one
// long period), judged from the level on either side of it, about a short half each. The bit
// ends at the next rising edge, sought near where its speed puts it; a faint edge there
// (a dropout) leaves the bit its expected length; in heavy hiss the end is placed by that
// rise and the bit's middle edge together, the grid moves only halfway to it, and the middle
// is judged again between the bit's ends so placed, averaged over the three places nearest
// the middle where a short half spans 10 samples or more (the grid strays by a sample); there
// a start bit is expected as much longer than a bit as start bits have run (the machine's run
// long), which it follows.
// "Rising" is towards the level that every period begins at, which a start bit shows: the
// first long half after a pilot tone.
//
// Armed at a pilot tone, it follows the tone edge by edge, learning its speed from the steady
// halves, until an edge begins a long half (in heavy hiss, or a half after which no edge ends
// the next, where a stray edge cut a long half short, when a start bit placed there matches
// clearly better than the tone). Hiss moves single edges, so the start bit is then placed by
// matching the tone's last two periods, the start bit and the byte's framing on the tone's grid
// at every place near that edge (back as far as a bit before it), either way up; the best place
// whose middle edge reads a 0 begins the bytes when it matches better than the tone going on,
// and otherwise the long half was hiss inside the tone. It reads bytes: a start bit, eight data
// bits least significant first, two stop bits. A byte whose bits all sit near their decision
// point is no byte but the line gone quiet; eleven 1s, the start bit among them, are a pilot
// tone. Either ends the bytes; a tone is followed on (it is told as locked), the quiet
// disarms. A tone that gives no steady halves for longer than a dropout lasts is lost (told,
// and it disarms). Every byte is graded by its
// weakest bit: the middle edge against a clear one, at most a half where the edge ending
// the bit was too faint to find, 0 with a wrong start or stop bit: a framing error where it
// reads clearly wrong, and only doubtful where its middle sits at its decision point. Below
// kDoubtfulMargin (a middle edge under 0.35 of a clear one) the byte is doubtful.
//
// Once armed it reads as far as the samples taken go, on its own: what it reads and where it
// stops depend on the samples alone, never on how they were split into calls. Disarmed, it
// keeps only the last kIdleKeep samples before those taken last, for a tone that arms there.
// As a ByteReader it reads no half: it is done with the halves that end where it has settled,
// looks into the one running there, and hands no tone back (it follows a tone after bytes
// itself).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rescue/decode/byte_reader.h"
#include "rescue/decode/edge_search.h"
#include "rescue/signal/signal_front_end.h"
#include "rescue/decode/tape_events.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

class SampleByteReader final : public ByteReader {
public:
    // Samples kept while disarmed, before the first one taken last: a tone is armed no
    // further back than that.
    static constexpr std::uint64_t kIdleKeep = 16384;

    // `search` finds the clearest edges (any version reads the same bytes).
    explicit SampleByteReader(EdgeSearch search = EdgeSearch::Best()) : search_(search) {}

    // Whether a tone of this speed, over smoothing of `taps` samples, has enough samples to a
    // half period for the grid; slower sample rates are left to the reading by halves.
    static bool CanRead(std::uint32_t short_half16, unsigned taps);

    // Follows a pilot tone of this speed from `position` on, to its bytes.
    void Arm(std::uint32_t short_half16, std::uint64_t position);
    bool Armed() const override { return state_ != State::Idle; }
    // The samples it holds: armed, those from a little before the edge it reads; disarmed,
    // at most kIdleKeep before the ones taken last, whatever the line holds.
    std::size_t Kept() const { return static_cast<std::size_t>(end_ - first_); }
    // The smoothing of the samples fed, 0 before any.
    unsigned Taps() const { return taps_; }
    // Nothing it has still to tell lies before this: what it read so far is settled up to
    // here. Once it has disarmed, the end of the samples it looked at to disarm, which lies
    // inside the samples taken last: the hunt for the next tone goes on past there.
    std::uint64_t SettledTo() const { return settled_; }

    // Takes the next smoothed samples, which follow the ones taken before.
    void Take(const SmoothedSamples& samples) override;
    // While armed, reads as far as the samples taken go and appends the events: Byte,
    // BytesEnded when the bytes stop, PilotLocked when a tone follows them, PilotLost when a
    // tone fades before any byte. Stops where it disarms.
    void Read(std::vector<TapeEvent>& out);
    // Both.
    void Feed(const SmoothedSamples& samples, std::vector<TapeEvent>& out) {
        Take(samples);
        Read(out);
    }
    // The recording has ended: reads the bits the last samples complete, and disarms. True
    // when it ended inside a byte.
    bool Finish(std::vector<TapeEvent>& out) override;

    // As a ByteReader: armed at the tone's speed from where the halves that found it end.
    void Arm(const PilotTone& tone) override {
        if (Armed()) return;
        Arm(tone.ShortHalf16, tone.ReadFrom);
        halves_to_ = tone.ReadFrom;
    }
    // Reads as far as the samples go; done with the halves that end by SettledTo(). They are
    // counted back from the last, whose end is known: only the few past where it settled are
    // looked at, so that the halves of a body it reads never reach this core's cache.
    std::size_t Read(std::span<const HalfPeriod> halves, std::uint64_t halves_end,
                     std::vector<TapeEvent>& out) override {
        Read(out);
        std::size_t done = halves.size();
        std::uint64_t to = halves_end;
        while (done > 0 && to > settled_) to -= halves[--done].Length;
        if (done > 0) halves_to_ = to;
        return done;
    }
    std::uint64_t HalvesTo() const override { return halves_to_; }
    bool LookedPastHalves() const override { return true; }
    std::optional<PilotTone> ToneFollowing() const override { return std::nullopt; }

private:
    enum class State : std::uint8_t { Idle, FindEdge, Pilot, Bytes };
    static constexpr std::int64_t kFine = 1024;
    // The farthest an edge is sought from where it is expected, in samples.
    static constexpr std::size_t kMaxReach = kEdgeSearchMaxReach;

    std::int64_t Z(std::uint64_t position) const;
    const Sample* At(std::uint64_t position) const { return kept_.data() + (position - first_); }
    // An edge as the speed and the smoothing read now: the level over the short half after a
    // place less the level over the one before (see EdgeShape).
    EdgeShape Shape() const {
        return {static_cast<std::ptrdiff_t>(unit_), static_cast<std::ptrdiff_t>(taps_), middle_};
    }
    // Largest where the line rises at `at`.
    std::int64_t Edge(std::uint64_t at) const { return EdgeAt(At(at), Shape()); }
    std::uint64_t Units(std::int64_t count) const;
    std::uint64_t Needed() const;
    std::uint64_t Keep() const;
    std::uint64_t BestEdge(std::uint64_t centre, std::uint64_t reach, int polarity,
                           std::int64_t& strength) const;
    void Advance(std::vector<TapeEvent>& out);
    void Trim();
    void KeepTo(std::uint64_t end);
    void FindEdge();
    void PilotStep(std::vector<TapeEvent>& out);
    void TellLock(std::vector<TapeEvent>& out);
    int StartBit(std::uint64_t& start, bool clearly = false) const;
    void LoseTone(std::vector<TapeEvent>& out);
    void BitStep(std::vector<TapeEvent>& out);
    void BeginBytes(std::uint64_t start, int sign);
    void BeginByte();
    void EndByte(std::vector<TapeEvent>& out);
    TapeEvent MadeByte() const;
    void GiveHeld(std::size_t count, std::vector<TapeEvent>& out);
    void EndHeld(std::vector<TapeEvent>& out);
    void EndBytes(bool pilot_follows, std::uint64_t at, std::vector<TapeEvent>& out);
    void Follow(std::int64_t& average, std::int64_t value, int shift) const;
    void FollowSpeed(std::int64_t length_fine, int shift);
    void FollowStartLength(std::int64_t longer16);
    void SetUnit(std::int64_t fine);

    EdgeSearch search_;
    State state_ = State::Idle;
    // The smoothed samples from position first_ to end_, then kEdgeSearchSlack zeros that the
    // vector searches may read.
    std::vector<Sample> kept_;
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
    std::uint64_t taken_from_ = 0;  // the first sample taken last
    unsigned taps_ = 0;

    std::int64_t unit_fine_ = 0;   // a short half, in 1/kFine samples, followed
    std::int64_t armed_fine_ = 0;  // the tone's, which it stays within a quarter of
    std::uint64_t unit_ = 0;       // a short half, in whole samples
    std::int64_t bit16_ = 0;       // a bit, in 1/16 samples
    std::uint64_t widest_ = 0;     // the farthest a bit's end is sought
    std::uint64_t ahead_ = 0;      // the samples a step needs past its first edge
    std::uint64_t tone_ahead_ = 0; // the same in a tone, whose end may begin a byte
    std::ptrdiff_t middle_ = 0;    // where a third mean begins inside a half, 0 for none
    std::int64_t edge_ = 0;       // the size of a clear edge, followed
    std::int64_t noise_ = 0;      // the hiss on a steady level, followed
    std::int64_t stray16_ = 0;    // how far bit ends lie from where expected, in 1/16 samples
    std::int64_t start_long16_ = 0;  // in heavy hiss, how much longer start bits run, followed
    std::uint64_t at_ = 0;        // the edge the next half or bit begins at
    std::int64_t phase16_ = 0;    // in the bytes, where past at_ it lies, in 1/16 samples
    int polarity_ = 1;            // +1 when that edge rises in the samples

    // The byte being read.
    std::uint64_t byte_start_ = 0;
    int bit_ = 0;  // 0 the start bit, 1 to 8 data, 9 and 10 stop
    std::uint16_t bits_ = 0;
    std::int64_t sure_sum_ = 0;  // the bits' middles, added
    int ones_ = 0;               // the bits that read as 1, the start bit too
    // Its weakest bit's margin, as a fraction.
    std::int64_t weakest_num_ = 1;
    std::int64_t weakest_den_ = 1;
    bool framing_ = false;
    std::uint64_t bytes_ = 0;  // bytes given since the pilot tone
    // Bytes read over a quiet line after bytes, until the signal comes back.
    static constexpr std::size_t kHeldBytes = 16;
    std::array<TapeEvent, kHeldBytes> held_{};
    std::size_t held_count_ = 0;
    bool back_pending_ = false;  // the last one held was a good byte (not Damaged)
    // The bytes a dropout lasts at most (30 ms).
    static constexpr std::size_t kDropoutBytes = 3;
    std::uint64_t settled_ = 0;
    std::uint64_t halves_to_ = 0;  // where the halves it is done with end
    // The tone: the edge after its last steady stretch, and the steady halves in a row so far.
    std::uint64_t tone_at_ = 0;
    bool pending_lock_ = false;    // a tone after bytes, not yet told: where it began
    std::uint64_t pending_at_ = 0;
    int steady_ = 0;
    // In heavy hiss, where the tone's last half began (0 for none), and that edge's polarity.
    std::uint64_t last_half_at_ = 0;
    int last_half_polarity_ = 1;
};

}  // namespace korvel::rescue
