#include "rescue/output/signal_sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace korvel::rescue {
namespace {

// A square wave of halves `half` samples long at +-level, from channel position 0 on.
std::vector<Sample> Square(std::size_t count, std::size_t half, Sample level) {
    std::vector<Sample> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = (i / half) % 2 == 0 ? level : static_cast<Sample>(-level);
    return samples;
}

// Feeds `samples` in blocks of `block`, each followed by its events, as a decoder tells them:
// an event with the block that holds the end of its byte (`byte` samples after its start).
void Feed(SignalSketch& sketch, const std::vector<Sample>& samples, std::size_t block,
          const std::vector<TapeEvent>& events = {}, std::uint64_t byte = 690) {
    std::size_t next = 0;
    for (std::size_t first = 0; first < samples.size(); first += block) {
        const std::size_t count = std::min(block, samples.size() - first);
        sketch.Smoothed({samples.data() + first, count, first, 4});
        std::vector<TapeEvent> due;
        while (next < events.size() && (events[next].Kind != TapeEventKind::Byte ||
                                        events[next].Position + byte <= first + count))
            due.push_back(events[next++]);
        sketch.Events(due);
    }
    sketch.Events({events.begin() + static_cast<std::ptrdiff_t>(next), events.end()});
    sketch.Finished();
}

TapeEvent Pilot(std::uint32_t short_half16) {
    TapeEvent event;
    event.Kind = TapeEventKind::PilotLocked;
    event.ShortHalf16 = short_half16;
    return event;
}

TapeEvent Byte(std::uint64_t position, std::uint8_t value, bool doubtful, bool framing) {
    TapeEvent event;
    event.Kind = TapeEventKind::Byte;
    event.Position = position;
    event.Value = value;
    event.Doubtful = doubtful;
    event.FramingError = framing;
    return event;
}

TEST(SignalSketch, EnvelopeStaysBoundedAndKeepsTheExtremesOfAnyLength) {
    SignalSketch sketch;
    std::vector<Sample> samples = Square(3'000'000, 15, 1000);
    samples[2'000'000] = 20000;  // a click, late in the channel
    Feed(sketch, samples, 32768);
    const auto envelope = sketch.Envelope();
    EXPECT_LE(envelope.size(), SignalSketch::kEnvelopePoints);
    EXPECT_GT(envelope.size(), SignalSketch::kEnvelopePoints / 4);
    EXPECT_EQ(sketch.Length(), samples.size());
    const std::uint64_t stretch = sketch.EnvelopeStretch();
    const auto& clicked = envelope[2'000'000 / stretch];
    EXPECT_EQ(clicked.High, 20000);
    EXPECT_EQ(envelope[1].High, 1000);
    EXPECT_EQ(envelope[1].Low, -1000);
}

// Made on a thread of its own, from copies of the blocks, or of samples fed apart from the
// decoder's (on another thread, in other blocks), the envelope and the halves are the same as
// made on the decoder's, in any blocks; so are the spots, which stay with the decoder.
TEST(SignalSketch, ItsOwnThreadOrAFeedApartChangesNothingItHolds) {
    std::vector<Sample> samples = Square(1'500'000, 15, 2000);
    const std::vector<Sample> slow = Square(500'000, 31, 5000);
    samples.insert(samples.end(), slow.begin(), slow.end());
    samples[1'234'567] = -30000;
    const std::vector<TapeEvent> events = {Pilot(15 * 16), Byte(400'000, 0x41, true, false),
                                           Byte(1'700'000, 0x42, false, true)};
    SignalSketch inline_sketch;
    Feed(inline_sketch, samples, 32768, events);
    for (const std::size_t block : {std::size_t{1000}, std::size_t{32768}, std::size_t{65536}})
    for (const bool apart : {false, true}) {
        SignalSketch threaded(apart ? SignalSketch::EnvelopeFrom::Elsewhere
                                    : SignalSketch::EnvelopeFrom::OwnThread);
        if (apart) {
            std::thread feeding([&] {
                for (std::size_t first = 0; first < samples.size(); first += 4096)
                    threaded.EnvelopeSamples({samples.data() + first,
                                              std::min<std::size_t>(4096, samples.size() - first), first, 4});
            });
            feeding.join();
        }
        Feed(threaded, samples, block, events);
        const std::string what = "blocks of " + std::to_string(block) + (apart ? ", fed apart" : "");
        ASSERT_EQ(threaded.Envelope().size(), inline_sketch.Envelope().size()) << what;
        for (std::size_t i = 0; i < inline_sketch.Envelope().size(); ++i) {
            EXPECT_EQ(threaded.Envelope()[i].Low, inline_sketch.Envelope()[i].Low) << what << ", point " << i;
            EXPECT_EQ(threaded.Envelope()[i].High, inline_sketch.Envelope()[i].High) << what << ", point " << i;
        }
        EXPECT_EQ(threaded.EnvelopeStretch(), inline_sketch.EnvelopeStretch()) << what;
        EXPECT_EQ(threaded.HalvesBetween(0, samples.size()), inline_sketch.HalvesBetween(0, samples.size()))
            << what;
        ASSERT_EQ(threaded.Spots().size(), 2u) << what;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(threaded.Spots()[i].Samples, inline_sketch.Spots()[i].Samples) << what << ", spot " << i;
    }
    // Left before it is finished, it ends its thread.
    SignalSketch left(SignalSketch::EnvelopeFrom::OwnThread);
    left.Smoothed({samples.data(), 4096, 0, 4});
}

TEST(SignalSketch, CountsHalvesByLengthWithinAStretch) {
    SignalSketch sketch;
    // Short halves of 15 samples, then long ones of 30.
    std::vector<Sample> samples = Square(300'000, 15, 3000);
    const std::vector<Sample> slow = Square(300'000, 30, 3000);
    samples.insert(samples.end(), slow.begin(), slow.end());
    Feed(sketch, samples, 4096);
    const SignalSketch::Histogram early = sketch.HalvesBetween(0, 250'000);
    const SignalSketch::Histogram late = sketch.HalvesBetween(350'000, 600'000);
    // One stretch in eight is counted: of about 16,700 short halves and 8,300 long ones in
    // these stretches, an eighth each.
    EXPECT_NEAR(static_cast<double>(early[15]), 250'000 / 15 / 8, 300);
    EXPECT_EQ(early[30], 0u);
    EXPECT_NEAR(static_cast<double>(late[30]), 250'000 / 30 / 8, 300);
    EXPECT_EQ(late[15], 0u);
}

TEST(SignalSketch, KeepsTheSamplesAroundFlaggedBytesOnly) {
    std::vector<Sample> samples(200'000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<Sample>(i % 1000);
    const std::vector<TapeEvent> events = {Pilot(15 * 16), Byte(50'000, 0x41, true, false),
                                           Byte(60'000, 0x42, false, false),
                                           Byte(70'000, 0x43, false, true)};
    // However the samples are split into blocks, the same spots come out.
    for (std::size_t block : {std::size_t{1}, std::size_t{1000}, std::size_t{32768}, std::size_t{65536}}) {
        SignalSketch sketch;
        Feed(sketch, samples, block, events);
        ASSERT_EQ(sketch.Spots().size(), 2u) << block;
        EXPECT_EQ(sketch.SpotAt(60'000), nullptr);
        for (std::uint64_t position : {50'000u, 70'000u}) {
            const SignalSketch::Spot* spot = sketch.SpotAt(position);
            ASSERT_NE(spot, nullptr) << position;
            EXPECT_EQ(spot->ShortHalf16, 15u * 16);
            // From a byte before to a byte after: 46 short halves a byte.
            EXPECT_EQ(spot->First, position - 46 * 15);
            EXPECT_GE(spot->First + spot->Samples.size() * spot->Step, position + 2 * 46 * 15 - spot->Step);
            for (std::size_t i = 0; i < spot->Samples.size(); ++i)
                ASSERT_EQ(spot->Samples[i], static_cast<Sample>((spot->First + i * spot->Step) % 1000));
        }
        EXPECT_EQ(sketch.SpotAt(70'000)->Value, 0x43);
        EXPECT_TRUE(sketch.SpotAt(70'000)->FramingError);
    }
}

TEST(SignalSketch, CountsTheFlaggedBytesBeyondItsLimit) {
    std::vector<Sample> samples(2'000'000, 0);
    std::vector<TapeEvent> events = {Pilot(8 * 16)};
    const std::size_t flagged = SignalSketch::kMaxSpots + 37;
    for (std::size_t i = 0; i < flagged; ++i) events.push_back(Byte(1000 + i * 1000, 0, true, false));
    SignalSketch sketch;
    Feed(sketch, samples, 65536, events, 0);
    EXPECT_EQ(sketch.Spots().size(), SignalSketch::kMaxSpots);
    EXPECT_EQ(sketch.SpotsDropped(), 37u);
}

// A byte flagged just before the channel ends keeps what samples there were.
TEST(SignalSketch, ASpotCutByTheEndKeepsTheSamplesThere) {
    std::vector<Sample> samples(10'000, 7);
    SignalSketch sketch;
    Feed(sketch, samples, 4096, {Pilot(15 * 16), Byte(9'800, 1, true, false)});
    const SignalSketch::Spot* spot = sketch.SpotAt(9'800);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->First + (spot->Samples.size() - 1) * spot->Step, 9'999u - (9'999u - spot->First) % spot->Step);
}

}  // namespace
}  // namespace korvel::rescue
