#include "rescue/decode/tone_hunter.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/decode_halves.h"

namespace korvel::rescue {
namespace {

using testing::Halves;

// The first tone the hunter finds in these halves, fed `block` at a time, and how many halves
// it took to find it.
struct Found {
    std::optional<PilotTone> Tone;
    std::size_t Taken = 0;
};

Found Hunt(ToneHunter& hunter, std::span<const HalfPeriod> halves, std::size_t block) {
    Found found;
    for (std::size_t at = 0; at < halves.size() && !found.Tone; at += block) {
        const std::size_t taken =
            hunter.Hunt(halves.subspan(at, std::min(block, halves.size() - at)), found.Tone);
        found.Taken += taken;
        if (found.Tone) break;
    }
    return found;
}

// A tone locks at its kLockHalves-th steady half whatever the halves before it, and tells
// where it began, its speed to the fraction and where the reading after it goes on; tones
// out of the pilots' range at the rate never lock. The same however the halves are split.
TEST(ToneHunter, FindsAToneItsSpeedAndWhereItBeganAndIgnoresTonesOutOfRange) {
    struct Case {
        const char* what;
        int rate;
        std::vector<std::uint64_t> lead;  // odd halves before the tone
        std::vector<std::uint64_t> tone;  // its halves, over and over
        bool locks;
        std::int64_t fine;  // the speed, in 1/1024 samples
    };
    const std::vector<Case> cases = {
        {"castool's pilot after three odd halves", 44100, {40, 40, 40}, {15}, true, 15 * 1024},
        {"a pilot 25 % slow", 44100, {}, {19}, true, 19 * 1024},
        {"fast mode after a long half", 44100, {20}, {8}, true, 8 * 1024},
        {"halves of 15 and 16 in turn", 44100, {}, {15, 16}, true, -1},
        {"661 Hz, a test tone", 44100, {}, {33}, false, 0},
        {"3.68 kHz", 44100, {}, {6}, false, 0},
        {"one sample a half, the rate unknown", 0, {}, {1}, false, 0},
        {"661 Hz, the rate unknown", 0, {}, {33}, true, 33 * 1024},
    };
    for (const Case& c : cases) {
        Halves h;
        std::uint64_t lead = 0;
        for (const std::uint64_t length : c.lead) {
            h.Run(length, 1);
            lead += length;
        }
        for (std::size_t i = 0; i < 2000; ++i) h.Run(c.tone[i % c.tone.size()], 1);
        h.Silence();
        for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
            const std::string what = std::string(c.what) + ", blocks of " + std::to_string(block);
            ToneHunter hunter(c.rate);
            const Found found = Hunt(hunter, h.get(), block);
            ASSERT_EQ(found.Tone.has_value(), c.locks) << what;
            if (!c.locks) {
                EXPECT_EQ(found.Taken, h.get().size()) << what;
                continue;
            }
            const PilotTone& tone = *found.Tone;
            EXPECT_EQ(tone.Begin, lead) << what;
            EXPECT_EQ(found.Taken, c.lead.size() + ToneHunter::kLockHalves) << what;
            std::uint64_t read_from = 0;
            for (std::size_t i = 0; i < found.Taken; ++i) read_from += h.get()[i].Length;
            EXPECT_EQ(tone.ReadFrom, read_from) << what;
            EXPECT_EQ(hunter.Position(), read_from) << what;
            if (c.fine > 0) {
                EXPECT_EQ(tone.ShortFine, c.fine) << what;
            } else {
                EXPECT_NEAR(static_cast<double>(tone.ShortFine), 15.5 * 1024, 0.5 * 1024) << what;
            }
            EXPECT_EQ(tone.ShortHalf16, ShortHalfSixteenths(tone.ShortFine)) << what;
        }
    }
}

// Restarted where a reader left the channel, it hunts afresh: the bytes after a tone make no
// tone, and the next tone locks where it begins.
TEST(ToneHunter, RestartedItHuntsForTheNextTone) {
    Halves halves;
    halves.Pilot(600).Byte(0x11).Byte(0x22).Silence().Pilot(600).Byte(0x33).Silence();
    ToneHunter hunter;
    std::optional<PilotTone> tone;
    const std::size_t fed = hunter.Hunt(halves.get(), tone);
    ASSERT_TRUE(tone.has_value());
    EXPECT_EQ(tone->Begin, 0u);
    hunter.Restart(hunter.Position(), false);
    tone.reset();
    const std::size_t more = hunter.Hunt(std::span(halves.get()).subspan(fed), tone);
    ASSERT_TRUE(tone.has_value());
    EXPECT_EQ(tone->Begin, 600u * 15 + 2 * 11 * 60 + 5000);
    EXPECT_EQ(tone->ShortHalf16, 15u * 16);
    EXPECT_LT(fed + more, halves.get().size()) << "the hunt stops at the half that locks";
}

// Restarted past a half a reader looked into, that half counts towards no tone: the tone
// locks one half later than it would from the half's own start.
TEST(ToneHunter, AHalfPassedOverCountsTowardsNoTone) {
    Halves halves;
    halves.Pilot(600).Pilot(600);
    ToneHunter hunter;
    std::optional<PilotTone> tone;
    const std::size_t fed = hunter.Hunt(halves.get(), tone);
    EXPECT_EQ(fed, ToneHunter::kLockHalves);
    ASSERT_TRUE(tone.has_value());
    EXPECT_EQ(hunter.Position(), fed * 15);

    const std::span<const HalfPeriod> rest = std::span(halves.get()).subspan(fed + 10);
    for (const bool pass : {false, true}) {
        ToneHunter again;
        again.Restart((fed + 10) * 15, pass);
        std::optional<PilotTone> next;
        again.Hunt(rest, next);
        ASSERT_TRUE(next.has_value()) << pass;
        EXPECT_EQ(next->Begin, (fed + (pass ? 11 : 10)) * 15) << pass;
    }
}

}  // namespace
}  // namespace korvel::rescue
