#include "rescue/signal/adaptive_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::rescue {
namespace {

constexpr int kRate = 44100;

// A tape-like wave: `lengths` are half periods, the first high; levels +1 and -1 before the
// condition is applied.
std::vector<double> Wave(const std::vector<std::uint32_t>& lengths) {
    std::vector<double> wave;
    double level = 1;
    for (std::uint32_t length : lengths) {
        wave.insert(wave.end(), length, level);
        level = -level;
    }
    return wave;
}

// What a deck and a sound card make of it: amplitude and offset in sample units, clipped at
// full scale and, for an 8-bit capture, cut to the 256 steps.
struct Condition {
    const char* Name;
    double Amplitude;
    double Offset;
    bool EightBit;
};

std::vector<Sample> Record(const std::vector<double>& wave, const Condition& c) {
    std::vector<Sample> samples;
    for (double v : wave) {
        double s = std::clamp(v * c.Amplitude + c.Offset, -32768.0, 32767.0);
        if (c.EightBit) s = std::floor(s / 256 + 0.5) * 256;
        samples.push_back(static_cast<Sample>(std::clamp(s, -32768.0, 32767.0)));
    }
    return samples;
}

std::vector<HalfPeriod> Halves(const std::vector<Sample>& samples, std::size_t block = 1 << 20,
                               bool inverse = false) {
    AdaptiveFrontEnd front(kRate, inverse);
    std::vector<HalfPeriod> out;
    for (std::size_t at = 0; at < samples.size(); at += block)
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, out);
    front.Finish(out);
    return out;
}

std::vector<std::uint32_t> Lengths(const std::vector<HalfPeriod>& halves) {
    std::vector<std::uint32_t> out;
    for (const HalfPeriod& h : halves) out.push_back(h.Length);
    return out;
}

// A pilot of 400 short halves, then the halves of a few bits: ones, zeros and a start bit.
std::vector<std::uint32_t> TapeHalves() {
    std::vector<std::uint32_t> lengths(400, 15);
    for (int bit = 0; bit < 40; ++bit) {
        if (bit % 3 == 0) {
            lengths.insert(lengths.end(), {30, 30});
        } else {
            lengths.insert(lengths.end(), {15, 15, 15, 15});
        }
    }
    lengths.insert(lengths.end(), 400, 15);
    return lengths;
}

// Every half period after the first few (while the running mean fills and the middle and the
// swing are learned, an edge may come or go) and before the last comes out as long as it went
// in, give or take the sample that the middle's ripple may move an edge by: the running mean
// delays every edge alike. Compared from the end backwards.
void ExpectSameHalves(const std::vector<std::uint32_t>& in, const std::vector<HalfPeriod>& out,
                      const std::string& what) {
    const std::vector<std::uint32_t> got = Lengths(out);
    ASSERT_GE(got.size() + 2, in.size()) << what;
    ASSERT_LE(got.size(), in.size() + 2) << what;
    for (std::size_t back = 2; back + 100 < in.size(); ++back)
        ASSERT_NEAR(got[got.size() - back], in[in.size() - back], 1)
            << what << ": half " << back << " from the end";
    for (std::size_t i = 1; i < out.size(); ++i)
        ASSERT_NE(out[i].High, out[i - 1].High) << what << ": the levels alternate";
}

// The conditions a worn tape and a cheap sound card bring, each alone: the halves are the
// same as on a clean recording.
TEST(AdaptiveFrontEnd, ReadsTheSameHalvesWhateverTheLevelAndOffset) {
    const Condition conditions[] = {
        {"full scale", 32000, 0, false},
        {"an offset twice the swing, up", 2500, 10000, false},
        {"an offset twice the swing, down", 2500, -10000, false},
        {"an 8-bit swing of three levels", 384, 0, true},
        {"three levels off the middle by two swings", 384, 1536, true},
        {"clipped on both sides", 90000, 0, false},
        {"clipped on one side by an offset", 30000, 12000, false},
        {"upside down", -20000, 0, false},
    };
    const std::vector<std::uint32_t> lengths = TapeHalves();
    for (const Condition& c : conditions)
        ExpectSameHalves(lengths, Halves(Record(Wave(lengths), c)), c.Name);
}

