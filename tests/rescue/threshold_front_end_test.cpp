#include "rescue/threshold_front_end.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::rescue {
namespace {

std::vector<Sample> Square(std::initializer_list<std::pair<bool, std::size_t>> runs,
                           Sample amplitude = 20000) {
    std::vector<Sample> samples;
    for (const auto& [high, count] : runs)
        samples.insert(samples.end(), count, static_cast<Sample>(high ? amplitude : -amplitude));
    return samples;
}

std::vector<std::pair<bool, std::uint32_t>> Lengths(const std::vector<HalfPeriod>& halves) {
    std::vector<std::pair<bool, std::uint32_t>> out;
    for (const HalfPeriod& h : halves) out.emplace_back(h.High, h.Length);
    return out;
}

std::vector<HalfPeriod> Halves(const std::vector<Sample>& samples, bool inverse = false,
                            std::size_t block = 1 << 20) {
    ThresholdFrontEnd front(inverse);
    std::vector<HalfPeriod> out;
    for (std::size_t at = 0; at < samples.size(); at += block)
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, out);
    front.Finish(out);
    return out;
}

TEST(ThresholdFrontEnd, HandsOutEveryRunIncludingTheLastOne) {
    const auto halves = Halves(Square({{true, 5}, {false, 7}, {true, 3}, {false, 9}}));
    const std::vector<std::pair<bool, std::uint32_t>> expected = {
        {true, 5}, {false, 7}, {true, 3}, {false, 9}};
    EXPECT_EQ(Lengths(halves), expected);
}

TEST(ThresholdFrontEnd, InverseSwapsTheLevelsButNotTheLengths) {
    const auto halves = Halves(Square({{true, 5}, {false, 7}, {true, 3}}), true);
    const std::vector<std::pair<bool, std::uint32_t>> expected = {
        {false, 5}, {true, 7}, {false, 3}};
    EXPECT_EQ(Lengths(halves), expected);
}

// A half period that spans blocks comes out once, whole: the block size must not show.
TEST(ThresholdFrontEnd, BlockBoundariesChangeNothing) {
    const auto samples = Square({{true, 15}, {false, 15}, {true, 30}, {false, 30}, {true, 15},
                                 {false, 15}, {true, 15}, {false, 15}});
    const auto whole = Lengths(Halves(samples));
    for (std::size_t block : {1u, 2u, 7u, 15u, 16u, 31u})
        EXPECT_EQ(Lengths(Halves(samples, false, block)), whole) << "block " << block;
}

// Ripple that does not cross the hysteresis makes no edge; silence makes none at all.
TEST(ThresholdFrontEnd, SmallRippleAndSilenceMakeNoEdges) {
    std::vector<Sample> samples = Square({{true, 20}, {false, 20}});
    samples[5] = -1000;  // a dip within the high run, well inside a quarter of the peak
    samples[25] = 1000;
    EXPECT_EQ(Halves(samples).size(), 2u);

    std::vector<Sample> hiss(1000);
    for (std::size_t i = 0; i < hiss.size(); ++i) hiss[i] = static_cast<Sample>(i % 2 ? 40 : -40);
    EXPECT_EQ(Halves(hiss).size(), 1u) << "a faint hiss on a dead channel is one long run";
}

// The stride picks one channel out of interleaved frames.
TEST(ThresholdFrontEnd, StrideReadsOneChannelOfInterleavedFrames) {
    const auto left = Square({{true, 4}, {false, 6}});
    const auto right = Square({{false, 3}, {true, 7}});
    std::vector<Sample> frames;
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        frames.push_back(right[i]);
    }
    ThresholdFrontEnd front;
    std::vector<HalfPeriod> out;
    front.Process(frames.data() + 1, left.size(), 2, out);
    front.Finish(out);
    const std::vector<std::pair<bool, std::uint32_t>> expected = {{false, 3}, {true, 7}};
    EXPECT_EQ(Lengths(out), expected);
}

}  // namespace
}  // namespace korvel::rescue
