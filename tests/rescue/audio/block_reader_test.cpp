#include "rescue/audio/block_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "files/test_files.h"
#include "support/sound_files.h"

namespace korvel::rescue {
namespace {

// The recording at `path`, and when `twice` the same opened again for a second reading thread.
struct Sources {
    std::unique_ptr<AudioSource> First, Second;
};
Sources Open(const std::string& path, bool twice) {
    Sources sources;
    std::string error;
    sources.First = AudioSource::Open(path, error);
    EXPECT_TRUE(sources.First) << error;
    if (twice) {
        sources.Second = AudioSource::Open(path, error);
        EXPECT_TRUE(sources.Second && sources.Second->Seekable()) << error;
    }
    return sources;
}

// Everything read for one consumer, as it came, checking the blocks on the way.
std::vector<Sample> ReadToTheEnd(BlockReader& reader, std::size_t consumer, int channels) {
    std::vector<Sample> read;
    for (;;) {
        const BlockReader::Block block = reader.Next(consumer);
        if (block.Frames == 0) {
            EXPECT_FALSE(block.Failed);
            break;
        }
        EXPECT_LE(block.Frames, 777u);
        read.insert(read.end(), block.Samples, block.Samples + block.Frames * channels);
    }
    for (int again = 0; again < 3; ++again) {
        const BlockReader::Block block = reader.Next(consumer);
        EXPECT_EQ(block.Frames, 0u);
        EXPECT_FALSE(block.Failed);
    }
    return read;
}

// Reading ahead changes nothing of what comes out: every consumer gets every frame once, in
// order, in blocks no larger than asked, and the end stays the end, with one reading thread
// or two taking turns. The slots are reused many times over here, so a block refilled while
// a consumer still held it would show as wrong samples, and a block of the second thread's
// out of its place as samples out of order; with two consumers on two threads, the faster
// must wait for the slower. A length of a whole number of blocks has its end read by the
// other thread than the last block.
TEST(BlockReader, HandsEveryConsumerEveryFrameInOrderAndThenTheEnd) {
    testfiles::TempDir dir;
    for (const std::size_t frames : {std::size_t{100'003}, std::size_t{777 * 100}, std::size_t{500}})
    for (int channels : {1, 2}) {
        const std::vector<Sample> written = testing::Ramp(frames, channels);
        const std::string path = (dir / "ramp.wav").string();
        testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, written);
        for (std::size_t consumers : {1u, 2u})
        for (const bool twice : {false, true}) {
            const Sources sources = Open(path, twice);
            ASSERT_TRUE(sources.First);
            BlockReader reader(*sources.First, 777, consumers, sources.Second.get());
            std::vector<Sample> second;
            std::thread other;
            if (consumers == 2) other = std::thread([&] { second = ReadToTheEnd(reader, 1, channels); });
            const std::vector<Sample> first = ReadToTheEnd(reader, 0, channels);
            if (other.joinable()) other.join();
            const std::string what = std::to_string(frames) + " frames, " + std::to_string(channels) +
                                     " channels, " + std::to_string(consumers) + " consumers" +
                                     (twice ? ", two readers" : "");
            EXPECT_EQ(first, written) << what;
            if (consumers == 2) {
                EXPECT_EQ(second, written) << what;
            }
        }
    }
}

// A consumer that stops early (a pass given up) ends the reading thread with it, whether the
// reader is waiting for a free slot or not yet started.
TEST(BlockReader, StopsWhenItsConsumerLeavesEarly) {
    testfiles::TempDir dir;
    const std::string path = (dir / "ramp.wav").string();
    testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, testing::Ramp(50'000, 1));
    for (int taken : {0, 1, 3})
    for (const bool twice : {false, true}) {
        const Sources sources = Open(path, twice);
        ASSERT_TRUE(sources.First);
        BlockReader reader(*sources.First, 100, 1, sources.Second.get());
        for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.Next().Frames, 100u);
    }
}

// Of two consumers, one that leaves after a few blocks (a run stopped) no longer holds the
// other back: it reads every frame to the end, though the slots are fewer than the blocks.
TEST(BlockReader, AConsumerThatLeavesNoLongerHoldsTheOtherBack) {
    testfiles::TempDir dir;
    const std::string path = (dir / "ramp.wav").string();
    const std::vector<Sample> written = testing::Ramp(50'000, 1);
    testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, written);
    for (int taken : {0, 1, 3})
    for (const bool twice : {false, true}) {
        const Sources sources = Open(path, twice);
        ASSERT_TRUE(sources.First);
        BlockReader reader(*sources.First, 777, 2, sources.Second.get());
        std::thread leaving([&] {
            for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.Next(1).Frames, 777u);
            reader.Leave(1);
        });
        EXPECT_EQ(ReadToTheEnd(reader, 0, 1), written) << taken << (twice ? ", two readers" : "");
        leaving.join();
    }
}

// A read that fails ends the blocks for every consumer with the failure marked, and the end
// stays failed on every later call; the frames before it still come, in order, and the
// reader tells why. The recording here shrinks once it is open, short of the frames its
// header declares; with two reading threads the one whose block lies past the shrunk end
// fails too, and the failure told is that of the first block that failed.
TEST(BlockReader, AFailedReadEndsEveryConsumerWithTheFailureMarked) {
    testfiles::TempDir dir;
    const std::string path = (dir / "ramp.wav").string();
    const std::vector<Sample> written = testing::Ramp(100'000, 2);
    for (std::size_t consumers : {1u, 2u})
    for (const bool twice : {false, true}) {
        testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, written);
        const Sources sources = Open(path, twice);
        ASSERT_TRUE(sources.First);
        std::filesystem::resize_file(path, 44 + 30'000 * 4);
        BlockReader reader(*sources.First, 1000, consumers, sources.Second.get());
        const auto read_to_failure = [&reader](std::size_t consumer, std::vector<Sample>& read,
                                               std::vector<bool>& ends) {
            for (;;) {
                const BlockReader::Block block = reader.Next(consumer);
                if (block.Frames == 0) {
                    ends.push_back(block.Failed);
                    break;
                }
                EXPECT_FALSE(block.Failed);
                read.insert(read.end(), block.Samples, block.Samples + block.Frames * 2);
            }
            for (int again = 0; again < 2; ++again) {
                const BlockReader::Block block = reader.Next(consumer);
                EXPECT_EQ(block.Frames, 0u);
                ends.push_back(block.Failed);
            }
        };
        std::vector<std::vector<Sample>> read(consumers);
        std::vector<std::vector<bool>> ends(consumers);
        std::thread other;
        if (consumers == 2) other = std::thread([&] { read_to_failure(1, read[1], ends[1]); });
        read_to_failure(0, read[0], ends[0]);
        if (other.joinable()) other.join();
        for (std::size_t c = 0; c < consumers; ++c) {
            const std::vector<Sample> before(written.begin(), written.begin() + 60'000);
            EXPECT_EQ(read[c], before) << consumers << " consumers, consumer " << c << twice;
            EXPECT_EQ(ends[c], std::vector<bool>(3, true)) << consumers << " consumers, consumer " << c << twice;
        }
        EXPECT_EQ(reader.ReadError(), "the recording ends after 30000 of its 100000 frames") << twice;
    }
}

}  // namespace
}  // namespace korvel::rescue