TEST(AdaptiveFrontEnd, BlockBoundariesChangeNothing) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<Sample> samples = Record(Wave(lengths), {"", 3000, 4000, false});
    const std::vector<HalfPeriod> whole = Halves(samples);
    std::uint64_t total = 0;
    for (const HalfPeriod& h : whole) total += h.Length;
    EXPECT_EQ(total, samples.size()) << "the halves cover the channel, no more, no less";
    for (std::size_t block : {1u, 7u, 64u, 127u, 128u, 129u, 1000u}) {
        const std::vector<HalfPeriod> split = Halves(samples, block);
        EXPECT_EQ(Lengths(split), Lengths(whole)) << "block " << block;
    }
}

TEST(AdaptiveFrontEnd, InverseSwapsTheLevelsOnly) {
    const std::vector<Sample> samples = Record(Wave(TapeHalves()), {"", 20000, 0, false});
    const std::vector<HalfPeriod> plain = Halves(samples);
    const std::vector<HalfPeriod> inverse = Halves(samples, 1 << 20, true);
    ASSERT_EQ(Lengths(inverse), Lengths(plain));
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_NE(inverse[i].High, plain[i].High);
}

// A dead channel, a dithered one and a gap of hiss at the middle level between two tones make
// no edges: the decoder sees one long half there, not a burst of short ones.
TEST(AdaptiveFrontEnd, QuietStretchesMakeNoEdges) {
    std::vector<Sample> dead(20000, 0);
    EXPECT_EQ(Halves(dead).size(), 1u) << "silence";
    std::vector<Sample> dither(20000);
    for (std::size_t i = 0; i < dither.size(); ++i) dither[i] = static_cast<Sample>(i * 7 % 3 == 0 ? 256 : -256);
    EXPECT_EQ(Halves(dither).size(), 1u) << "an 8-bit channel flickering by one level";

    // Tone, 0.2 s of hiss at a tenth of the tone's level, tone again.
    std::vector<std::uint32_t> tone(800, 15);
    std::vector<Sample> samples = Record(Wave(tone), {"", 12000, 0, false});
    std::uint32_t seed = 1;
    for (int i = 0; i < 8820; ++i) {
        seed = seed * 1103515245u + 12345u;
        samples.push_back(static_cast<Sample>(static_cast<int>((seed >> 16) % 2401) - 1200));
    }
    const std::vector<Sample> again = Record(Wave(tone), {"", 12000, 0, false});
    samples.insert(samples.end(), again.begin(), again.end());
    const std::vector<HalfPeriod> halves = Halves(samples);
    std::size_t long_ones = 0;
    for (const HalfPeriod& h : halves) {
        EXPECT_TRUE(h.Length >= 12 || &h == &halves.back()) << "a half of " << h.Length << " samples";
        if (h.Length > 1000) ++long_ones;
    }
    EXPECT_EQ(long_ones, 1u) << "the gap is one half";
    EXPECT_GE(halves.size(), 1590u) << "both tones are read";
}

// A short dropout inside a tone is one long half; a spike of a sample or two inside a half
// does not split it.
TEST(AdaptiveFrontEnd, DropoutsAndSpikes) {
    std::vector<std::uint32_t> tone(1200, 15);
    std::vector<double> wave = Wave(tone);
    for (std::size_t i = 9000; i < 9000 + 176; ++i) wave[i] *= 0.05;  // 4 ms at 5 %
    std::vector<Sample> samples = Record(wave, {"", 20000, 0, false});
    // Spikes of hiss upside down inside two halves: one sample, and two in a row.
    samples[15000 + 6] = static_cast<Sample>(-samples[15000 + 6]);
    samples[15300 + 4] = static_cast<Sample>(-samples[15300 + 4]);
    samples[15300 + 5] = static_cast<Sample>(-samples[15300 + 5]);
    const std::vector<HalfPeriod> halves = Halves(samples);
    std::size_t dropouts = 0;
    for (std::size_t i = 3; i + 1 < halves.size(); ++i) {
        EXPECT_GE(halves[i].Length, 12u) << "half " << i << ": split by a spike";
        if (halves[i].Length > 150) ++dropouts;
    }
    EXPECT_EQ(dropouts, 1u);
}

