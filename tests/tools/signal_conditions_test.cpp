// The worn-tape conditions, measured on the written recording: level, DC offset, clipping,
// hiss, speed, wow, jitter, dropouts, the deck's band-pass, polarity, the machine's timing,
// the second channel, and that a seed repeats a case exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "files/test_files.h"
#include "support/signal_fixture.h"

namespace korvel::testsignal {
namespace {

using korvel::testing::Crossings;
using korvel::testing::Mean;
using korvel::testing::ReadAudio;
using korvel::testing::ReadBack;
using korvel::testing::RisingCrossings;
using korvel::testing::Sigma;
using korvel::testing::SmallSide;

// Writes the side as a 32-bit float WAV (or as asked) and reads it back.
ReadBack Written(Side side, SampleFormat samples = SampleFormat::Float32) {
    // The side is taken by value, so setting the sample format here leaves the caller's copy alone
    // and one side can be written several times. A failed write is reported but does not stop the
    // function.
    korvel::testfiles::TempDir dir;
    side.Format.Samples = samples;
    std::string error;
    EXPECT_TRUE(WriteSide((dir / "side.wav").string(), side, error)) << error;
    return ReadAudio(dir / "side.wav");
}

// Holds at 44100 Hz and normal speed only: 300 periods of two 15-sample halves, 9000 samples from
// the very start of the recording.
constexpr std::size_t kPilotSamples = 300 * 30;  // the small side's header pilot, clean
constexpr double kLevel = 2.0 / 255;             // one level of 255 in full-scale units

TEST(SignalLevel, SwingAndDcOffsetAreWhatWasAsked) {
    struct Case {
        double Swing, Dc;
    };
    // Each case stays inside full scale, so clipping cannot disturb the figures: an offset of 100
    // and half a swing of 50 reach 125 of the 127.5 levels available on either side.
    for (const Case& c : {Case{255, 0}, Case{3, 0}, Case{3, 6}, Case{3, -6}, Case{50, 100},
                          Case{50, -100}}) {
        Side side = SmallSide();
        side.Worn.Swing = c.Swing;
        side.Worn.DcOffset = c.Dc;
        const auto x = Written(side).Channel(0);
        ASSERT_GT(x.size(), kPilotSamples);
        const auto [lo, hi] = std::minmax_element(x.begin(), x.begin() + kPilotSamples);
        EXPECT_NEAR(*hi - *lo, c.Swing * kLevel, 1e-6) << c.Swing << " " << c.Dc;
        // The mean equals the offset because the range holds whole periods with equal high and low
        // halves.
        EXPECT_NEAR(Mean(x, 0, kPilotSamples), c.Dc * kLevel, 1e-6) << c.Swing << " " << c.Dc;
    }
}

TEST(SignalLevel, ASwingOfThreeTakesThreeLevelsOfAnEightBitFile) {
    Side side = SmallSide();
    side.Worn.Swing = 3;
    const auto back = Written(side, SampleFormat::Int8);
    std::vector<int> levels;
    // An 8-bit sample arrives in the top byte of the int. Shifting down gives -128 to 127, and
    // adding 128 gives the level from 0 to 255.
    for (std::size_t i = 0; i < kPilotSamples; ++i) levels.push_back((back.Ints[i] >> 24) + 128);
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_EQ(*hi - *lo, 3);
    // If the lowest and highest levels together account for every sample, nothing lies between
    // them: the square wave has just two levels.
    EXPECT_EQ(std::count(levels.begin(), levels.end(), *lo) +
                  std::count(levels.begin(), levels.end(), *hi),
              static_cast<long>(levels.size()));
}

TEST(SignalLevel, AnOffsetPastFullScaleClipsFlat) {
    Side side = SmallSide();
    side.Worn.DcOffset = 100;
    const auto x = Written(side).Channel(0);
    const auto [lo, hi] = std::minmax_element(x.begin(), x.begin() + kPilotSamples);
    EXPECT_EQ(*hi, 1.0);
    EXPECT_NEAR(*lo, -1.0 + 100 * kLevel, 1e-6);
    // Half of the 9000 pilot samples are high, so about 4500 should sit exactly at 1.0; the limit
    // leaves some margin.
    EXPECT_GT(std::count(x.begin(), x.begin() + kPilotSamples, 1.0), 4000);
}

TEST(SignalHiss, NoiseSigmaIsTheAskedFractionOfTheSwing) {
    struct Case {
        double Sigma, Swing, Dc;
    };
    for (const Case& c : {Case{0.02, 255, 0}, Case{0.3, 3, 0}, Case{0.1, 40, -20}}) {
        Side side = SmallSide();
        side.GapLevel = 0;  // the lead sits at the middle: only hiss is left there
        side.Layout.LeadSeconds = 1.0;
        side.Worn.HissSigma = c.Sigma;
        side.Worn.Swing = c.Swing;
        side.Worn.DcOffset = c.Dc;
        const auto x = Written(side).Channel(0);
        // Hiss scales with the swing, not with full scale: 0.1 of a swing of 40 is 4 levels, about
        // 0.031. Over the 44100 samples of the lead the estimate of sigma scatters by well under
        // one percent, so a tolerance of 3 percent does not hang on the seed.
        const double want = c.Sigma * c.Swing * kLevel;
        EXPECT_NEAR(Sigma(x, 0, 44100), want, 0.03 * want) << c.Sigma;
        EXPECT_NEAR(Mean(x, 0, 44100), c.Dc * kLevel, 0.05 * want) << c.Sigma;
    }
}

// The mean period of the header pilot, from its first to its last rising edge.
double PilotPeriod(const std::vector<double>& x, std::size_t periods) {
    // Only the first and last edges count, so an edge misplaced by one sample moves the mean over
    // 249 periods by just 0.004. EXPECT does not stop the function, hence the separate return
    // before indexing.
    const auto up = RisingCrossings(x);
    EXPECT_GT(up.size(), periods);
    if (up.size() <= periods) return 0;
    return (up[periods - 1] - up[0]) / static_cast<double>(periods - 1);
}

TEST(SignalSpeed, HalfPeriodsShrinkAndGrowWithTheSpeedAtAnyRate) {
    struct Case {
        double Speed;
        int Rate;
    };
    for (const Case& c : {Case{1.0, 44100}, Case{0.9, 44100}, Case{1.1, 44100}, Case{1.0, 48000},
                          Case{1.1, 48000}, Case{0.9, 22050}}) {
        Side side = SmallSide();
        side.Worn.Speed = c.Speed;
        side.Format.Rate = c.Rate;
        // A faster tape shortens the period and a higher rate spreads it over more samples: 22050
        // Hz at speed 0.9 gives 15 / 0.9 = 16.67 samples. Asking for 250 periods stays within the
        // 300 of the header pilot.
        const double want = 30.0 * c.Rate / 44100 / c.Speed;
        EXPECT_NEAR(PilotPeriod(Written(side).Channel(0), 250), want, 0.01)
            << c.Speed << " at " << c.Rate;
    }
}

TEST(SignalSpeed, WowSwingsThePeriodByItsDepthAtItsRate) {
    Side side = SmallSide();
    side.Layout.Pilot1Periods = 12000;  // about 8 s: four wobbles at 0.5 Hz
    side.Worn.WowPercent = 2;
    side.Worn.WowHz = 0.5;
    const auto up = RisingCrossings(Written(side).Channel(0));
    ASSERT_GT(up.size(), 12000u);
    std::vector<double> at, period;
    // Averaging over 20 periods, about 14 ms, evens out the sample grid yet is short against the
    // two-second wobble, so the extremes survive.
    for (std::size_t i = 0; i + 20 < 12000; i += 20) {
        at.push_back(up[i]);
        period.push_back((up[i + 20] - up[i]) / 20);
    }
    const auto [lo, hi] = std::minmax_element(period.begin(), period.end());
    // The period is the inverse of the speed: 2 percent fast gives 30 / 1.02 = 29.41 samples and 2
    // percent slow gives 30 / 0.98 = 30.61.
    EXPECT_NEAR(*lo, 30 / 1.02, 0.05);
    EXPECT_NEAR(*hi, 30 / 0.98, 0.05);
    // The period rises through its middle once every two seconds.
    const double middle = (*lo + *hi) / 2;
    std::vector<double> rises;
    for (std::size_t i = 1; i < period.size(); ++i)
        if (period[i - 1] < middle && period[i] >= middle) rises.push_back(at[i]);
    ASSERT_GE(rises.size(), 3u);
    for (std::size_t i = 1; i < rises.size(); ++i)
        EXPECT_NEAR(rises[i] - rises[i - 1], 2.0 * 44100, 0.02 * 44100);
}

TEST(SignalSpeed, JitterMovesEachHalfByUpToItsSamples) {
    Side side = SmallSide();
    side.Worn.JitterSamples = 3;
    const auto edges = Crossings(Written(side).Channel(0));
    ASSERT_GT(edges.size(), 600u);
    // Stopping at edge 580 keeps to the header pilot, whose 300 periods have 600 halves; data bits
    // would bring in other lengths.
    std::vector<double> halves;
    for (std::size_t i = 1; i < 580; ++i) halves.push_back(edges[i] - edges[i - 1]);
    const auto [lo, hi] = std::minmax_element(halves.begin(), halves.end());
    // The extra sample allows for edges landing on the sample grid. The two checks after these
    // demand that the jitter really spreads, since unmoved halves would pass the outer limits.
    EXPECT_GE(*lo, 15 - 3 - 1.0);
    EXPECT_LE(*hi, 15 + 3 + 1.0);
    EXPECT_LT(*lo, 13.0);
    EXPECT_GT(*hi, 17.0);
    EXPECT_NEAR(Mean(halves, 0, halves.size()), 15.0, 0.15);
    // Evenly drawn from [-3, 3]: a sigma of 3 / sqrt(3).
    EXPECT_NEAR(Sigma(halves, 0, halves.size()), std::sqrt(3.0), 0.25);
}

// Stretches of at least `min_length` samples where the signal stays within `band` of the middle.
std::vector<std::size_t> QuietStretches(const std::vector<double>& x, double band,
                                        std::size_t min_length) {
    std::vector<std::size_t> starts;
    std::size_t run = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        run = std::abs(x[i]) < band ? run + 1 : 0;
        // Testing for equality records a stretch once, when it reaches the minimum, however long
        // it goes on. With a minimum of 5 and the fifth quiet sample at index 9, the start is 5.
        if (run == min_length) starts.push_back(i + 1 - min_length);
    }
    return starts;
}

TEST(SignalDropouts, EachPilotLosesItsSignalForAFewMillisecondsAsOftenAsAsked) {
    Side side = SmallSide();
    side.Worn.DropoutsPerPilot = 2;
    side.Worn.DropoutSeconds = 0.004;
    side.Worn.DropoutDepth = 0.05;
    const auto x = Written(side).Channel(0);
    const auto length = static_cast<std::size_t>(0.004 * 44100);
    // The band lies just above the dropout depth, as full scale times 0.05 is below 0.06. The
    // length is 176 samples; looking for 174 here and for 178 below pins it to within two samples.
    const auto quiet = QuietStretches(x, 0.06, length - 2);
    ASSERT_EQ(quiet.size(), 4u);  // two in each of the two pilots
    EXPECT_LT(quiet[1] + length, kPilotSamples);
    EXPECT_TRUE(QuietStretches(x, 0.06, length + 2).empty());  // and no longer than asked
    const auto clean = Written(SmallSide()).Channel(0);
    EXPECT_TRUE(QuietStretches(clean, 0.06, 5).empty());
}

TEST(SignalDeck, TheBandPassSagsAHeldLevelAndKeepsThePilot) {
    Side side = SmallSide();
    side.Layout.PauseSeconds = 1.0;
    side.Worn.HighPassHz = kDeckHighPassHz;
    side.Worn.LowPassHz = kDeckLowPassHz;
    // The reduced swing leaves headroom, so overshoot from the filters is not clipped. The pilot
    // then runs from -0.3 to 0.3, the 0.6 used in the limits below.
    side.Worn.Swing = 0.3 * 255;
    const auto x = Written(side).Channel(0);
    const auto plain = Written(SmallSide()).Channel(0);
    const std::size_t pilot2 = [&] {
        // The body pilot starts where the held pause ends: find it in the clean recording.
        std::size_t run = 0;
        // A pilot half at full level lasts 15 samples, so only a held level can run to 2000. The
        // result is the index of the 2000th held sample, not the end of the pause.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            run = plain[i] == 1.0 ? run + 1 : 0;
            if (run == 2000) return i;
        }
        return std::size_t{0};
    }();
    ASSERT_NE(pilot2, 0u);
    // Taking 2000 off goes back to just before the pause. Both recordings are alike up to there,
    // so adding the filtered side's one-second pause less 10 lands shortly before its end, where
    // the level has had longest to sag.
    const auto pause_end = pilot2 - 2000 + static_cast<std::size_t>(1.0 * 44100) - 10;
    EXPECT_LT(std::abs(x[pause_end]), 0.01);  // held high, sagged to the middle
    // The pilot tone comes through, somewhat lower, its period unchanged.
    const auto [lo, hi] = std::minmax_element(x.begin() + 3000, x.begin() + kPilotSamples);
    EXPECT_GT(*hi - *lo, 0.8 * 0.6);
    EXPECT_LT(*hi - *lo, 1.3 * 0.6);
    EXPECT_NEAR(PilotPeriod(x, 250), 30.0, 0.02);
}

