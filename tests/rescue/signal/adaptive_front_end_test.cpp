#include "rescue/signal/adaptive_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>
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
                               bool inverse = false, int rate = kRate) {
    AdaptiveFrontEnd front(rate, inverse);
    std::vector<HalfPeriod> out;
    FrontEndBlock handed;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, handed);
        out.insert(out.end(), handed.Halves.begin(), handed.Halves.end());
    }
    front.Finish(handed);
    out.insert(out.end(), handed.Halves.begin(), handed.Halves.end());
    return out;
}

std::vector<std::uint32_t> Lengths(const std::vector<HalfPeriod>& halves) {
    std::vector<std::uint32_t> out;
    for (const HalfPeriod& h : halves) out.push_back(static_cast<unsigned>(h.Length));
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
// in, give or take the sample that the middle's ripple may move an edge by (`slack`): the
// running mean delays every edge alike. Compared from the end backwards.
void ExpectSameHalves(const std::vector<std::uint32_t>& in, const std::vector<HalfPeriod>& out,
                      const std::string& what, std::uint32_t slack = 1, std::size_t extra = 2,
                      std::size_t missing = 12) {
    const std::vector<std::uint32_t> got = Lengths(out);
    ASSERT_GE(got.size() + missing, in.size()) << what;
    ASSERT_LE(got.size(), in.size() + extra) << what;
    for (std::size_t back = 2; back + 100 < in.size(); ++back)
        ASSERT_NEAR(got[got.size() - back], in[in.size() - back], slack)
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
        {"a swing of 16 steps in 16 bits", 16, 0, false},
        {"16 steps off the middle by a thousand", 16, -1000, false},
    };
    const std::vector<std::uint32_t> lengths = TapeHalves();
    for (const Condition& c : conditions)
        ExpectSameHalves(lengths, Halves(Record(Wave(lengths), c)), c.Name);
}

// Hum and rumble as large as the signal and more, and steps of the middle, are followed by
// the middle: the halves are those of the clean recording, give or take the few samples by
// which what is left of the hum moves an edge. The recording begins with a quarter second of
// faint hiss, where the noise floor is learned, as a tape's leader gives it; the middle's
// window sees the tone coming half a window early, which may make a few halves of the hiss
// just before it.
TEST(AdaptiveFrontEnd, HumRumbleAndStepsOfTheMiddleLeaveTheHalves) {
    struct Hum {
        const char* Name;
        std::vector<std::pair<double, double>> Tones;  // frequency, peak against the signal's
        double Step;  // a step of the middle every 2000 samples, against the swing peak to peak
    };
    const Hum hums[] = {
        {"50 Hz, as large as the signal", {{50, 1}}, 0},
        {"60 Hz, as large as the signal", {{60, 1}}, 0},
        {"150 Hz, as large as the signal", {{150, 1}}, 0},
        {"50, 100 and 150 Hz, a third each", {{50, 1.0 / 3}, {100, 1.0 / 3}, {150, 1.0 / 3}}, 0},
        {"rumble of 15 Hz, twice the signal", {{15, 2}}, 0},
        {"steps of half the swing", {}, 0.5},
        {"steps of half the swing with hum of 50 Hz", {{50, 0.5}}, 0.5},
    };
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<double> wave = Wave(lengths);
    const double amplitude = 6000;
    for (const Hum& hum : hums) {
        std::vector<Sample> samples;
        std::mt19937 random(3);
        std::normal_distribution<double> hiss(0, amplitude / 50);
        for (int i = 0; i < kRate / 4; ++i) samples.push_back(static_cast<Sample>(std::lround(hiss(random))));
        std::vector<std::uint32_t> expected = {static_cast<std::uint32_t>(kRate / 4)};
        expected.insert(expected.end(), lengths.begin(), lengths.end());
        double offset = 0;
        for (std::size_t i = 0; i < wave.size(); ++i) {
            if (hum.Step > 0 && i % 2000 == 1000) offset = offset > 0 ? 0 : 2 * amplitude * hum.Step;
            double v = wave[i] * amplitude + offset;
            for (const auto& [hz, peak] : hum.Tones)
                v += peak * amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
            samples.push_back(static_cast<Sample>(std::lround(v)));
        }
        const std::vector<HalfPeriod> halves = Halves(samples);
        if (hum.Step == 0) {
            ExpectSameHalves(expected, halves, hum.Name, 3, 10);
            continue;
        }
        // A step moves the edges within half a window of it by up to a third of a short half;
        // every half is still there.
        ASSERT_GE(halves.size(), expected.size() - 12) << hum.Name;
        for (std::size_t back = 2; back < 600; ++back)
            ASSERT_NEAR(static_cast<double>(halves[halves.size() - back].Length), expected[expected.size() - back], 5)
                << hum.Name << ": half " << back << " from the end";
    }
}

