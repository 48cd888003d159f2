#include "rescue/signal/channel_front_end.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/test_files.h"
#include "rescue/signal/adaptive_front_end.h"
#include "support/sound_files.h"

namespace korvel::rescue {
namespace {

// A tone with bits in it, a different one on each of three channels, under hiss.
std::vector<Sample> Frames(std::size_t frames, int channels) {
    std::mt19937 random(5);
    std::normal_distribution<double> hiss(0.0, 1500.0);
    std::vector<Sample> out;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const std::size_t half = (i / 600) % 4 == 0 ? 22 + c : 11 + c;
            const double v = (i / half) % 2 == 0 ? 8000.0 : -8000.0;
            out.push_back(static_cast<Sample>(v + hiss(random)));
        }
    return out;
}

struct Handed {
    std::vector<HalfPeriod> Halves;
    std::vector<Sample> Smoothed;
    std::uint64_t Frames = 0;
    bool Ended = false;
};

// What the stage hands on for one consumer, to the end.
Handed ReadAll(ChannelFrontEnd& stage) {
    Handed got;
    for (;;) {
        const ChannelFrontEnd::Output out = stage.Next();
        EXPECT_FALSE(out.Failed);
        const SmoothedSamples view = out.Block->View();
        EXPECT_EQ(view.First, got.Smoothed.size());
        got.Halves.insert(got.Halves.end(), out.Block->Halves.begin(), out.Block->Halves.end());
        // Where the last half handed ends: every half's length so far added up.
        std::uint64_t end = 0;
        for (const HalfPeriod& h : got.Halves) end += h.Length;
        EXPECT_EQ(out.Block->HalvesEnd, end);
        got.Smoothed.insert(got.Smoothed.end(), view.Data, view.Data + view.Count);
        got.Frames += out.Frames;
        if (out.Frames == 0) break;
    }
    // The end is the end on every later call.
    const ChannelFrontEnd::Output again = stage.Next();
    EXPECT_EQ(again.Frames, 0u);
    got.Ended = true;
    return got;
}

// The same front end run straight over the channel's samples.
Handed Direct(const std::vector<Sample>& plane) {
    AdaptiveFrontEnd front(48000);
    FrontEndBlock block;
    Handed want;
    front.Process(plane.data(), plane.size(), 1, block);
    want.Halves = block.Halves;
    want.Smoothed.assign(block.View().Data, block.View().Data + block.View().Count);
    front.Finish(block);
    want.Halves.insert(want.Halves.end(), block.Halves.begin(), block.Halves.end());
    want.Smoothed.insert(want.Smoothed.end(), block.View().Data, block.View().Data + block.View().Count);
    want.Frames = plane.size();
    return want;
}

constexpr FrontEndThreads kEveryThreading[] = {FrontEndThreads::None, FrontEndThreads::One,
                                               FrontEndThreads::Two, FrontEndThreads::Three};

std::string Threading(FrontEndThreads threads) {
    return threads == FrontEndThreads::None  ? "inline"
           : threads == FrontEndThreads::One ? "on a thread of its own"
           : threads == FrontEndThreads::Two ? "its first stage and the other two on a thread each"
                                             : "its three stages on a thread each";
}

void ExpectSame(const Handed& got, const Handed& want, const std::string& what) {
    EXPECT_EQ(got.Frames, want.Frames) << what;
    EXPECT_EQ(got.Smoothed, want.Smoothed) << what;
    ASSERT_EQ(got.Halves.size(), want.Halves.size()) << what;
    for (std::size_t i = 0; i < got.Halves.size(); ++i) {
        ASSERT_EQ(got.Halves[i].Length, want.Halves[i].Length) << what << ", half " << i;
        ASSERT_EQ(got.Halves[i].High, want.Halves[i].High) << what << ", half " << i;
    }
}

// Whichever channel is picked out of one, two or three, and whether the front end runs ahead
// on a thread of its own, on two, or not, the blocks handed on are those of the front end run straight
// over that channel; with two passes each gets its own channel's.
TEST(ChannelFrontEnd, HandsOnWhatTheFrontEndMakesOfTheChannelPicked) {
    testfiles::TempDir dir;
    constexpr std::size_t kFrames = 50'011;
    for (const int channels : {1, 2, 3}) {
        const std::vector<Sample> frames = Frames(kFrames, channels);
        const std::string path = (dir / "side.wav").string();
        testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, frames);
        std::vector<Sample> first(kFrames), second(kFrames), mix(kFrames);
        for (std::size_t i = 0; i < kFrames; ++i) {
            first[i] = frames[i * static_cast<std::size_t>(channels)];
            second[i] = channels > 1 ? frames[i * static_cast<std::size_t>(channels) + 1] : first[i];
            mix[i] = static_cast<Sample>((first[i] + second[i]) / 2);
        }
        for (const FrontEndThreads threads : kEveryThreading) {
            const std::string what = std::to_string(channels) + " channels, " + Threading(threads);
            std::string error;
            auto source = AudioSource::Open(path, error);
            ASSERT_TRUE(source) << error;
            if (channels == 1) {
                BlockReader reader(*source, 4096);
                ChannelFrontEnd stage(reader, 0, 1, ChannelPick::First,
                                      std::make_unique<AdaptiveFrontEnd>(48000), threads);
                ExpectSame(ReadAll(stage), Direct(first), what);
                continue;
            }
            BlockReader reader(*source, 4096, 2);
            ChannelFrontEnd left(reader, 0, static_cast<std::size_t>(channels), ChannelPick::First,
                                 std::make_unique<AdaptiveFrontEnd>(48000), threads);
            ChannelFrontEnd other(reader, 1, static_cast<std::size_t>(channels),
                                  channels == 2 ? ChannelPick::Second : ChannelPick::Mix,
                                  std::make_unique<AdaptiveFrontEnd>(48000), threads);
            Handed right;
            std::thread pass([&] { right = ReadAll(other); });
            const Handed got = ReadAll(left);
            pass.join();
            ExpectSame(got, Direct(first), what + ", the first");
            ExpectSame(right, Direct(channels == 2 ? second : mix), what + ", the other");
        }
    }
}

