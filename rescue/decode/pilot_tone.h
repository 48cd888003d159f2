#pragma once
// A pilot tone as whoever found it hands it to the byte reader that reads on after it: where
// it begins, how fast it runs, and where the halves looked at to find it end. Found by the
// tone hunter, or by the reader by halves as a tone that follows bytes.
#include <cstdint>

namespace korvel::rescue {

struct PilotTone {
    // The fraction of a sample a short half is kept in.
    static constexpr std::int64_t kFine = 1024;

    std::uint64_t Begin = 0;     // where the tone begins, as PilotLocked tells it
    std::uint64_t ReadFrom = 0;  // the halves looked at end here; reading goes on from here
    std::int64_t ShortFine = 0;  // a short half, in 1/kFine samples
    std::uint32_t ShortHalf16 = 0;  // the same to the nearest 1/16 sample, as events tell it
};

// A short half in 1/PilotTone::kFine samples to the nearest 1/16 sample.
inline std::uint32_t ShortHalfSixteenths(std::int64_t fine) {
    return static_cast<std::uint32_t>((fine + PilotTone::kFine / 32) / (PilotTone::kFine / 16));
}

// The longest silence inside a pilot tone that is a dropout, not its end, in short halves.
inline constexpr std::uint32_t kToneDropoutHalves = 96;

}  // namespace korvel::rescue