// Clicks of three times the swing, a few samples long, cost the halves they fall in and not
// the swing: the halves away from them are those of the clean recording, and a dropout to a
// tenth of the level right after them still makes no edges.
TEST(AdaptiveFrontEnd, ClicksLeaveTheHalvesAndTheSwingAroundThem) {
    std::vector<std::uint32_t> lengths(1200, 15);
    std::vector<double> wave = Wave(lengths);
    std::vector<std::size_t> clicks;
    for (std::size_t at = 2003; at + 4 < 16000; at += 1511) {
        clicks.push_back(at);
        for (std::size_t k = 0; k < 3; ++k) wave[at + k] = (at % 2 ? 3.0 : -3.0);
    }
    for (std::size_t i = 16100; i < 16100 + 440; ++i) wave[i] *= 0.1;  // 10 ms at a tenth
    const std::vector<HalfPeriod> halves = Halves(Record(wave, {"", 8000, 0, false}));
    std::size_t at = 0, dropouts = 0;
    for (std::size_t i = 0; i + 1 < halves.size(); at += halves[i].Length, ++i) {
        const bool near_click = std::any_of(clicks.begin(), clicks.end(), [&](std::size_t c) {
            return at + 40 > c && at < c + 40;
        });
        if (halves[i].Length > 300) {
            ++dropouts;
            EXPECT_NEAR(static_cast<double>(at), 16100, 30) << "the dropout is one half where it begins";
            continue;
        }
        if (i > 2 && !near_click && (at < 16000 || at > 16600)) {
            ASSERT_NEAR(static_cast<double>(halves[i].Length), 15, 1) << "half " << i << " at " << at;
        }
    }
    EXPECT_EQ(dropouts, 1u);
}

// A stretch a good deal quieter than the held swing still makes edges, one faint enough makes
// none; and the stretch in which a tone stops hands on its last halves, however little of it
// the tone fills.
TEST(AdaptiveFrontEnd, FaintStretchesAndWhereAToneStops) {
    struct Dip {
        double Level;
        bool Edges;
    };
    for (const Dip dip : {Dip{0.5, true}, Dip{0.45, true}, Dip{0.3, false}, Dip{0.1, false}}) {
        std::vector<double> wave = Wave(std::vector<std::uint32_t>(1400, 15));
        for (std::size_t i = 9000; i < 9000 + 1300; ++i) wave[i] *= dip.Level;
        const std::vector<HalfPeriod> halves = Halves(Record(wave, {"", 12000, 0, false}));
        const bool long_half = std::any_of(halves.begin(), halves.end() - 1,
                                           [](const HalfPeriod& h) { return h.Length > 200; });
        EXPECT_EQ(long_half, !dip.Edges) << "a dip to " << dip.Level << " of the level";
    }
    // Tones ending 20, 40 and 64 samples into a stretch, then silence.
    for (std::uint32_t into : {20u, 40u, 64u}) {
        const std::uint32_t tone = 128 * 60 + into;
        std::vector<std::uint32_t> lengths(tone / 16, 16);
        lengths.push_back(tone - 16 * (tone / 16));
        std::vector<double> wave = Wave(lengths);
        wave.resize(wave.size() + 3000, 0.0);
        const std::vector<HalfPeriod> halves = Halves(Record(wave, {"", 12000, 0, false}));
        std::uint64_t at = 0;
        std::size_t i = 0;
        for (; i + 1 < halves.size() && at + halves[i].Length + 20 < tone; ++i) at += halves[i].Length;
        EXPECT_GE(at + 40, tone) << "the tone ending " << into << " into a stretch: halves up to "
                                 << at << " of " << tone;
    }
}

