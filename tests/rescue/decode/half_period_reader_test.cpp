#include "rescue/decode/half_period_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/decode_halves.h"

namespace korvel::rescue {
namespace {

using testing::BytesOf;
using testing::Halves;

// The events the channel decoder tells of these halves, with no smoothed samples: the halves
// find the tones and read the bytes.
std::vector<TapeEvent> Decode(const Halves& halves) { return testing::EventsOfHalves(halves.get()); }

// Bytes 0x11, `middle` and 0x22, all framed right, the middle one alone doubtful: what a
// byte that hiss damaged and the decoder mended reads as between two clean ones.
void ExpectMendedMiddle(const std::vector<TapeEvent>& events, std::uint8_t middle,
                        const char* what) {
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x11, middle, 0x22})) << what;
    std::vector<bool> doubtful;
    for (const TapeEvent& e : events) {
        if (e.Kind != TapeEventKind::Byte) continue;
        EXPECT_FALSE(e.FramingError) << what;
        doubtful.push_back(e.Doubtful);
    }
    EXPECT_EQ(doubtful, (std::vector<bool>{false, true, false})) << what;
}

TEST(ReadingByHalves, LocksOnThePilotAndReadsBytesAfterIt) {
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
// A quiet stretch longer than 2^32 samples (a day at 48 kHz) before a file: the file is placed
// after it and its bytes are read.
TEST(ReadingByHalves, AQuietLongerThanAnyThirtyTwoBitCountPlacesTheFileAfterIt) {
    constexpr std::uint64_t kQuiet = (std::uint64_t{1} << 32) + 1000;
    std::vector<HalfPeriod> halves = {{kQuiet, true}};
    Halves tape;
    tape.Pilot(1000).Byte(0xD0).Byte(0x5A).Silence();
    halves.insert(halves.end(), tape.get().begin(), tape.get().end());
    const std::vector<TapeEvent> events = testing::EventsOfHalves(halves, 0, false);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Kind, TapeEventKind::PilotLocked);
    EXPECT_EQ(events[0].Position, kQuiet);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0xD0, 0x5A}));
    EXPECT_EQ(events[1].Position, kQuiet + 1000 * 15);
}

// Only a tone within the pilots' range locks: the machine's normal and fast mode, on a tape
// up to a quarter off speed. Knowing no rate, any steady tone does.
TEST(ReadingByHalves, OnlyATonePilotsCanHaveLocks) {
    struct Case {
        const char* what;
        std::uint32_t half;  // samples at 44.1 kHz
        bool locks;
    };
    for (const Case& c : {Case{"661 Hz, a test tone", 33, false},
                          Case{"1.0 kHz", 22, false},
                          Case{"1.18 kHz, a pilot 25 % slow", 19, true},
                          Case{"1.47 kHz, castool's pilot", 15, true},
                          Case{"2.76 kHz, fast mode", 8, true},
                          Case{"3.68 kHz", 6, false}}) {
        Halves h;
        h.Run(c.half, 2000).Silence();
        const std::vector<TapeEvent> events = testing::EventsOfHalves(h.get(), 44100, false);
        const bool locked = !events.empty() && events[0].Kind == TapeEventKind::PilotLocked;
        EXPECT_EQ(locked, c.locks) << c.what;
        const auto any = Decode(h);
        EXPECT_EQ(any.front().Kind, TapeEventKind::PilotLocked) << c.what << ", rate unknown";
    }
}

// A dropout inside a tone: the tape runs on under it, so the tone comes back in step with
// the halves before it. Two tones beating fade out and come back turned over, again and
// again: that is no pilot, however steady the tone between the fades.
TEST(ReadingByHalves, ATurnedOverToneAfterEachFadeIsNoPilot) {
    for (const bool turned : {false, true}) {
        Halves h;
        h.Pilot(100);
        // The fade spans an odd number of halves when the tone comes back in step.
        for (int fade = 0; fade < 12; ++fade) h.Run(15 * (turned ? 10 : 11), 1).Pilot(74);
        h.Silence();
        const std::vector<TapeEvent> events = testing::EventsOfHalves(h.get(), 44100, false);
        const bool locked = !events.empty() && events[0].Kind == TapeEventKind::PilotLocked;
        EXPECT_EQ(locked, !turned) << (turned ? "turned over" : "in step");
        if (locked) {
            EXPECT_EQ(events[0].Position, 0u) << "the tone begins before the fades";
        }
    }
}

