// The sample stream over real recordings on disk: levels and inversion, the wait's positions,
// the block refills, the end of the samples, and the streams that must end early.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/read_tape.h"
#include "engine/sample_stream.h"
#include "support/engine_fixture.h"
#include "support/faulty_files.h"
#include "tools/literal_decoder.h"

namespace korvel {
namespace {

using testing::Bytes;
using testing::FaultyFiles;
using testing::FileOp;
using testing::FileRole;
using testing::StreamOver;

std::int32_t Pos() { return ProgressInfo.SamplePos; }

TEST(SampleLevel, OneTwentyEightIsLowAndInversionSwapsForAnyNonZeroWord) {
    struct Case {
        std::uint8_t sample;
        std::uint16_t inverse;
        bool seen_high;
    } cases[] = {
        {128, 0, false}, {129, 0, true}, {0, 0, false}, {255, 0, true},
        {128, 1, true},  {129, 1, false}, {128, 0x8000, true}, {129, 0x0100, false},
    };
    for (const Case& c : cases) {
        Bytes samples(10, c.sample);
        StreamOver stream(samples, 32768, c.inverse);
        ASSERT_TRUE(stream.started);
        // A wait for the level the sample shows returns at once; nothing is consumed.
        EXPECT_EQ(WaitLevel(c.seen_high), 0) << int(c.sample) << " inverse " << c.inverse;
        EXPECT_EQ(Pos(), 0);
        // A wait for the other level consumes the whole run of ten.
        EXPECT_EQ(WaitLevel(!c.seen_high) > 0, true);
    }
}

TEST(WaitLevel, PositionsDifferByOneBetweenFoundAtOnceAndFoundBySearch) {
    StreamOver stream({0, 0, 200, 200, 0}, 32768);
    ASSERT_TRUE(stream.started);
    EXPECT_EQ(WaitLevel(true), 3);  // samples 0 to 2 consumed, sample 3 current
    EXPECT_EQ(SampleStream.BufferIndex, 3);
    EXPECT_EQ(WaitLevel(true), 3);  // already high: nothing consumed
    EXPECT_EQ(WaitLevel(false), 5);
}

TEST(WaitLevel, TheFirstFortyFourBytesAreNeverLookedAt) {
    testing::TempDir dir;
    Bytes samples(32768, 0);
    samples[7] = 255;
    Bytes file = korvel::testsignal::WavBytes(samples);
    for (std::size_t i = 0; i < 44; ++i) file[i] = 0xFF;  // all high, were they samples
    testing::WriteBytes(dir / "odd.wav", file);
    ASSERT_TRUE(AllocateSampleBuffer());
    const auto h = SystemFiles().OpenExisting((dir / "odd.wav").string());
    ASSERT_TRUE(StartSampleStream(SystemFiles(), h));
    EXPECT_EQ(ProgressInfo.SampleCount, 32768);
    EXPECT_EQ(WaitLevel(true), 8);
    SystemFiles().Close(h);
}

TEST(StartSampleStream, NeedsAFullFirstBlock) {
    struct Case {
        std::size_t file_size;
        bool starts;
        std::int32_t sample_count;
    } cases[] = {
        {32811, false, 32767}, {32812, true, 32768}, {44, false, 0}, {10, false, -34}, {0, false, -44},
    };
    testing::TempDir dir;
    ASSERT_TRUE(AllocateSampleBuffer());
    for (const Case& c : cases) {
        testing::WriteBytes(dir / "s.wav", Bytes(c.file_size, 0));
        const auto h = SystemFiles().OpenExisting((dir / "s.wav").string());
        EXPECT_EQ(StartSampleStream(SystemFiles(), h), c.starts) << c.file_size;
        EXPECT_EQ(ProgressInfo.SampleCount, c.sample_count) << c.file_size;
        EXPECT_EQ(ProgressInfo.SamplePos, 0);
        SystemFiles().Close(h);
    }
}

TEST(StartSampleStream, FailsWhenSizePositionOrFirstReadFails) {
    testing::TempDir dir;
    testing::WriteRecording(dir / "s.wav", Bytes(40000, 0));
    ASSERT_TRUE(AllocateSampleBuffer());
    struct Case {
        FileOp op;
        bool shorten;
    } cases[] = {{FileOp::Size, false}, {FileOp::Seek, false}, {FileOp::Read, false}, {FileOp::Read, true}};
    for (const Case& c : cases) {
        FaultyFiles files;
        if (c.shorten)
            files.ShortenCall(c.op, 1, 32767);
        else
            files.FailCall(c.op, 1);
        const auto h = files.OpenExisting((dir / "s.wav").string());
        EXPECT_FALSE(StartSampleStream(files, h)) << int(c.op);
        files.Close(h);
    }
}

// Opens a recording of `samples` through a logging file layer and starts the stream on it.
struct LoggedStream {
    explicit LoggedStream(const Bytes& samples) {
        testing::WriteRecording(dir / "s.wav", samples, 0);
        EXPECT_TRUE(AllocateSampleBuffer());
        handle = files.OpenExisting((dir / "s.wav").string());
    }
    ~LoggedStream() { files.Close(handle); }
    bool Start() { return StartSampleStream(files, handle); }
    int SourceReads() const { return files.CountOf(FileOp::Read, FileRole::Source); }
    testing::TempDir dir;
    FaultyFiles files;
    FileAccess::Handle handle = FileAccess::NoFile;
};

TEST(Refill, ComesWhenTheNextBlockStartsAndNeverPastTheLastSample) {
    LoggedStream stream(Bytes(65536, 0));
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(stream.SourceReads(), 1);
    // A flat line: the wait for high consumes every sample.
    EXPECT_EQ(WaitLevel(true), 65536);
    EXPECT_TRUE(SamplesExhausted());
    EXPECT_EQ(Pos(), ProgressInfo.SampleCount);
    EXPECT_EQ(SampleStream.BufferIndex, 32767);  // the last sample stays current
    EXPECT_EQ(stream.SourceReads(), 2);          // one refill, none at the very end
    EXPECT_EQ(WaitLevel(false), 65536);          // the last sample is low: found at once
    EXPECT_EQ(WaitLevel(true), 65536);           // exhausted: a position to subtract from
    EXPECT_EQ(stream.SourceReads(), 2);
}

TEST(Refill, AShortLastBlockHoldsTheLastSamples) {
    Bytes samples(32768 + 5, 0);
    samples[32768 + 2] = 255;  // sample 32770
    LoggedStream stream(samples);
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(ProgressInfo.SampleCount, 32773);
    EXPECT_EQ(WaitLevel(true), 32771);
    EXPECT_EQ(SampleStream.BufferIndex, 3);
    EXPECT_EQ(WaitLevel(false), 32771);  // sample 32771 is current and low
    EXPECT_EQ(WaitLevel(true), 32773);   // runs out
    EXPECT_TRUE(SamplesExhausted());
    EXPECT_EQ(SampleStream.BufferIndex, 4);
    EXPECT_FALSE(SampleStream.ReadFailed);
    EXPECT_EQ(stream.SourceReads(), 2);
}

TEST(Refill, AFailedRefillEndsTheStreamInsteadOfReplayingTheOldBlock) {
    Bytes samples(65536, 0);
    for (int i = 0; i < 10; ++i) samples[i] = 255;  // high at the start of the first block only
    LoggedStream stream(samples);
    stream.files.FailCall(FileOp::Read, 2, FileRole::Source);
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(WaitLevel(false), 11);
    // Replaying the old block would find its high samples again at 32,768 and beyond.
    EXPECT_EQ(WaitLevel(true), 32768);
    EXPECT_TRUE(SamplesExhausted());
    EXPECT_TRUE(SampleStream.ReadFailed);
    EXPECT_EQ(ProgressInfo.SampleCount, 65536);  // the window still shows the file's size
    EXPECT_EQ(WaitLevel(true), 32768);
    EXPECT_EQ(stream.SourceReads(), 2);
}

TEST(Refill, ABlockShorterThanTheFileSaidEndsTheStreamAtWhatCame) {
    Bytes samples(65536, 0);
    for (int i = 0; i < 10; ++i) samples[i] = 255;
    LoggedStream stream(samples);
    stream.files.ShortenCall(FileOp::Read, 2, 5, FileRole::Source);  // the file shrank
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(WaitLevel(false), 11);
    EXPECT_EQ(WaitLevel(true), 32768 + 5);
    EXPECT_TRUE(SamplesExhausted());
    EXPECT_FALSE(SampleStream.ReadFailed);
}

TEST(StartSampleStream, ARecordingOfTwoGibibytesOrMoreCountsAsTheLargestCount) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int64_t size;
        std::int32_t count;
        std::int64_t out_of_reach;  // what the hosts warn of
    } cases[] = {
        // The largest first: each run sets the count of its own recording, not an earlier one's.
        {std::int64_t{5} << 32, static_cast<std::int32_t>(kMax), (std::int64_t{5} << 32) - 44 - kMax},
        {kMax + 44 - 1, static_cast<std::int32_t>(kMax - 1), 0},
        {kMax + 44, static_cast<std::int32_t>(kMax), 0},
        {kMax + 45, static_cast<std::int32_t>(kMax), 1},
    };
    for (const Case& c : cases) {
        LoggedStream stream(Bytes(32768, 0));
        stream.files.PretendSourceSize(c.size, 255);  // high samples past the real ones
        ASSERT_TRUE(stream.Start());
        EXPECT_EQ(ProgressInfo.SampleCount, c.count) << c.size;
        EXPECT_EQ(SampleStream.SamplesOutOfReach, c.out_of_reach) << c.size;
        // The stream runs on into the next block as for any long recording.
        EXPECT_EQ(WaitLevel(true), 32769);
        EXPECT_FALSE(SamplesExhausted());
    }
}

