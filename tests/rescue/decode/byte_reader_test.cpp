// Both byte readers through the interface the channel decoder drives them by: armed at a
// tone, fed the same blocks (the halves that ended in each and its smoothed samples), they
// read the same bytes, disarm at the quiet after them and tell how far they have settled,
// whatever the split into blocks.
#include "rescue/decode/byte_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rescue/decode/half_period_reader.h"
#include "rescue/decode/sample_byte_reader.h"
#include "support/decode_halves.h"

namespace korvel::rescue {
namespace {

using testing::BytesOf;
using testing::Halves;

constexpr unsigned kTaps = 8;

// What a front end hands on for these halves, as a clean square line of +-8000: blocks of
// `block` samples, each with the halves that ended in it and its samples smoothed over kTaps.
class Blocks {
public:
    Blocks(const std::vector<HalfPeriod>& halves, std::size_t block) : halves_(halves), block_(block) {
        std::vector<double> raw;
        for (const HalfPeriod& h : halves)
            raw.insert(raw.end(), h.Length, h.High ? 8000.0 : -8000.0);
        double sum = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            sum += raw[i] - (i >= kTaps ? raw[i - kTaps] : 0.0);
            smoothed_.push_back(static_cast<Sample>(std::lround(sum / kTaps)));
        }
    }
    bool Next(FrontEndBlock& out) {
        if (at_ >= smoothed_.size()) return false;
        const std::size_t count = std::min(block_, smoothed_.size() - at_);
        out.Halves.clear();
        while (half_ < halves_.size() && half_end_ + halves_[half_].Length <= at_ + count)
            out.Halves.push_back(halves_[half_]), half_end_ += halves_[half_++].Length;
        out.HalvesEnd = half_end_;
        out.Smoothed.assign(smoothed_.begin() + static_cast<std::ptrdiff_t>(at_),
                            smoothed_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        out.Count = count;
        out.First = at_;
        out.Taps = kTaps;
        at_ += count;
        return true;
    }

private:
    const std::vector<HalfPeriod>& halves_;
    std::size_t block_;
    std::vector<Sample> smoothed_;
    std::size_t at_ = 0;
    std::size_t half_ = 0;
    std::uint64_t half_end_ = 0;
};

// What one reader read through the interface after the tone, and how it left the channel.
struct Reading {
    std::vector<TapeEvent> Events;
    bool Disarmed = false;
    std::uint64_t HalvesTo = 0;
    bool LookedPast = false;
    std::optional<PilotTone> Following;
    // Once disarmed, handed every half still to come: how many it was done with, and the
    // events it read.
    std::size_t DoneAfter = 0;
    std::size_t EventsAfter = 0;
};

// The tone of 15 samples a half at the start of the halves, locked at its 512th half: as the
// hunter hands it over. The reader takes every block, is armed in the block where the tone
// locked, and is handed the halves it has not yet been done with.
Reading ReadAfterTone(ByteReader& reader, const std::vector<HalfPeriod>& halves, std::size_t block) {
    const PilotTone tone{0, 512 * 15, 15 * 1024, 15 * 16};
    Blocks blocks(halves, block);
    FrontEndBlock handed;
    std::vector<HalfPeriod> waiting;
    std::uint64_t waiting_from = 0;  // where the first of them begins
    Reading reading;
    bool armed = false;
    while (blocks.Next(handed)) {
        reader.Take(handed.View());
        waiting.insert(waiting.end(), handed.Halves.begin(), handed.Halves.end());
        if (!armed) {
            // The halves the hunter took.
            std::size_t hunted = 0;
            while (hunted < waiting.size() && waiting_from < tone.ReadFrom)
                waiting_from += waiting[hunted++].Length;
            waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(hunted));
            if (waiting_from < tone.ReadFrom) continue;
            reader.Arm(tone);
            armed = true;
        }
        const std::size_t done = reader.Read(waiting, handed.HalvesEnd, reading.Events);
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(done));
        if (!reader.Armed()) break;
    }
    reading.Disarmed = !reader.Armed();
    reading.HalvesTo = reader.HalvesTo();
    reading.LookedPast = reader.LookedPastHalves();
    reading.Following = reader.ToneFollowing();
    if (reading.Disarmed) {
        while (blocks.Next(handed)) waiting.insert(waiting.end(), handed.Halves.begin(), handed.Halves.end());
        std::vector<TapeEvent> after;
        reading.DoneAfter = reader.Read(waiting, handed.HalvesEnd, after);
        reading.EventsAfter = after.size();
    } else {
        reader.Finish(reading.Events);
    }
    return reading;
}

std::unique_ptr<ByteReader> MakeReader(bool by_samples) {
    if (by_samples) return std::make_unique<SampleByteReader>();
    return std::make_unique<HalfPeriodReader>();
}

const char* NameOf(bool by_samples) { return by_samples ? "by samples" : "by halves"; }