// Beating tones fade through halves drawn long, which pull the running average off the
// tone's half: whether the tone comes back in step is judged by the halves counted before
// the fade. Here 159 samples from the last steady half's start to the fade's end are 10.6
// halves of 15 (turned over), 10.47 of the average the long halves leave (in step).
TEST(ReadingByHalves, HalvesDrawnLongIntoAFadeDoNotHideATurnedOverTone) {
    struct Case {
        const char* what;
        std::uint32_t fade;
        bool locks;
    };
    for (const Case& c : {Case{"turned over", 142, false}, Case{"in step", 163, true}}) {
        Halves h;
        h.Pilot(100);
        for (int fade = 0; fade < 12; ++fade) h.Run(16, 1).Run(17, 1).Run(c.fade, 1).Pilot(72);
        h.Silence();
        const std::vector<TapeEvent> events = Decode(h);
        const bool locked = !events.empty() && events[0].Kind == TapeEventKind::PilotLocked;
        EXPECT_EQ(locked, c.locks) << c.what;
    }
}

// How long a dropout inside a locked pilot may last: 25 ms (73 short halves at 1.47 kHz) is
// a dropout, after which the bytes follow the same tone; 40 ms (118) is the tone's end.
TEST(ReadingByHalves, APilotDropoutOf25MsKeepsTheToneAndOf40MsEndsIt) {
    for (const auto& [halves, kept] : {std::pair{73u, true}, std::pair{118u, false}}) {
        Halves h;
        h.Pilot(1000).Silence(15 * halves).Pilot(600).Byte(0x5C).Silence();
        const auto events = Decode(h);
        std::vector<TapeEventKind> kinds;
        for (const TapeEvent& e : events) kinds.push_back(e.Kind);
        const std::vector<TapeEventKind> whole = {TapeEventKind::PilotLocked, TapeEventKind::Byte,
                                                  TapeEventKind::BytesEnded,
                                                  TapeEventKind::RecordingEnded};
        const std::vector<TapeEventKind> broken = {
            TapeEventKind::PilotLocked, TapeEventKind::PilotLost, TapeEventKind::PilotLocked,
            TapeEventKind::Byte, TapeEventKind::BytesEnded, TapeEventKind::RecordingEnded};
        EXPECT_EQ(kinds, kept ? whole : broken) << halves << " short halves";
    }
}

// A dropout inside the bytes (the line quiet for up to a pilot dropout's length) is not their
// end: the bytes whose place it covered are given damaged, with no margin, and those after it
// are read in their places, whether it began inside a byte or between two.
TEST(ReadingByHalves, TheBytesGoOnAfterADropout) {
    struct Case {
        const char* what;
        bool inside;  // the quiet begins inside the third byte, else right after the second
    };
    for (const Case& c : {Case{"between bytes", false}, Case{"inside a byte", true}}) {
        Halves h;
        h.Pilot(1000).Byte(0x11).Byte(0x22);
        // Two bytes' worth of line (2 x 44 short halves), quiet from the start or after the
        // third byte's start bit and first data bit.
        if (c.inside) h.Run(30, 2).Run(15, 4).Silence(2 * 44 * 15 - 8 * 15);
        else h.Silence(2 * 44 * 15);
        h.Byte(0x55).Byte(0x66).Silence();
        const auto events = Decode(h);
        std::vector<const TapeEvent*> bytes;
        for (const TapeEvent& e : events)
            if (e.Kind == TapeEventKind::Byte) bytes.push_back(&e);
        ASSERT_EQ(bytes.size(), 6u) << c.what;
        EXPECT_EQ(bytes[0]->Value, 0x11) << c.what;
        EXPECT_EQ(bytes[1]->Value, 0x22) << c.what;
        for (int i : {2, 3}) {
            EXPECT_TRUE(bytes[i]->Damaged && bytes[i]->FramingError) << c.what << ", byte " << i;
            EXPECT_EQ(bytes[i]->Margin, 0.0f) << c.what << ", byte " << i;
        }
        EXPECT_EQ(bytes[4]->Value, 0x55) << c.what;
        EXPECT_EQ(bytes[5]->Value, 0x66) << c.what;
        EXPECT_FALSE(bytes[4]->Damaged || bytes[5]->Damaged) << c.what;
        const std::uint64_t first = 1000 * 15;
        EXPECT_EQ(bytes[4]->Position, first + 4 * 44 * 15) << c.what << ": in its place";
    }
    // A quiet longer than any dropout ends the bytes.
    Halves end;
    end.Pilot(1000).Byte(0x11).Silence(15 * 200).Byte(0x22).Silence();
    EXPECT_EQ(BytesOf(Decode(end)), (std::vector<std::uint8_t>{0x11}));
}