// A pass that stops early leaves the reader: the other pass reads on to the end, and nothing
// waits for the one that left, however its front end runs.
TEST(ChannelFrontEnd, APassThatLeavesEarlyHoldsUpNeitherTheReaderNorTheOtherPass) {
    testfiles::TempDir dir;
    constexpr std::size_t kFrames = 200'000;
    const std::vector<Sample> frames = Frames(kFrames, 2);
    const std::string path = (dir / "side.wav").string();
    testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, frames);
    for (const FrontEndThreads threads : kEveryThreading)
        for (const std::size_t leave_after : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            std::string error;
            auto source = AudioSource::Open(path, error);
            ASSERT_TRUE(source) << error;
            BlockReader reader(*source, 1000, 2);
            ChannelFrontEnd left(reader, 0, 2, ChannelPick::First,
                                 std::make_unique<AdaptiveFrontEnd>(48000), threads);
            ChannelFrontEnd right(reader, 1, 2, ChannelPick::Second,
                                  std::make_unique<AdaptiveFrontEnd>(48000), threads);
            std::thread pass([&] {
                for (std::size_t i = 0; i < leave_after; ++i) right.Next();
                right.Leave();
            });
            const Handed got = ReadAll(left);
            pass.join();
            EXPECT_EQ(got.Frames, kFrames)
                << Threading(threads) << ", left after " << leave_after << " blocks";
        }
}

// A recording cut short under the reader (its frames fewer than its header says) ends with
// the failure marked, after every frame that could be read, its front end's last samples
// handed on; and it stays ended.
TEST(ChannelFrontEnd, AFailedReadEndsTheChannelWithTheFailureMarked) {
    testfiles::TempDir dir;
    const std::string path = (dir / "side.wav").string();
    for (const FrontEndThreads threads : kEveryThreading) {
        testing::WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, Frames(100'000, 2));
        std::string error;
        auto source = AudioSource::Open(path, error);
        ASSERT_TRUE(source) << error;
        std::filesystem::resize_file(path, 44 + 30'000 * 4);
        BlockReader reader(*source, 1000);
        ChannelFrontEnd stage(reader, 0, 2, ChannelPick::Second,
                              std::make_unique<AdaptiveFrontEnd>(48000), threads);
        std::uint64_t frames = 0, smoothed = 0;
        for (;;) {
            const ChannelFrontEnd::Output out = stage.Next();
            smoothed += out.Block->Count;
            if (out.Frames == 0) {
                EXPECT_TRUE(out.Failed) << Threading(threads);
                break;
            }
            EXPECT_FALSE(out.Failed);
            frames += out.Frames;
        }
        EXPECT_EQ(frames, 30'000u);
        EXPECT_EQ(smoothed, 30'000u) << "every frame read is smoothed and handed on";
        const ChannelFrontEnd::Output again = stage.Next();
        EXPECT_EQ(again.Frames, 0u);
        EXPECT_TRUE(again.Failed);
    }
}

}  // namespace
}  // namespace korvel::rescue