TEST(ByteReader, EachReaderReadsTheBytesAndDisarmsAtTheQuietInAnySplit) {
    const std::vector<std::uint8_t> values = {0x11, 0xA5, 0x00, 0xFF, 0x3C};
    Halves h;
    h.Pilot(600);
    std::vector<std::uint64_t> starts;
    std::uint64_t end = 600 * 15;
    for (const std::uint8_t v : values) {
        starts.push_back(end);
        h.Byte(v);
        end += 44 * 15;
    }
    // Longer than any dropout the reader of the samples reads through.
    h.Silence(20000);
    const std::uint64_t quiet_end = end + 20000;
    h.Pilot(400);
    for (const bool by_samples : {false, true}) {
        std::vector<TapeEvent> whole;
        for (const std::size_t block : {std::size_t{100000}, std::size_t{1}, std::size_t{7},
                                        std::size_t{661}, std::size_t{4096}}) {
            const std::string what = std::string(NameOf(by_samples)) + ", blocks of " +
                                     std::to_string(block);
            const auto reader = MakeReader(by_samples);
            const Reading r = ReadAfterTone(*reader, h.get(), block);
            EXPECT_EQ(BytesOf(r.Events), values) << what;
            std::size_t k = 0;
            for (const TapeEvent& e : r.Events) {
                if (e.Kind != TapeEventKind::Byte) continue;
                EXPECT_FALSE(e.FramingError || e.Doubtful) << what << ", byte " << k;
                if (k < starts.size()) {
                    EXPECT_NEAR(static_cast<double>(e.Position), static_cast<double>(starts[k]), 8.0)
                        << what << ", byte " << k;
                }
                ++k;
            }
            ASSERT_FALSE(r.Events.empty()) << what;
            EXPECT_EQ(r.Events.back().Kind, TapeEventKind::BytesEnded) << what;
            EXPECT_FALSE(r.Events.back().PilotFollows) << what;
            EXPECT_TRUE(r.Disarmed) << what << ": the quiet disarms it, before the tone after it";
            EXPECT_FALSE(r.Following.has_value()) << what;
            // Settled inside the quiet: past the last byte, never past the quiet's end.
            EXPECT_GE(r.HalvesTo, end) << what;
            EXPECT_LE(r.HalvesTo, quiet_end) << what;
            EXPECT_EQ(r.LookedPast, by_samples) << what;
            // Disarmed, it reads nothing more, and every half it was done with ended where it
            // settled, which the halves after begin at or run past.
            EXPECT_EQ(r.EventsAfter, 0u) << what;
            EXPECT_EQ(r.DoneAfter, 0u) << what;
            if (!by_samples) {
                EXPECT_EQ(r.HalvesTo, quiet_end) << what << ": the quiet is one half, read whole";
            }
            if (block == 100000) {
                whole = r.Events;
                continue;
            }
            ASSERT_EQ(r.Events.size(), whole.size()) << what;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(r.Events[i].Kind, whole[i].Kind) << what << ", event " << i;
                EXPECT_EQ(r.Events[i].Position, whole[i].Position) << what << ", event " << i;
                EXPECT_EQ(r.Events[i].Margin, whole[i].Margin) << what << ", event " << i;
            }
        }
    }
}

// A tone right after the bytes ends them. The reader by halves hands it back, to be chosen a
// reader for afresh, from the half after the one that proved it; the reader of the samples
// follows it on itself and tells it once it proves steady.
TEST(ByteReader, AToneAfterTheBytesIsHandedBackByTheHalvesAndFollowedByTheSamples) {
    Halves h;
    h.Pilot(600).Byte(0x5A).Byte(0xC3);
    const std::uint64_t tone_begin = 600 * 15 + 2 * 44 * 15;
    h.Pilot(600).Silence(3000);
    for (const bool by_samples : {false, true}) {
        const char* what = NameOf(by_samples);
        const auto reader = MakeReader(by_samples);
        const Reading r = ReadAfterTone(*reader, h.get(), 4096);
        EXPECT_EQ(BytesOf(r.Events), (std::vector<std::uint8_t>{0x5A, 0xC3})) << what;
        std::vector<TapeEventKind> kinds;
        for (const TapeEvent& e : r.Events)
            if (e.Kind != TapeEventKind::Byte) kinds.push_back(e.Kind);
        ASSERT_FALSE(kinds.empty()) << what;
        const auto ended = std::find_if(r.Events.begin(), r.Events.end(), [](const TapeEvent& e) {
            return e.Kind == TapeEventKind::BytesEnded;
        });
        ASSERT_NE(ended, r.Events.end()) << what;
        EXPECT_TRUE(ended->PilotFollows) << what;
        if (by_samples) {
            EXPECT_FALSE(r.Following.has_value()) << what;
            const auto locked = std::find_if(r.Events.begin(), r.Events.end(), [](const TapeEvent& e) {
                return e.Kind == TapeEventKind::PilotLocked;
            });
            ASSERT_NE(locked, r.Events.end()) << what << ": the tone is told";
            EXPECT_NEAR(static_cast<double>(locked->Position), static_cast<double>(tone_begin), 8.0)
                << what;
            continue;
        }
        EXPECT_TRUE(r.Disarmed) << what;
        EXPECT_EQ(kinds, (std::vector<TapeEventKind>{TapeEventKind::BytesEnded})) << what;
        ASSERT_TRUE(r.Following.has_value()) << what;
        EXPECT_EQ(r.Following->Begin, tone_begin) << what;
        EXPECT_EQ(r.Following->ReadFrom, tone_begin + HalfPeriodReader::kResumeHalves * 15) << what;
        EXPECT_EQ(r.Following->ReadFrom, r.HalvesTo) << what;
        EXPECT_EQ(r.Following->ShortHalf16, 15u * 16) << what;
    }
}

}  // namespace
}  // namespace korvel::rescue