TEST(ReadingByHalves, LearnsTheSpeedFromEachPilot) {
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

TEST(ReadingByHalves, AStopBitOfZeroIsAFramingErrorAndTheByteIsKept) {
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
TEST(ReadingByHalves, ALongHalfInsideThePilotIsNoStartBit) {
    Halves h;
    h.Pilot(1000).Run(30, 1).Pilot(500).Byte(0x77);
    EXPECT_EQ(BytesOf(Decode(h)), (std::vector<std::uint8_t>{0x77}));
}

// A pilot that comes back after bytes says so, and locks again where it began.
TEST(ReadingByHalves, APilotAfterBytesEndsThemAndLocksAgain) {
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

TEST(ReadingByHalves, SilenceEndsTheBytesAndAShortPilotIsNone) {
    Halves h;
    h.Pilot(1000).Byte(0x10).Silence().Pilot(100).Byte(0x20).Silence();
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x10}));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2].Kind, TapeEventKind::BytesEnded);
    EXPECT_FALSE(events[2].PilotFollows);
}

// The recording ends inside a byte: the byte is not handed out, and the end says it was cut.
TEST(ReadingByHalves, AnEndInsideAByteIsACut) {
    Halves h;
    h.Pilot(1000).Byte(0x33).Run(30, 2).Bit(true).Bit(false);
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x33}));
    EXPECT_TRUE(events.back().CutInsideByte);
}

// The last half of the last stop bit merges with the silence after a body.
TEST(ReadingByHalves, TheClosingHalfMayRunIntoTheSilence) {
    Halves h;
    h.Pilot(1000).Byte(0x55).Run(30, 2);
    for (int i = 0; i < 8; ++i) h.Bit(((0x66 >> i) & 1) != 0);
    h.Bit(true).Run(15, 3).Silence(100000);
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x55, 0x66}));
    for (const TapeEvent& e : events) EXPECT_FALSE(e.FramingError);
    EXPECT_FALSE(events.back().CutInsideByte);
}

// A dropout of the tape inside the pilot tone: one long half, after which the tone goes on.
// The lock holds through it; only a silence longer than a dropout ends the tone.
TEST(ReadingByHalves, ADropoutInsideThePilotKeepsTheLock) {
    Halves h;
    h.Pilot(1000).Silence(15 * 12).Pilot(300).Byte(0x5C).Silence();
    const auto events = Decode(h);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].Kind, TapeEventKind::PilotLocked);
    EXPECT_EQ(events[0].Position, 0u) << "the tone begins before the dropout";
    EXPECT_EQ(events[1].Kind, TapeEventKind::Byte) << "no loss, no second lock";
    EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x5C}));

    // The dropout's edge may stretch the half before it into a long one.
    Halves edge;
    edge.Pilot(1000).Run(50, 1).Silence(15 * 10).Pilot(300).Byte(0x5C).Silence();
    const auto after_edge = Decode(edge);
    ASSERT_GE(after_edge.size(), 2u);
    EXPECT_EQ(after_edge[1].Kind, TapeEventKind::Byte) << "a long half, then the dropout";
    EXPECT_EQ(BytesOf(after_edge), (std::vector<std::uint8_t>{0x5C}));

    // ... or into a start bit and a bit or two before it.
    Halves bits;
    bits.Pilot(1000).Run(30, 2).Run(15, 4).Run(30, 1).Silence(15 * 10).Pilot(300).Byte(0x5C).Silence();
    EXPECT_EQ(BytesOf(Decode(bits)), (std::vector<std::uint8_t>{0x5C})) << "no byte from the edge";

    Halves gap;
    gap.Pilot(1000).Silence(15 * 150).Pilot(300).Byte(0x5C);
    EXPECT_EQ(Decode(gap)[1].Kind, TapeEventKind::PilotLost) << "a silence of 150 short halves";
}