// A channel with nothing on it, at any level: silence, dither of a step either way in 16 bits,
// quiet or loud hiss from the first sample on, hum; none makes edges. A tone of 16 steps after silence is read from about where it begins.
TEST(AdaptiveFrontEnd, NothingButNoiseMakesNoEdgesAtAnyLevel) {
    std::mt19937 random(5);
    struct Noise {
        const char* Name;
        double Sigma;
    };
    for (const Noise noise : {Noise{"digital silence", 0}, Noise{"dither of a step", 0.7},
                              Noise{"hiss of 30 steps", 30}, Noise{"hiss of 3000 steps", 3000}}) {
        std::normal_distribution<double> gauss(0, std::max(noise.Sigma, 1e-9));
        std::vector<Sample> samples(44100);
        for (Sample& s : samples) s = static_cast<Sample>(std::lround(gauss(random)));
        EXPECT_EQ(Halves(samples).size(), 1u) << noise.Name;
    }
    // Hum alone, which the middle takes out all but a little of: that little is slow, and
    // no tape.
    for (const int rate : {8000, 11025, 22050, kRate}) {
        std::vector<Sample> hum(static_cast<std::size_t>(rate));
        for (std::size_t i = 0; i < hum.size(); ++i)
            hum[i] = static_cast<Sample>(std::lround(
                3000 * std::sin(2 * std::numbers::pi * 50 * static_cast<double>(i) / rate)));
        EXPECT_EQ(Halves(hum, 1 << 20, false, rate).size(), 1u) << "hum of 50 Hz at " << rate << " Hz";
    }
    std::vector<Sample> samples(20000, 0);
    const std::vector<Sample> tone = Record(Wave(std::vector<std::uint32_t>(600, 15)), {"", 16, 0, false});
    samples.insert(samples.end(), tone.begin(), tone.end());
    const std::vector<HalfPeriod> halves = Halves(samples);
    ASSERT_GE(halves.size(), 590u);
    EXPECT_NEAR(static_cast<double>(halves[0].Length), 20000, 5) << "the tone is read from where it begins";
    for (std::size_t i = 4; i + 1 < halves.size(); ++i) ASSERT_NEAR(static_cast<double>(halves[i].Length), 15, 2) << "half " << i;
}

// At the low rates where the halves read the bytes, the middle's window is a few steps of
// eight: it still follows hum and an offset, and leaves the halves of a tape of short halves
// of 3 to 8 samples as they went in. The tape follows a lead at the offset, as on a side;
// with hum on the lead, the stretch the tape begins in and the first it fills are judged
// before they make edges, which at these rates costs the halves two stretches hold, and the
// middle's window sees the tone coming, which may make a few halves just before it.
TEST(AdaptiveFrontEnd, LowRatesKeepTheHalvesUnderHumAndOffset) {
    struct Rate {
        int Hz;
        std::uint32_t Short;
    };
    for (const Rate rate : {Rate{8000, 3}, Rate{11025, 4}, Rate{16000, 5}, Rate{22050, 8}}) {
        std::vector<std::uint32_t> lengths = {1000};
        lengths.insert(lengths.end(), 400, rate.Short);
        for (int bit = 0; bit < 40; ++bit) {
            if (bit % 3 == 0) {
                lengths.insert(lengths.end(), {2 * rate.Short, 2 * rate.Short});
            } else {
                lengths.insert(lengths.end(), 4, rate.Short);
            }
        }
        lengths.insert(lengths.end(), 400, rate.Short);
        std::vector<double> wave = Wave(lengths);
        std::fill(wave.begin(), wave.begin() + 1000, 0.0);
        for (const double hum : {0.0, 0.5}) {
            std::vector<Sample> samples;
            for (std::size_t i = 0; i < wave.size(); ++i)
                samples.push_back(static_cast<Sample>(std::lround(
                    6000 * wave[i] + 2000 +
                    hum * 6000 * std::sin(2 * std::numbers::pi * 50 * static_cast<double>(i) / rate.Hz))));
            const std::string what = std::to_string(rate.Hz) + " Hz" + (hum > 0 ? ", hum of 50 Hz" : "");
            ExpectSameHalves(lengths, Halves(samples, 1 << 20, false, rate.Hz), what, 1, 10,
                             2 * 128 / rate.Short + 4);
        }
    }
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

// The smoothed samples it hands on, every one, whatever the blocks: a reader of them must read
// the same bytes however the channel came in. A gap between two tones has what follows it
// centred afresh.
TEST(AdaptiveFrontEnd, HandsOnTheSameSmoothedSamplesWhateverTheBlocks) {
    std::vector<std::uint32_t> lengths = TapeHalves();
    lengths.push_back(3000);
    const std::vector<std::uint32_t> more = TapeHalves();
    lengths.insert(lengths.end(), more.begin(), more.end());
    std::vector<double> wave = Wave(lengths);
    // The gap is silence, not a long half.
    const std::size_t gap = std::accumulate(lengths.begin(), lengths.begin() + 880, std::size_t{0});
    std::fill(wave.begin() + static_cast<std::ptrdiff_t>(gap),
              wave.begin() + static_cast<std::ptrdiff_t>(gap + 3000), 0.0);
    const std::vector<Sample> samples = Record(wave, {"", 6000, -2000, false});
    const auto smoothed = [&](std::size_t block) {
        AdaptiveFrontEnd front(kRate);
        FrontEndBlock handed;
        std::vector<Sample> got;
        const auto take = [&] {
            EXPECT_EQ(handed.First, got.size()) << "block " << block;
            got.insert(got.end(), handed.View().Data, handed.View().Data + handed.View().Count);
        };
        for (std::size_t at = 0; at < samples.size(); at += block) {
            front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, handed);
            take();
        }
        front.Finish(handed);
        take();
        return got;
    };
    const std::vector<Sample> whole = smoothed(samples.size());
    ASSERT_EQ(whole.size(), samples.size());
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{129},
                                    std::size_t{1000}}) {
        const std::vector<Sample> got = smoothed(block);
        ASSERT_EQ(got.size(), whole.size()) << "block " << block;
        const auto differ = std::mismatch(got.begin(), got.end(), whole.begin());
        EXPECT_TRUE(differ.first == got.end())
            << "block " << block << ": first differs at sample " << (differ.first - got.begin());
    }
}