// Runs the same waits with the block scan and with the literal wait over one recording and
// fails at the first wait whose position, SamplePos or BufferIndex differ.
void ExpectSameWaits(const Bytes& samples, const std::vector<bool>& wants, std::uint16_t inverse,
                     const std::string& what) {
    struct Step {
        std::int32_t result, pos;
        std::uint16_t index;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> fast, literal;
    {
        StreamOver stream(samples, 0, inverse);
        ASSERT_TRUE(stream.started);
        for (bool want : wants) fast.push_back({WaitLevel(want), Pos(), SampleStream.BufferIndex});
    }
    {
        StreamOver stream(samples, 0, inverse);
        ASSERT_TRUE(stream.started);
        for (bool want : wants) literal.push_back({LiteralDecoder{}.Wait(want), Pos(), SampleStream.BufferIndex});
    }
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], literal[i]) << what << ", wait " << i << " at " << literal[i].pos;
    EXPECT_EQ(fast.back().pos, static_cast<std::int32_t>(samples.size())) << what << ": the waits reach the end";
}

TEST(WaitLevel, BlockScanMatchesTheOneSampleAtATimeWaitAtBlockEdges) {
    // An edge on every sample around the end of the first block and of the recording, with
    // runs of one, two and three samples, so that matches land on the last index of a block,
    // on the first of the next, and on the last sample of all.
    for (int shift = -3; shift <= 3; ++shift) {
        for (std::size_t run = 1; run <= 3; ++run) {
            Bytes samples(static_cast<std::size_t>(32768 + shift), 0);
            bool high = true;
            while (samples.size() < 32768 * 2 + 7) {
                samples.insert(samples.end(), run, high ? 255 : 0);
                high = !high;
            }
            std::vector<bool> wants;
            for (int i = 0; i < 40000; ++i) wants.push_back(i % 2 == 0);
            ExpectSameWaits(samples, wants, 0, "shift " + std::to_string(shift) + " run " + std::to_string(run));
        }
    }
}

