#include "rescue/audio/block_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <thread>
#include <vector>

#include "files/test_files.h"
#include "support/sound_files.h"

namespace korvel::rescue {
namespace {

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
// order, in blocks no larger than asked, and the end stays the end. The slots are reused many
// times over here, so a block refilled while a consumer still held it would show as wrong
// samples; with two consumers on two threads, the faster must wait for the slower.
TEST(BlockReader, HandsEveryConsumerEveryFrameInOrderAndThenTheEnd) {
    testfiles::TempDir dir;
    for (int channels : {1, 2}) {
        const std::vector<Sample> written = testing::Ramp(100'003, channels);
        const std::string path = (dir / "ramp.wav").string();
        testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, written);
        for (std::size_t consumers : {1u, 2u}) {
            std::string error;
            const auto source = AudioSource::Open(path, error);
            ASSERT_TRUE(source) << error;
            BlockReader reader(*source, 777, consumers);
            std::vector<Sample> second;
            std::thread other;
            if (consumers == 2) other = std::thread([&] { second = ReadToTheEnd(reader, 1, channels); });
            const std::vector<Sample> first = ReadToTheEnd(reader, 0, channels);
            if (other.joinable()) other.join();
            EXPECT_EQ(first, written) << channels << " channels, " << consumers << " consumers";
            if (consumers == 2) {
                EXPECT_EQ(second, written) << channels << " channels";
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
    for (int taken : {0, 1, 3}) {
        std::string error;
        const auto source = AudioSource::Open(path, error);
        ASSERT_TRUE(source) << error;
        BlockReader reader(*source, 100);
        for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.Next().Frames, 100u);
    }
}

}  // namespace
}  // namespace korvel::rescue