// A recording that begins in a tone, clean or under a little hiss, makes its edges from its
// first half on: a file is placed where its pilot begins, and at the start of a recording
// that is its first sample.
TEST(AdaptiveFrontEnd, ARecordingThatBeginsInAToneHasItsEdgesFromTheStart) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    for (const double hiss : {0.0, 0.1}) {
        std::vector<double> wave = Wave(lengths);
        std::mt19937 random(3);
        std::normal_distribution<double> gauss(0.0, hiss);
        for (double& v : wave) v += gauss(random);
        const std::vector<HalfPeriod> halves = Halves(Record(wave, {"", 5000, 1000, false}));
        ASSERT_GE(halves.size(), 8u);
        const std::string what = "hiss " + std::to_string(hiss);
        EXPECT_NEAR(static_cast<double>(halves[0].Length), 15.0, 2.0) << what;
        for (std::size_t i = 1; i < 8; ++i)
            EXPECT_NEAR(static_cast<double>(halves[i].Length), 15.0, 1.0) << what << ", half " << i;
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
            EXPECT_NEAR(static_cast<double>(halves[0].Length), gap, 1) << what << ": the gap ends where the tone begins";
            for (std::size_t i = 1; i < 20; ++i)
                EXPECT_NEAR(static_cast<double>(halves[i].Length), 15, 1) << what << ": half " << i;
        }
}

TEST(AdaptiveFrontEnd, StrideReadsOneChannelOfInterleavedFrames) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<Sample> left = Record(Wave(lengths), {"", 20000, 0, false});
    std::vector<Sample> frames;
    for (Sample s : left) frames.insert(frames.end(), {Sample{0}, s});
    AdaptiveFrontEnd front(kRate);
    FrontEndBlock handed;
    front.Process(frames.data() + 1, left.size(), 2, handed);
    std::vector<HalfPeriod> out = handed.Halves;
    front.Finish(handed);
    out.insert(out.end(), handed.Halves.begin(), handed.Halves.end());
    EXPECT_EQ(Lengths(out), Lengths(Halves(left)));
}

// The smoothed samples handed on are the running mean of the taps ending at each sample, less
// the middle, whatever the block, and the halves cover the channel.
TEST(AdaptiveFrontEnd, HandsOnItsSmoothedSamples) {
    const std::vector<std::uint32_t> lengths = TapeHalves();
    const std::vector<Sample> samples = Record(Wave(lengths), {"", 8000, 3000, false});
    AdaptiveFrontEnd front(kRate);
    FrontEndBlock handed;
    std::vector<HalfPeriod> out;
    std::vector<Sample> smoothed;
    const std::size_t block = 1000;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, handed);
        out.insert(out.end(), handed.Halves.begin(), handed.Halves.end());
        EXPECT_EQ(handed.First, smoothed.size());
        EXPECT_EQ(handed.Taps, 8u);
        smoothed.insert(smoothed.end(), handed.View().Data, handed.View().Data + handed.View().Count);
    }
    front.Finish(handed);
    out.insert(out.end(), handed.Halves.begin(), handed.Halves.end());
    std::uint64_t total = 0;
    for (const HalfPeriod& h : out) total += h.Length;
    EXPECT_EQ(total, samples.size()) << "the halves cover the channel";
    ASSERT_GE(smoothed.size() + 128, samples.size());
    // Each smoothed sample is the mean of the eight recorded ones ending there, less the
    // middle: the mean of the 128 recorded around it weighted as a triangle, give or take how
    // far that moves in the eight samples it is held for (a sixteenth of the swing). A sample
    // out of place by one would be off by a quarter of the swing at every edge.
    for (std::size_t i = 2000; i + 200 < smoothed.size(); ++i) {
        double sum = 0, around = 0, weights = 0;
        for (std::size_t k = 0; k < 8; ++k) sum += samples[i - k];
        const std::size_t from = i - 67, to = i + 61;
        for (std::size_t k = from; k < to; ++k) {
            const double w = static_cast<double>(std::min({k - from + 1, to - k, std::size_t{64}}));
            around += w * samples[k];
            weights += w;
        }
        ASSERT_NEAR(smoothed[i], sum / 8 - around / weights, 600) << "sample " << i;
    }
}

}  // namespace
}  // namespace korvel::rescue