// Heavy hiss inside a pilot tone splits a half with a spike, moves an edge or swallows a
// half every hundred halves: no run of steady halves is long enough to lock on, yet the tone
// locks where it began, and the bytes after it are read.
TEST(ReadingByHalves, APilotWithHissLocksWhereItBegan) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> hiss;  // halves in place of one steady run's next halves
        std::uint32_t replaces;           // how many halves of 15 they stand for
    };
    const Case cases[] = {
        {"a spike", {6, 2, 7}, 1},
        {"a moved edge", {21, 9}, 2},
        {"a swallowed half", {45}, 3},
    };
    for (const Case& c : cases) {
        Halves h;
        for (int group = 0; group < 40; ++group) {
            h.Pilot(100 - c.replaces);
            for (std::uint32_t length : c.hiss) h.Run(length, 1);
        }
        h.Pilot(100).Byte(0xD0).Byte(0x3C).Silence();
        const auto events = Decode(h);
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(events[0].Kind, TapeEventKind::PilotLocked) << c.what;
        EXPECT_EQ(events[0].Position, 0u) << c.what;
        EXPECT_EQ(events[0].ShortHalf16, 15u * 16) << c.what << ": hiss kept out of the speed";
        // Once locked, a swallowed half and the one after it look like a start bit, and a
        // byte of ones is read from the tone; the tone going on after it tells it apart.
        std::vector<std::uint8_t> after_tone;
        for (const TapeEvent& e : events) {
            if (e.Kind == TapeEventKind::BytesEnded && e.PilotFollows) after_tone.clear();
            if (e.Kind == TapeEventKind::Byte) after_tone.push_back(e.Value);
        }
        EXPECT_EQ(after_tone, (std::vector<std::uint8_t>{0xD0, 0x3C})) << c.what;
    }

    // Data is never mended into a tone: a start bit's long halves break the run, so bytes
    // after a pilot too short to lock on stay unread.
    Halves data;
    data.Pilot(400);
    for (int i = 0; i < 60; ++i) data.Byte(0xFF);
    data.Silence();
    for (const TapeEvent& e : Decode(data)) EXPECT_NE(e.Kind, TapeEventKind::PilotLocked);
}

// A tape whose speed drifts by 60 % over the bytes after the pilot: read by the pilot's speed
// alone its short halves would pass for long ones by the end.
TEST(ReadingByHalves, TheSpeedFollowsTheBytes) {
    Halves h;
    h.Pilot(1000);
    std::vector<std::uint8_t> sent;
    for (std::uint32_t i = 0; i < 90; ++i) {
        const auto value = static_cast<std::uint8_t>(i * 37 + 5);
        sent.push_back(value);
        h.ByteAt(15 + i / 10, value);  // 15 samples a short half, up to 23
    }
    h.Silence();
    const auto events = Decode(h);
    EXPECT_EQ(BytesOf(events), sent);
    for (const TapeEvent& e : events) {
        EXPECT_FALSE(e.FramingError);
    }
}

