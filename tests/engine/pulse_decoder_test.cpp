// The pulse decoder over recordings made with the test-signal writer: calibration, its
// acceptance rule and threshold, bits, bytes, words and the edges of one-sample runs.
#include <gtest/gtest.h>

#include <random>

#include "engine/pulse_decoder.h"
#include "engine/sample_stream.h"
#include "support/engine_fixture.h"
#include "support/scripted_host.h"
#include "tools/literal_decoder.h"

namespace korvel {
namespace {

using testing::Bytes;
using testing::ScriptedHost;
using testing::StreamOver;
using korvel::testsignal::SampleWriter;
using korvel::testsignal::Timing;

// Short periods of 4 high and 4 low, long ones of 8 and 8: a pilot average of 8, threshold 12.
SampleWriter CompactWriter() { return SampleWriter({}, testing::CompactTiming()); }

// A host whose polls answer false, with the window open as in a run.
struct PollingHost : ScriptedHost {
    PollingHost() {
        WindowOpen = true;
        Answer = [](int, const testing::PollRecord&) { return false; };
    }
};

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { PulseDecoder.PulseThreshold = 0; }
    void TearDown() override { PulseDecoder.PulseThreshold = 0; }
};

TEST_F(DecoderTest, PilotOfEightSamplePeriodsGivesThresholdTwelveAfterTwoHundredPolls) {
    SampleWriter w = CompactWriter();
    w.Pilot(1000);
    StreamOver stream(w.Samples());
    ASSERT_TRUE(stream.started);
    PollingHost host;
    EXPECT_FALSE(CalibratePilot(host));
    EXPECT_EQ(PulseDecoder.PulseThreshold, 12);
    // One poll before each of the 200 measurements, none after the last.
    EXPECT_EQ(host.Polls.size(), 200u);
    EXPECT_EQ(host.Polls.back().SamplePos, 199 * 8 + 1);
    EXPECT_EQ(ProgressInfo.SamplePos, 200 * 8 + 1);
}

TEST_F(DecoderTest, BytesBehindThePilotDecodeAlsoWhenThePilotRunsOn) {
    const Bytes values = {0x00, 0xFF, 0xA5, 0x5A, 0x01, 0x80, 0x7E};
    SampleWriter w = CompactWriter();
    w.Pilot(1500);  // 1,300 periods remain after the calibration completes
    w.Bytes(values);
    w.Pilot(50);
    StreamOver stream(w.Samples());
    PollingHost host;
    ASSERT_FALSE(CalibratePilot(host));
    for (std::uint8_t expected : values) {
        EXPECT_EQ(ReadByte(), expected);
        EXPECT_TRUE(PulseDecoder.LastByteComplete);
    }
    EXPECT_FALSE(SamplesExhausted());
}

TEST_F(DecoderTest, ReadWordTakesTheLowByteFirst) {
    SampleWriter w = CompactWriter();
    w.Pilot(300);
    w.Bytes(Bytes{0x34, 0x12});
    w.Pilot(10);
    StreamOver stream(w.Samples());
    PollingHost host;
    ASSERT_FALSE(CalibratePilot(host));
    EXPECT_EQ(ReadWord(), 0x1234);
}

TEST_F(DecoderTest, APeriodEqualToTheThresholdIsAZeroButNoStartBit) {
    SampleWriter w = CompactWriter();
    w.Pilot(300);
    w.Cycle(6, 6);  // 12: a 0 bit
    w.Cycle(6, 5);  // 11: a 1 bit, its second period passed over
    w.ShortPeriod();
    w.Cycle(7, 6);  // 13: a 0
    w.Pilot(5);
    w.Cycle(6, 6);  // 12 ahead of a byte: skipped, not taken for its start bit
    w.Pilot(3);
    w.Byte(0x5A);
    w.Pilot(5);
    StreamOver stream(w.Samples());
    PollingHost host;
    ASSERT_FALSE(CalibratePilot(host));
    ASSERT_EQ(PulseDecoder.PulseThreshold, 12);
    // The calibration ended on the edge of period 200; the other 100 pilot periods read as
    // fifty 1s, two periods each.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(ReadBit()) << i;
    EXPECT_FALSE(ReadBit());  // 12
    EXPECT_TRUE(ReadBit());
    EXPECT_FALSE(ReadBit());  // 13
    EXPECT_EQ(ReadByte(), 0x5A);
}

TEST_F(DecoderTest, ThresholdIsOneAndAHalfAveragesWithHalvesToEven) {
    struct Case {
        std::int32_t average;
        std::uint16_t threshold;
    } cases[] = {{8, 12}, {9, 14}, {11, 16}, {13, 20}, {15, 22}, {1, 2}, {3, 4}, {0, 0},
                 {43690, 65535}, {43691, 65535}, {1000000, 65535}};
    for (const Case& c : cases) EXPECT_EQ(ThresholdFor(c.average), c.threshold) << c.average;
}

// Calibrates over 150 pilot periods of `seed_high`/`seed_low`, one period `high`/`low`, then
// 60 more of the seed: the calibration completes only if that one period was accepted.
bool AcceptedAfter(std::size_t seed_high, std::size_t seed_low, std::size_t high, std::size_t low) {
    SampleWriter w;
    for (int i = 0; i < 150; ++i) w.Cycle(seed_high, seed_low);
    w.Cycle(high, low);
    for (int i = 0; i < 60; ++i) w.Cycle(seed_high, seed_low);
    StreamOver stream(w.Samples());
    PollingHost host;
    PulseDecoder.PulseThreshold = 99;
    const bool cancelled = CalibratePilot(host);
    EXPECT_FALSE(cancelled);
    return PulseDecoder.PulseThreshold != 99;
}

TEST_F(DecoderTest, APeriodIsTakenWithinAQuarterOfTheAverageEqualityIncluded) {
    struct Case {
        std::size_t seed_high, seed_low, high, low;
        bool accepted;
    } cases[] = {
        // average 8: 6 to 10 taken, 5 and 11 reset the count
        {4, 4, 3, 2, false}, {4, 4, 3, 3, true}, {4, 4, 5, 5, true}, {4, 4, 6, 5, false},
        // average 7: 6 to 8
        {4, 3, 3, 2, false}, {4, 3, 3, 3, true}, {4, 3, 4, 4, true}, {4, 3, 5, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptedAfter(c.seed_high, c.seed_low, c.high, c.low), c.accepted)
            << "average " << c.seed_high + c.seed_low << ", period " << c.high + c.low;
}

TEST_F(DecoderTest, ARejectedPeriodLetsTheNextOneSeedANewAverage) {
    SampleWriter w;
    for (int i = 0; i < 100; ++i) w.Cycle(4, 4);
    for (int i = 0; i < 250; ++i) w.Cycle(8, 8);  // twice as long: far outside the old average
    StreamOver stream(w.Samples());
    PollingHost host;
    ASSERT_FALSE(CalibratePilot(host));
    EXPECT_EQ(PulseDecoder.PulseThreshold, 24);
}

TEST_F(DecoderTest, TwoHundredPeriodsInARowCompleteAndOneFewerLeavesTheThresholdAsItWas) {
    for (std::size_t periods : {199u, 200u}) {
        // Edges at 0, 8, ..., 8 x periods; the first measurement starts on the high sample 0.
        SampleWriter w = CompactWriter();
        w.Pilot(periods);
        w.Run(true, 4);
        StreamOver stream(w.Samples());  // low samples to the end of the block
        PulseDecoder.PulseThreshold = 31;
        PollingHost host;
        EXPECT_FALSE(CalibratePilot(host));
        EXPECT_EQ(PulseDecoder.PulseThreshold, periods == 200 ? 12 : 31) << periods;
        EXPECT_EQ(SamplesExhausted(), periods == 199) << periods;
        if (periods == 199) {
            // A byte wanted after the end returns at once.
            EXPECT_EQ(ReadByte(), 0);
            EXPECT_FALSE(PulseDecoder.LastByteComplete);
        }
    }
}

TEST_F(DecoderTest, CancelStopsTheCalibrationBeforeAnotherMeasurement) {
    SampleWriter w = CompactWriter();
    w.Pilot(1000);
    StreamOver stream(w.Samples());
    PollingHost host;
    host.Answer = [](int index, const testing::PollRecord&) { return index == 150; };
    PulseDecoder.PulseThreshold = 5;
    EXPECT_TRUE(CalibratePilot(host));
    EXPECT_EQ(host.Polls.size(), 151u);
    EXPECT_EQ(ProgressInfo.SamplePos, host.Polls.back().SamplePos);
    EXPECT_EQ(PulseDecoder.PulseThreshold, 5);
}

TEST_F(DecoderTest, OneSampleRunsShiftOrSkipAPeriod) {
    {
        // A one-sample low run: the period ending there is one short, the next one long.
        SampleWriter w;
        for (int i = 0; i < 3; ++i) w.Cycle(4, 4);
        w.Cycle(7, 1);  // edges at 24 and 32
        for (int i = 0; i < 3; ++i) w.Cycle(4, 4);
        StreamOver stream(w.Samples());
        EXPECT_EQ(MeasurePeriod(), 9);  // starts on the current high sample 0: 0 to 8 + 1
        EXPECT_EQ(MeasurePeriod(), 8);  // 9 to 17
        EXPECT_EQ(MeasurePeriod(), 8);  // 17 to 25
        EXPECT_EQ(MeasurePeriod(), 7);  // 25 to the edge at 32 itself
        EXPECT_EQ(MeasurePeriod(), 9);  // 32 to 41
        EXPECT_EQ(MeasurePeriod(), 8);
    }
    {
        // A one-sample high run found by the search: the period behind it is skipped.
        SampleWriter w;
        for (int i = 0; i < 3; ++i) w.Cycle(4, 4);
        w.Cycle(1, 9);  // edges at 24 and 34
        w.Cycle(4, 4);  // edge at 34
        w.Cycle(5, 5);  // edge at 42
        w.Cycle(4, 4);  // edge at 52, then 60
        StreamOver stream(w.Samples());
        EXPECT_EQ(MeasurePeriod(), 9);   // 0 to 9
        EXPECT_EQ(MeasurePeriod(), 8);   // 9 to 17
        EXPECT_EQ(MeasurePeriod(), 8);   // 17 to 25: ends on the one-sample run at 24
        EXPECT_EQ(MeasurePeriod(), 8);   // 35 to 43: 24 to 34 is skipped
        EXPECT_EQ(ProgressInfo.SamplePos, 43);
        EXPECT_EQ(MeasurePeriod(), 10);  // 43 to 53
    }
}

TEST_F(DecoderTest, AByteIsCompleteOnceItsDataBitsEndedOnEdgesInTheRecording) {
    struct Case {
        const char* what;
        std::uint8_t value;
        // how much of the byte's signal the recording keeps, from its end
        std::size_t cut;
        bool complete;
    } cases[] = {
        {"ends after the last trailing bit, with no closing edge", 0x5A, 0, true},
        {"ends inside the trailing bits", 0x00, 20, true},
        {"ends inside the unmeasured second period of data bit 7", 0x80, 16 + 16 + 4, true},
        {"ends inside data bit 7's measured period", 0x00, 16 + 16 + 12, false},
        {"ends inside data bit 3", 0x00, 16 + 16 + 16 * 4 + 4, false},
    };
    for (const Case& c : cases) {
        SampleWriter w = CompactWriter();
        w.Pilot(300);
        SampleWriter byte = CompactWriter();
        byte.Byte(c.value);
        Bytes samples = w.Samples();
        samples.insert(samples.end(), byte.Samples().begin(), byte.Samples().end() - static_cast<std::ptrdiff_t>(c.cut));
        StreamOver stream(samples, 0);
        PollingHost host;
        ASSERT_FALSE(CalibratePilot(host)) << c.what;
        const std::uint8_t value = ReadByte();
        EXPECT_TRUE(SamplesExhausted()) << c.what;
        EXPECT_EQ(PulseDecoder.LastByteComplete, c.complete) << c.what;
        if (c.complete) {
            EXPECT_EQ(value, c.value) << c.what;
        }
    }
}


TEST_F(DecoderTest, WordWiseDecodingMatchesTheOneSampleAtATimeDecoder) {
    std::mt19937 random(1986);
    for (int trial = 0; trial < 16; ++trial) {
        // Half periods of 1 to 70 samples around a threshold of 12 (some past the 57 samples
        // one level word covers), over several blocks, inverted in some trials.
        SampleWriter w({.High = 129, .Low = 128});
        while (w.Size() < 32768 * 3 + 1000 * static_cast<std::size_t>(trial)) {
            const auto half = [&] { return 1 + random() % (random() % 8 == 0 ? 70 : 10); };
            w.Cycle(half(), half());
        }
        const std::uint16_t inverse = trial % 4 == 3 ? 1 : 0;
        struct Step {
            std::uint8_t value;
            std::int32_t pos;
            std::uint16_t index;
            bool operator==(const Step&) const = default;
        };
        std::vector<Step> fast, slow;
        for (int pass = 0; pass < 2; ++pass) {
            StreamOver stream(w.Samples(), 0, inverse);
            ASSERT_TRUE(stream.started);
            PulseDecoder.PulseThreshold = static_cast<std::uint16_t>(8 + trial % 9);
            std::vector<Step>& steps = pass == 0 ? fast : slow;
            LiteralDecoder literal;
            for (int i = 0; i < 100000 && !SamplesExhausted(); ++i) {
                std::uint8_t value;
                switch (i % 5) {
                    case 0: value = pass == 0 ? ReadByte() : literal.Byte(); break;
                    case 1: value = static_cast<std::uint8_t>(pass == 0 ? ReadBit() : literal.Bit()); break;
                    default:
                        value = static_cast<std::uint8_t>(pass == 0 ? MeasurePeriod() : literal.Period());
                }
                steps.push_back({value, ProgressInfo.SamplePos, SampleStream.BufferIndex});
            }
        }
        ASSERT_EQ(fast.size(), slow.size()) << "trial " << trial;
        for (std::size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], slow[i]) << "trial " << trial << ", step " << i << " at " << slow[i].pos;
    }
}

}  // namespace
}  // namespace korvel