// A tone after a gap held at one level: the edges come out where they lie in the recording,
// not where the running mean sees them, and the middle is the tone's at once, not the gap's
// (whose level the middle's window still holds for a while). The tone begins at several
// places in a stretch, and after a gap held high or low.
TEST(AdaptiveFrontEnd, EdgesAreWhereTheyLieAfterAGap) {
    for (std::uint32_t gap : {3000u, 3050u, 3100u})
        for (double level : {1.0, -1.0}) {
            std::vector<std::uint32_t> lengths = {gap};
            lengths.insert(lengths.end(), 600, 15);
            const std::vector<HalfPeriod> halves =
                Halves(Record(Wave(lengths), {"", 20000 * level, 0, false}));
            const std::string what = "gap " + std::to_string(gap) + (level > 0 ? " high" : " low");
            ASSERT_GE(halves.size(), 20u) << what;
            EXPECT_NEAR(halves[0].Length, gap, 1) << what << ": the gap ends where the tone begins";
            for (std::size_t i = 1; i < 20; ++i)
                EXPECT_NEAR(halves[i].Length, 15, 1) << what << ": half " << i;
        }
}

TEST(AdaptiveFrontEnd, StrideReadsOneChannelOfInterleavedFrames) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<Sample> left = Record(Wave(lengths), {"", 20000, 0, false});
    std::vector<Sample> frames;
    for (Sample s : left) frames.insert(frames.end(), {Sample{0}, s});
    AdaptiveFrontEnd front(kRate);
    std::vector<HalfPeriod> out;
    front.Process(frames.data() + 1, left.size(), 2, out);
    front.Finish(out);
    EXPECT_EQ(Lengths(out), Lengths(Halves(left)));
}

// The smoothed samples handed on are the running mean of the taps ending at each sample, less
// the middle, whatever the block; unwanted edges make no halves, and the half under way then
// covers those samples.
TEST(AdaptiveFrontEnd, HandsOnItsSmoothedSamplesAndMakesEdgesOnlyWhenWanted) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<Sample> samples = Record(Wave(lengths), {"", 8000, 3000, false});
    AdaptiveFrontEnd front(kRate);
    std::vector<HalfPeriod> out;
    std::vector<Sample> smoothed;
    const std::size_t block = 1000;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        front.WantEdges(at < 4 * block || at >= 9 * block);
        const std::size_t before = out.size();
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, out);
        if (at >= 5 * block && at < 9 * block) {
            EXPECT_EQ(out.size(), before) << "block at " << at;
        }
        const SmoothedSamples view = front.Smoothed();
        EXPECT_EQ(view.First, smoothed.size());
        EXPECT_EQ(view.Taps, 8u);
        smoothed.insert(smoothed.end(), view.Data, view.Data + view.Count);
    }
    front.Finish(out);
    std::uint64_t total = 0;
    for (const HalfPeriod& h : out) total += h.Length;
    EXPECT_EQ(total, samples.size()) << "the halves still cover the channel";
    ASSERT_GE(smoothed.size() + 128, samples.size());
    // Each smoothed sample is the mean of the eight recorded ones ending there, less the
    // middle: the mean of the 128 recorded around it, give or take how far that moves in the
    // eight samples it is held for (a sixteenth of the swing). A sample out of place by one
    // would be off by a quarter of the swing at every edge.
    for (std::size_t i = 2000; i + 200 < smoothed.size(); ++i) {
        double sum = 0, around = 0;
        for (std::size_t k = 0; k < 8; ++k) sum += samples[i - k];
        for (std::size_t k = i - 67; k < i + 61; ++k) around += samples[k];
        ASSERT_NEAR(smoothed[i], sum / 8 - around / 128, 600) << "sample " << i;
    }
}

}  // namespace
}  // namespace korvel::rescue