// A half period close to the point between short and long makes its byte doubtful, read
// right or not; clean bytes are not, and a byte with a framing error always is. The margin
// grades it: 1 for a clean byte, falling towards the decision point, 0 with a framing error;
// doubtful exactly where it lies below kDoubtfulMargin.
TEST(ReadingByHalves, BytesNearTheDecisionAreDoubtful) {
    struct Case {
        const char* what;
        std::uint32_t odd;  // the length of the first data half of the middle byte
        bool doubtful;
        float margin;  // of the middle byte: its weakest half or pair
    };
    const Case cases[] = {
        {"clean", 15, false, 1.0f},
        {"jittered but clear", 18, false, 0.567f},  // 1.2 short halves
        {"just short", 21, true, 0.175f},           // 1.4
        {"just long", 24, true, 0.175f},            // 1.6
        {"a long half inside a 1", 28, true, 0.117f},  // its pair: 2.87 short halves
    };
    for (const Case& c : cases) {
        Halves h;
        h.Pilot(1000).Byte(0x11).Run(30, 2).Run(c.odd, 1).Run(15, 3);  // bit 0 is a 1
        for (int i = 1; i < 8; ++i) {
            h.Bit(((0xA5 >> i) & 1) != 0);
        }
        h.Bit(true).Bit(true).Byte(0x22).Silence();
        std::vector<bool> doubtful;
        std::vector<float> margins;
        for (const TapeEvent& e : Decode(h)) {
            if (e.Kind != TapeEventKind::Byte) continue;
            doubtful.push_back(e.Doubtful);
            margins.push_back(e.Margin);
            EXPECT_EQ(e.Doubtful, e.Margin < kDoubtfulMargin) << c.what;
        }
        ASSERT_EQ(doubtful.size(), 3u) << c.what;
        EXPECT_EQ(doubtful, (std::vector<bool>{false, c.doubtful, false})) << c.what;
        EXPECT_NEAR(margins[1], c.margin, 0.01) << c.what;
        EXPECT_FLOAT_EQ(margins[0], 1.0f) << c.what;
    }
    Halves bad;
    bad.Pilot(1000).Byte(0x42, false).Silence();
    for (const TapeEvent& e : Decode(bad)) {
        if (e.Kind == TapeEventKind::Byte) {
            EXPECT_TRUE(e.Doubtful && e.FramingError);
            EXPECT_EQ(e.Margin, 0.0f);
        }
    }
}

// Hiss moves single edges: a half may read the other way on its own while the pair it makes
// with its neighbour still adds up clearly to two short halves (a 1) or two long ones (a 0).
// The bit is judged by the pair, so the byte reads right and keeps its framing; a half close
// to the short/long point still makes it doubtful.
TEST(ReadingByHalves, JudgesEachBitByThePairsOfItsHalves) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> bit0;  // the halves of the middle byte's first data bit
        bool one;
        bool doubtful;
    };
    const Case cases[] = {
        {"a 1 whose first half reads long alone", {26, 10, 15, 15}, true, false},
        {"a 1 whose second half reads long alone", {10, 26, 15, 15}, true, false},
        {"a 1 whose third half reads long alone", {15, 15, 26, 10}, true, false},
        {"a 1 whose first half is close to long", {24, 12, 15, 15}, true, true},
        {"a 0 whose first half reads short alone", {18, 42}, false, false},
        {"a 0 whose second half reads short alone", {42, 18}, false, false},
        {"a 0 whose first half is close to short", {21, 39}, false, true},
    };
    for (const Case& c : cases) {
        Halves h;
        h.Pilot(1000).Byte(0x11).Run(30, 2);
        for (std::uint32_t length : c.bit0) h.Run(length, 1);
        for (int i = 1; i < 8; ++i) h.Bit(((0xA4 >> i) & 1) != 0);
        h.Bit(true).Bit(true).Byte(0x22).Silence();
        const auto events = Decode(h);
        const auto middle = static_cast<std::uint8_t>(0xA4 | (c.one ? 1 : 0));
        EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x11, middle, 0x22})) << c.what;
        std::vector<bool> errors;
        std::vector<bool> doubtful;
        for (const TapeEvent& e : events) {
            if (e.Kind != TapeEventKind::Byte) continue;
            errors.push_back(e.FramingError);
            doubtful.push_back(e.Doubtful);
        }
        EXPECT_EQ(errors, (std::vector<bool>{false, false, false})) << c.what;
        EXPECT_EQ(doubtful, (std::vector<bool>{false, c.doubtful, false})) << c.what;
    }
}