TEST(SignalPolarity, InvertedPuttsTheFirstHalvesAndTheGapsLow) {
    Side side = SmallSide();
    side.Worn.Inverted = true;
    const auto x = Written(side).Channel(0);
    const auto plain = Written(SmallSide()).Channel(0);
    ASSERT_EQ(x.size(), plain.size());
    // ASSERT stops at the first mismatch instead of reporting thousands. Samples at the middle
    // pass too, since 0.0 equals -0.0.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], -plain[i]) << i;
}

TEST(SignalMachineTiming, FirstHalvesAreLongerAndStartBitsRunLong) {
    Side side = SmallSide();
    side.Timing = HalfTiming::Machine();
    side.Layout.Pilot1Periods = 1000;
    const auto edges = Crossings(Written(side).Channel(0));
    ASSERT_GT(edges.size(), 2400u);
    // The first edge falls: a pilot period starts high. Odd gaps are first halves.
    std::vector<double> first, second;
    // Edge 0 ends the first high half, so the gap before an even edge is a first half and the gap
    // after it a second; the index must stay even. The range stays within the 2000 halves of the
    // pilot.
    for (std::size_t i = 10; i + 1 < 1990; i += 2) {
        first.push_back(edges[i] - edges[i - 1]);
        second.push_back(edges[i + 1] - edges[i]);
    }
    EXPECT_NEAR(Mean(first, 0, first.size()), 333e-6 * 44100, 0.1);
    EXPECT_NEAR(Mean(second, 0, second.size()), 305e-6 * 44100, 0.1);
    // Long halves of the name header: first halves of start bits reach past those of 0 bits.
    double longest_first = 0;
    std::size_t long_seconds = 0;
    for (std::size_t i = 2000; i + 1 < edges.size() && i < 2400; i += 2) {
        const double a = edges[i] - edges[i - 1], b = edges[i + 1] - edges[i];
        // 20 samples separates short from long halves: the pilot's are 14.7 and 13.5 samples,
        // while 629 microseconds is 27.7.
        if (a > 20) longest_first = std::max(longest_first, a);
        if (b > 20) {
            EXPECT_NEAR(b, 629e-6 * 44100, 1.0);
            ++long_seconds;
        }
    }
    // 641 microseconds is 28.3 samples and 698 is 30.8, so the longest first half must lie between
    // 29.8 and 31.8.
    EXPECT_GT(longest_first, 641e-6 * 44100 + 1.5);
    EXPECT_LT(longest_first, 698e-6 * 44100 + 1.0);
    EXPECT_GT(long_seconds, 10u);
}

