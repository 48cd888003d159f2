#include "rescue/half_period_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::rescue {
namespace {

// Half periods as a tape carries them: short halves of 15 samples, long ones of 30.
class Halves {
public:
    Halves& Run(std::uint32_t length, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) halves_.push_back({length, high_ = !high_});
        return *this;
    }
    Halves& Pilot(std::size_t count) { return Run(15, count); }
    Halves& Bit(bool one) { return one ? Run(15, 4) : Run(30, 2); }
    Halves& Byte(std::uint8_t value, bool stop_one = true) {
        Run(30, 2);
        for (int i = 0; i < 8; ++i) Bit(((value >> i) & 1) != 0);
        return Bit(stop_one).Bit(true);
    }
    Halves& Silence(std::uint32_t length = 5000) { return Run(length, 1); }
    const std::vector<HalfPeriod>& get() const { return halves_; }

private:
    std::vector<HalfPeriod> halves_;
    bool high_ = false;
};

std::vector<TapeEvent> Decode(const Halves& halves) {
    HalfPeriodDecoder decoder;
    std::vector<TapeEvent> events;
    decoder.Feed(halves.get(), events);
    decoder.Finish(events);
    return events;
}

std::vector<std::uint8_t> BytesOf(const std::vector<TapeEvent>& events) {
    std::vector<std::uint8_t> bytes;
    for (const TapeEvent& e : events)
        if (e.Kind == TapeEventKind::Byte) bytes.push_back(e.Value);
    return bytes;
}

TEST(HalfPeriodDecoder, LocksOnThePilotAndReadsBytesAfterIt) {
    Halves h;
    h.Run(40, 3).Pilot(1000).Byte(0xD0).Byte(0x5A).Byte(0x00).Byte(0xFF).Silence();
    const auto events = Decode(h);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Kind, TapeEventKind::PilotLocked);
    EXPECT_EQ(events[0].Position, 120u) << "the pilot begins after the three odd halves";
    EXPECT_EQ(events[0].ShortHalf16, 15u * 16);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0xD0, 0x5A, 0x00, 0xFF}));
    EXPECT_EQ(events[1].Position, 120u + 1000 * 15) << "a byte's position is its start bit";
    for (const TapeEvent& e : events) EXPECT_FALSE(e.FramingError);
    EXPECT_EQ(events.back().Kind, TapeEventKind::RecordingEnded);
    EXPECT_FALSE(events.back().CutInsideByte);
}

// The speed comes from the pilot: the same bytes at another speed read the same.
TEST(HalfPeriodDecoder, LearnsTheSpeedFromEachPilot) {
    for (std::uint32_t s : {3u, 8u, 15u, 33u}) {
        Halves h;
        h.Run(s, 1000);
        for (int v : {0x12, 0xE7}) {
            h.Run(2 * s, 2);
            for (int i = 0; i < 8; ++i) ((v >> i) & 1) ? h.Run(s, 4) : h.Run(2 * s, 2);
            h.Run(s, 8);
        }
        EXPECT_EQ(BytesOf(Decode(h)), (std::vector<std::uint8_t>{0x12, 0xE7})) << s;
    }
}

TEST(HalfPeriodDecoder, AStopBitOfZeroIsAFramingErrorAndTheByteIsKept) {
    Halves h;
    h.Pilot(1000).Byte(0x41).Byte(0x42, false).Byte(0x43);
    const auto events = Decode(h);
    ASSERT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x41, 0x42, 0x43}));
    std::vector<bool> errors;
    for (const TapeEvent& e : events)
        if (e.Kind == TapeEventKind::Byte) errors.push_back(e.FramingError);
    EXPECT_EQ(errors, (std::vector<bool>{false, true, false}));
}

// One long half inside the pilot is a glitch: no start bit, no byte.
TEST(HalfPeriodDecoder, ALongHalfInsideThePilotIsNoStartBit) {
    Halves h;
    h.Pilot(1000).Run(30, 1).Pilot(500).Byte(0x77);
    EXPECT_EQ(BytesOf(Decode(h)), (std::vector<std::uint8_t>{0x77}));
}

// A pilot that comes back after bytes says so, and locks again where it began.
TEST(HalfPeriodDecoder, APilotAfterBytesEndsThemAndLocksAgain) {
    Halves h;
    h.Pilot(1000).Byte(0x01).Pilot(800).Byte(0x02);
    const auto events = Decode(h);
    std::vector<TapeEventKind> kinds;
    for (const TapeEvent& e : events) kinds.push_back(e.Kind);
    const std::vector<TapeEventKind> expected = {
        TapeEventKind::PilotLocked, TapeEventKind::Byte,        TapeEventKind::BytesEnded,
        TapeEventKind::PilotLocked, TapeEventKind::Byte,        TapeEventKind::RecordingEnded};
    ASSERT_EQ(kinds, expected);
    EXPECT_TRUE(events[2].PilotFollows);
    // Every bit, the start bit too, takes 60 samples: the byte ends 11 of them on.
    EXPECT_EQ(events[3].Position, 1000u * 15 + 11 * 60) << "the pilot begins right after the byte";
}

TEST(HalfPeriodDecoder, SilenceEndsTheBytesAndAShortPilotIsNone) {
    Halves h;
    h.Pilot(1000).Byte(0x10).Silence().Pilot(100).Byte(0x20).Silence();
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x10}));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2].Kind, TapeEventKind::BytesEnded);
    EXPECT_FALSE(events[2].PilotFollows);
}

// The recording ends inside a byte: the byte is not handed out, and the end says it was cut.
TEST(HalfPeriodDecoder, AnEndInsideAByteIsACut) {
    Halves h;
    h.Pilot(1000).Byte(0x33).Run(30, 2).Bit(true).Bit(false);
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x33}));
    EXPECT_TRUE(events.back().CutInsideByte);
}

// The last half of the last stop bit merges with the silence after a body.
TEST(HalfPeriodDecoder, TheClosingHalfMayRunIntoTheSilence) {
    Halves h;
    h.Pilot(1000).Byte(0x55).Run(30, 2);
    for (int i = 0; i < 8; ++i) h.Bit(((0x66 >> i) & 1) != 0);
    h.Bit(true).Run(15, 3).Silence(100000);
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x55, 0x66}));
    for (const TapeEvent& e : events) EXPECT_FALSE(e.FramingError);
    EXPECT_FALSE(events.back().CutInsideByte);
}

}  // namespace
}  // namespace korvel::rescue