// Hiss that crosses the middle and back inside a long half splits it into three, the middle
// one a spike. Three that add up to a long half are one; a spike that makes no long half with
// its neighbours stays a half of its own.
TEST(ReadingByHalves, ASpikeInsideALongHalfJoinsItsNeighbours) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> bit0;  // the halves of the middle byte's first data bit
        bool one;
    };
    const Case cases[] = {
        {"a 0 whose second half is split", {30, 6, 4, 20}, false},
        {"a 0 whose first half is split", {11, 4, 16, 30}, false},
        {"a 0 whose second half is split near its start", {32, 5, 5, 19}, false},
        {"a 1 with a spike between its pairs", {25, 4, 18, 13}, true},
    };
    for (const Case& c : cases) {
        Halves h;
        h.Pilot(1000).Byte(0x11).Run(30, 2);
        for (std::uint32_t length : c.bit0) h.Run(length, 1);
        for (int i = 1; i < 8; ++i) h.Bit(((0x5A >> i) & 1) != 0);
        h.Bit(true).Bit(true).Byte(0x22).Silence();
        const auto events = Decode(h);
        const auto middle = static_cast<std::uint8_t>(0x5A | (c.one ? 1 : 0));
        ExpectMendedMiddle(events, middle, c.what);
    }
}

// An edge moved inside a start bit leaves one of its halves reading short alone; the two
// halves still add up to a start bit. A second half that reads short is caught after the pilot
// as between bytes; a first half that reads short only between bytes, where the start bit
// follows the byte at once (inside a pilot tone nothing tells which half a period begins
// with). The byte is doubtful. A long glitch and a short half after it are no start bit (see
// above).
TEST(ReadingByHalves, AStartBitWithAMovedMiddleEdgeStillStartsItsByte) {
    struct Case {
        std::uint32_t first;
        std::uint32_t second;
        bool after_pilot;
    };
    const Case cases[] = {
        {38, 22, true}, {38, 22, false}, {44, 16, true}, {44, 16, false},
        {22, 38, false}, {16, 44, false},
    };
    for (const Case& c : cases) {
        Halves h;
        h.Pilot(1000);
        if (!c.after_pilot) h.Byte(0x11);
        h.Run(c.first, 1).Run(c.second, 1);
        for (int i = 0; i < 8; ++i) h.Bit(((0x6B >> i) & 1) != 0);
        h.Bit(true).Bit(true).Byte(0x22).Silence();
        const auto events = Decode(h);
        const auto expected = c.after_pilot ? std::vector<std::uint8_t>{0x6B, 0x22}
                                            : std::vector<std::uint8_t>{0x11, 0x6B, 0x22};
        ASSERT_EQ(BytesOf(events), expected) << c.first << "+" << c.second << " " << c.after_pilot;
        std::vector<bool> doubtful;
        std::vector<std::uint64_t> positions;
        for (const TapeEvent& e : events) {
            if (e.Kind != TapeEventKind::Byte) continue;
            EXPECT_FALSE(e.FramingError);
            doubtful.push_back(e.Doubtful);
            positions.push_back(e.Position);
        }
        const std::size_t moved = c.after_pilot ? 0 : 1;
        EXPECT_TRUE(doubtful[moved]) << c.first << "+" << c.second;
        EXPECT_FALSE(doubtful.back());
        EXPECT_EQ(positions[moved], 1000u * 15 + moved * 11 * 60) << "where the start bit begins";
    }
}

// The level a start bit begins with is the recording's polarity; the reading is the same.
// Between bytes a spike of hiss splits the next start bit's first half in three; together
// they are that half, and the byte begins where the first piece does.
TEST(ReadingByHalves, AStartBitSplitByASpikeStillStartsItsByte) {
    Halves h;
    h.Pilot(1000).Byte(0x11).Run(15, 1).Run(6, 1).Run(10, 1).Run(30, 1);
    for (int i = 0; i < 8; ++i) h.Bit(((0x5A >> i) & 1) != 0);
    h.Bit(true).Bit(true).Byte(0x22).Silence();
    const auto events = Decode(h);
    ASSERT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x11, 0x5A, 0x22}));
    std::vector<const TapeEvent*> bytes;
    for (const TapeEvent& e : events)
        if (e.Kind == TapeEventKind::Byte) bytes.push_back(&e);
    EXPECT_FALSE(bytes[1]->FramingError);
    EXPECT_TRUE(bytes[1]->Doubtful);
    EXPECT_EQ(bytes[1]->Position, 1000u * 15 + 11 * 60);
    EXPECT_EQ(bytes[1]->StartHigh, bytes[0]->StartHigh);
}