TEST(SignalChannels, TheSecondChannelIsTheSameDeadNoiseOrInverted) {
    for (OtherChannel other : {OtherChannel::Same, OtherChannel::Dead, OtherChannel::NoiseOnly,
                               OtherChannel::Inverted}) {
        Side side = SmallSide();
        side.Format.Channels = 2;
        side.Other = other;
        side.Worn.HissSigma = 0.05;
        side.Worn.Swing = 100;
        side.Worn.DcOffset = 10;
        const auto back = Written(side);
        ASSERT_EQ(back.Info.channels, 2);
        const auto a = back.Channel(0), b = back.Channel(1);
        const auto n = a.size();
        const double dc = 10 * kLevel, sigma = 0.05 * 100 * kLevel;
        double ab = 0;
        for (std::size_t i = 0; i < n; ++i) ab += (a[i] - dc) * (b[i] - dc);
        // The products are taken about the offset, which would otherwise look like correlation.
        // The floor on the second sigma avoids dividing by zero when that channel is dead.
        const double correlation = ab / static_cast<double>(n) /
                                   (Sigma(a, 0, n) * std::max(Sigma(b, 0, n), 1e-12));
        switch (other) {
            case OtherChannel::Same: EXPECT_EQ(a, b); break;
            case OtherChannel::Dead:
                // A dead channel is exactly zero: it carries neither the hiss nor the offset of
                // the first.
                EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](double v) { return v == 0; }));
                break;
            case OtherChannel::NoiseOnly:
                EXPECT_NEAR(Mean(b, 0, n), dc, 0.1 * sigma);
                EXPECT_NEAR(Sigma(b, 0, n), sigma, 0.05 * sigma);
                EXPECT_NEAR(correlation, 0.0, 0.05);
                break;
            case OtherChannel::Inverted:
                // The offset is not inverted with the signal. It is about 0.078, so a mean at
                // -0.078 would miss by 0.157 and fail even this wide tolerance.
                EXPECT_NEAR(Mean(b, 0, n), dc, 0.1);
                EXPECT_LT(correlation, -0.95);
                break;
            case OtherChannel::Own: break;  // not in this table: a side of its own
        }
    }
}

TEST(SignalSeed, TheSameSeedRepeatsACaseAndAnotherChangesIt) {
    Side side = SmallSide();
    side.Timing = HalfTiming::Machine();
    // Hiss, jitter and dropouts are all switched on so that the comparison covers each of these
    // random effects. Samples are compared exactly, and nothing but the seed differs in the third
    // recording.
    side.Worn.HissSigma = 0.1;
    side.Worn.JitterSamples = 2;
    side.Worn.DropoutsPerPilot = 1;
    side.Seed = 7;
    const auto first = Written(side);
    const auto again = Written(side);
    side.Seed = 8;
    const auto other = Written(side);
    EXPECT_EQ(first.Samples, again.Samples);
    EXPECT_NE(first.Samples, other.Samples);
}

}  // namespace
}  // namespace korvel::testsignal
