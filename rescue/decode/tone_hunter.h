#pragma once
// Half periods to pilot tones: the hunt for a long run of short halves of steady length,
// apart from reading any byte. It tells where the run began and the speed learnt from it,
// and stops at the half that proves it a pilot; a byte reader reads on from there, and the
// hunt begins afresh wherever that reader hands the channel back.
// Only a pilot locks: a tone within the machine's range that comes back in step after each
// fade, judged by the length of the steady halves counted before it. A silence of up to
// kToneDropoutHalves short halves inside a run under way is a dropout of the tape, and the run
// goes on after it. Hiss that splits a half with a spike, moves an edge or swallows a half is
// read back into the halves the tape held, a few times a run, so that a hissy pilot still locks
// where it began.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "rescue/decode/pilot_tone.h"
#include "rescue/signal/signal_front_end.h"

namespace korvel::rescue {

class ToneHunter {
public:
    // Short halves in a row, each within a quarter of their running average, that make a
    // pilot tone. Real pilots have 5,000 or more; a glitch-free stretch of bits has few.
    static constexpr std::uint32_t kLockHalves = 512;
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
    explicit ToneHunter(int rate = 0);

    // Hunts on through these halves, which follow the ones fed before, up to the half that
    // locks a tone, told in `tone`; returns how many halves it took. Once a tone is told, the
    // hunt is over until Restart.
    std::size_t Hunt(std::span<const HalfPeriod> halves, std::optional<PilotTone>& tone);
    // Hunts afresh from `position`, where the next half fed begins; with `pass_next` that half
    // (which a byte reader looked into) counts towards no tone.
    void Restart(std::uint64_t position, bool pass_next);
    // Where the next half fed begins.
    std::uint64_t Position() const { return pos_; }

private:
    static constexpr std::int64_t kFine = PilotTone::kFine;

    bool OnHalf(std::uint64_t length, bool high);
    bool NearUnits(std::int64_t fine, std::int64_t units) const;
    bool MendOdd(std::int64_t fine);

    bool pass_next_ = false;  // the next half is passed over (see Restart)
    std::uint64_t pos_ = 0;   // where the half being looked at begins
    // The shortest and longest short half a pilot may have, in 1/kFine samples.
    std::int64_t lowest_fine_ = 0;
    std::int64_t highest_fine_ = 0;

    // The run of steady halves so far.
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
};

}  // namespace korvel::rescue
