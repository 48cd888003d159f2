#include "rescue/threshold_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

namespace korvel::rescue {
namespace {

// The front end's definition, one sample at a time: the level flips at the first sample
// beyond the hysteresis on the other side of zero.
std::vector<HalfPeriod> Literal(const std::vector<Sample>& samples, int h) {
    std::vector<HalfPeriod> out;
    bool high = samples[0] > 0;
    std::uint32_t run = 0;
    for (Sample s : samples) {
        if (high ? s < -h : s > h) {
            out.push_back({run, high});
            high = !high;
            run = 0;
        }
        ++run;
    }
    out.push_back({run, high});
    return out;
}

// A square wave of wandering period with noise on top, some of it crossing into the band and
// back: every way a sample can enter a zone, at every place in a word and across blocks.
std::vector<Sample> NoisySquare(std::size_t count, unsigned seed) {
    std::vector<Sample> samples;
    bool high = true;
    unsigned state = seed;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    while (samples.size() < count) {
        const std::size_t length = 1 + next() % 40;
        for (std::size_t i = 0; i < length && samples.size() < count; ++i) {
            const int noise = static_cast<int>(next() % 12001) - 6000;
            samples.push_back(static_cast<Sample>((high ? 16000 : -16000) + noise));
        }
        high = !high;
    }
    return samples;
}

TEST(ThresholdFrontEnd, MatchesItsOneSampleAtATimeDefinition) {
    for (unsigned seed : {1u, 7u, 99u}) {
        const std::vector<Sample> samples = NoisySquare(20000, seed);
        // One block holds it all: the hysteresis is a quarter of the peak throughout.
        int peak = 0;
        for (Sample s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        const auto expected = Lengths(Literal(samples, std::max(ThresholdFrontEnd::kMinHysteresis, peak / 4)));
        EXPECT_EQ(Lengths(Halves(samples)), expected) << "seed " << seed;
    }
}

TEST(MarkZoneEntries, MarksExactlyTheSamplesThatEnterAZone) {
    for (std::size_t count : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 200u}) {
        const std::vector<Sample> samples = NoisySquare(count, static_cast<unsigned>(count));
        const Sample h = 9000;
        std::vector<std::uint64_t> marks((count + 63) / 64, ~0ull);
        MarkZoneEntries(samples.data(), count, -20000, h, marks.data());
        for (std::size_t i = 0; i < count; ++i) {
            const int s = samples[i], b = i == 0 ? -20000 : samples[i - 1];
            const bool enters = (s > h && b <= h) || (s < -h && b >= -h);
            EXPECT_EQ(((marks[i / 64] >> (i % 64)) & 1) != 0, enters) << count << " at " << i;
        }
        const std::size_t spare = marks.size() * 64 - count;
        if (spare > 0) {
            EXPECT_EQ(marks.back() >> (64 - spare), 0u) << "bits past the end are clear";
        }
    }
}

}  // namespace
}  // namespace korvel::rescue