TEST(WaitLevel, BlockScanMatchesTheOneSampleAtATimeWait) {
    std::mt19937 random(20261222);
    for (int trial = 0; trial < 12; ++trial) {
        // Runs of 1 to 40 samples with an occasional long flat stretch, over several blocks,
        // ending at an arbitrary point of a block; levels near the zero line included.
        Bytes samples;
        const std::size_t target = 32768 * 3 + random() % 32768 + (trial == 0 ? 0 : 1);
        bool high = random() % 2 != 0;
        while (samples.size() < target) {
            const std::size_t run = random() % 50 == 0 ? 1 + random() % 40000 : 1 + random() % 40;
            const std::uint8_t value = high ? static_cast<std::uint8_t>(129 + random() % 127)
                                            : static_cast<std::uint8_t>(random() % 129);
            samples.insert(samples.end(), run, value);
            high = !high;
        }
        samples.resize(trial == 0 ? 32768 * 3 : target);
        const std::uint16_t inverse = trial % 3 == 0 ? 1 : 0;
        std::vector<bool> wants;
        for (int i = 0; i < 20000; ++i) wants.push_back(random() % 3 != 0 ? (i % 2 == 0) : (random() % 2 != 0));

        ExpectSameWaits(samples, wants, inverse, "trial " + std::to_string(trial));
    }
}

}  // namespace
}  // namespace korvel
