#include "rescue/decode/tone_hunter.h"

#include <algorithm>
#include <limits>

namespace korvel::rescue {

ToneHunter::ToneHunter(int rate) {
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

std::size_t ToneHunter::Hunt(std::span<const HalfPeriod> halves, std::optional<PilotTone>& tone) {
    std::size_t taken = 0;
    while (taken < halves.size()) {
        const HalfPeriod& half = halves[taken++];
        const bool passed = pass_next_;
        pass_next_ = false;
        const bool locked = !passed && OnHalf(half.Length, half.High);
        pos_ += half.Length;
        if (locked) {
            tone = PilotTone{run_start_, pos_, run_fine_, ShortHalfSixteenths(run_fine_)};
            run_count_ = 0;
            break;
        }
    }
    return taken;
}

void ToneHunter::Restart(std::uint64_t position, bool pass_next) {
    pos_ = position;
    pass_next_ = pass_next;
    run_count_ = 0;
    odd_count_ = 0;
    odd_fine_ = 0;
}

// Within a quarter of `units` times the average, give or take one sample: at low sample
// rates a half period is only a few samples long, and rounding alone moves it by one.
bool ToneHunter::NearUnits(std::int64_t fine, std::int64_t units) const {
    const std::int64_t target = units * run_fine_;
    const std::int64_t deviation = fine > target ? fine - target : target - fine;
    return 4 * deviation <= run_fine_ + 4 * kFine;
}

// Hiss inside a pilot tone splits a half with a spike (three halves make one), moves an edge
// (two halves, one long and one short, make two) or swallows a half (one half makes three).
// The halves held so far and this one either make whole halves again, with the levels still
// alternating as the tone's do, or wait for more; false when they cannot, and the run breaks.
// A single half of two is the start bit of data, never mended.
bool ToneHunter::MendOdd(std::int64_t fine) {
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

// One half, beginning at pos_: true when it locks a tone.
bool ToneHunter::OnHalf(std::uint64_t length, bool high) {
    const std::int64_t fine = static_cast<std::int64_t>(length) * kFine;
    const std::int64_t average = run_fine_;
    // A dropout inside a tone already under way: the run goes on after it, as it does once
    // locked, so that a pilot with dropouts need not hold kLockHalves clean halves in a row.
    // The tape runs on under a dropout, so the tone comes back in step with the halves before
    // it; where it comes back turned over, two tones beat (a test tone), and that is no pilot.
    if (run_count_ >= kDropoutRun && 2 * fine >= 7 * average &&
        fine <= static_cast<std::int64_t>(kToneDropoutHalves) * average) {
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
            return false;
        }
    }
    const bool off = run_count_ == 0 || !NearUnits(fine, 1);
    // A half off the average inside a long run may be hiss: it waits for the halves after it,
    // as long as hiss has mended few of the run's halves so far.
    if (odd_count_ == 0 && off && run_count_ >= kDropoutRun &&
        (mended_ + 1) * kHalvesPerMend <= run_count_) {
        ++mended_;
        if (MendOdd(fine)) return false;
    } else if (odd_count_ != 0 && MendOdd(fine)) {
        return false;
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
        return run_count_ >= kLockHalves && run_fine_ >= lowest_fine_ && run_fine_ <= highest_fine_;
    }
    run_count_ = 1;
    run_fine_ = fine;
    run_start_ = steady_start_ = grid_start_ = pos_;
    grid_halves_ = 0;
    steady_high_ = high;
    mended_ = 0;
    return false;
}

}  // namespace korvel::rescue