// Hiss swallows a short half of a 1: three halves read as one, across the edge between two
// bits, and the bits after keep their places.
TEST(ReadingByHalves, AHalfSwallowedAcrossTwoBitsKeepsTheBitsInPlace) {
    struct Case {
        const char* what;
        std::uint8_t value;
        std::vector<std::uint32_t> bits12;  // the halves of data bits 1 and 2
    };
    const Case cases[] = {
        {"the last half of a 1 and two of the next", 0x9F, {15, 15, 15, 45, 15, 15}},
        {"two halves of a 1 and the first of the next", 0x9F, {15, 15, 45, 15, 15, 15}},
        {"the last half of a 0 and two of a 1", 0x05, {30, 60, 15, 15}},
    };
    for (const Case& c : cases) {
        Halves h;
        h.Pilot(1000).Byte(0x11).Run(30, 2).Bit((c.value & 1) != 0);
        for (std::uint32_t length : c.bits12) h.Run(length, 1);
        for (int i = 3; i < 8; ++i) h.Bit(((c.value >> i) & 1) != 0);
        h.Bit(true).Bit(true).Byte(0x22).Silence();
        const auto events = Decode(h);
        ExpectMendedMiddle(events, c.value, c.what);
    }
}

TEST(ReadingByHalves, TellsTheLevelOfTheStartBits) {
    for (bool odd : {false, true}) {
        Halves h;
        h.Pilot(odd ? 1001 : 1000).Byte(0x3C).Byte(0xC3).Silence();
        const auto events = Decode(h);
        EXPECT_EQ(BytesOf(events), (std::vector<std::uint8_t>{0x3C, 0xC3}));
        for (const TapeEvent& e : events) {
            if (e.Kind == TapeEventKind::Byte) {
                EXPECT_EQ(e.StartHigh, !odd);
            }
        }
    }
}

// Between bytes a burst of spikes far shorter than the tone is hiss, not a pilot tone.
TEST(ReadingByHalves, SpikesBetweenBytesAreNoPilot) {
    Halves h;
    h.Pilot(1000).Byte(0x10).Run(4, 60).Silence();
    for (const TapeEvent& e : Decode(h)) {
        if (e.Kind == TapeEventKind::PilotLocked) {
            EXPECT_EQ(e.Position, 0u) << "a second lock";
        }
        if (e.Kind == TapeEventKind::BytesEnded) {
            EXPECT_FALSE(e.PilotFollows);
        }
    }
}

// The speed a pilot gives is its own, however the run of steady halves began: a first half a
// quarter longer or shorter, or a tone a fraction of a sample off the whole, must not leave
// the average stuck where rounding stops it.
TEST(ReadingByHalves, ThePilotsSpeedIsExactWhereverTheRunBegan) {
    struct Case {
        std::uint32_t first;  // the half that starts the run
        std::vector<std::uint32_t> tone;  // the pilot's halves, repeated
        std::uint32_t short16;
    };
    const Case cases[] = {
        {19, {15}, 15 * 16}, {12, {15}, 15 * 16}, {15, {15, 16}, 15 * 16 + 8},
        {18, {14, 14, 15}, 14 * 16 + 5},
    };
    for (const Case& c : cases) {
        Halves h;
        h.Run(c.first, 1);
        for (int i = 0; i < 2000; ++i) h.Run(c.tone[static_cast<std::size_t>(i) % c.tone.size()], 1);
        const auto events = Decode(h);
        ASSERT_FALSE(events.empty());
        ASSERT_EQ(events[0].Kind, TapeEventKind::PilotLocked);
        EXPECT_NEAR(events[0].ShortHalf16, c.short16, 1) << "a run begun by " << c.first;
    }
}

}  // namespace
}  // namespace korvel::rescue
