// Damage of hard tapes and what comes before their files, measured on the rendered samples:
// body dropouts, mains hum, clicks, a level control, DC steps, a speed ramp, print-through,
// noise and test tones before the files, a cut start, a polarity flip, a quiet 16-bit
// capture, and a second channel of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "files/test_files.h"
#include "support/signal_fixture.h"

namespace korvel::testsignal {
namespace {

using korvel::testing::Crossings;
using korvel::testing::Mean;
using korvel::testing::ReadAudio;
using korvel::testing::SmallImage;
using korvel::testing::SmallSide;

constexpr double kRate = 44100;

// The side's samples in memory, full scale, the channels interleaved.
std::vector<double> Rendered(const Side& side) {
    std::vector<double> x;
    std::string error;
    EXPECT_TRUE(RenderSide(
        side,
        [&](std::span<const float> s, std::size_t) {
            x.insert(x.end(), s.begin(), s.end());
            return true;
        },
        error))
        << error;
    return x;
}

std::vector<double> Channel(const std::vector<double>& x, std::size_t channel) {
    std::vector<double> out;
    for (std::size_t i = channel; i < x.size(); i += 2) out.push_back(x[i]);
    return out;
}

// The amplitude of the sine at `hz` in x[from, to): the Fourier coefficient's magnitude.
double ToneAmplitude(const std::vector<double>& x, std::size_t from, std::size_t to, double hz) {
    double re = 0, im = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double a = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += x[i] * std::cos(a);
        im += x[i] * std::sin(a);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

// The small side's first body byte, in samples: it follows the body pilot, which follows the
// held pause; found in the clean recording.
std::size_t BodyStart(const Side& clean_side) {
    const auto x = Rendered(clean_side);
    const auto pause = static_cast<std::size_t>(clean_side.Layout.PauseSeconds * kRate);
    std::size_t run = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        run = x[i] == 1.0 ? run + 1 : 0;
        if (run == pause - 2) return i + 2 + clean_side.Layout.Pilot2Periods * 30;
    }
    ADD_FAILURE() << "no pause found";
    return 0;
}

// A small side whose body is long enough to lay damage in: 200 data bytes.
Side BodySide() {
    Side side = SmallSide();
    auto& image = side.Files[0];
    image.resize(22 + 200, 0x5A);
    image[18] = static_cast<std::uint8_t>(image[16] + 199);  // the end address, low byte
    image[19] = image[17];
    return side;
}

TEST(SignalBodyDropouts, EachBodyLosesItsSignalWhereAskedForAsLongAndAsDeepAsAsked) {
    struct Case {
        std::size_t Count;
        double Seconds, Depth;
    };
    for (const Case& c : {Case{1, 0.02, 0.15}, Case{3, 0.01, 0.1}, Case{2, 0.03, 0.2}}) {
        Side side = BodySide();
        const std::size_t body = BodyStart(side);
        side.Worn.DropoutsPerBody = c.Count;
        side.Worn.BodyDropoutSeconds = c.Seconds;
        side.Worn.BodyDropoutDepth = c.Depth;
        side.Seed = 3;
        const auto x = Rendered(side);
        const auto length = static_cast<std::size_t>(c.Seconds * kRate);
        // Runs of samples no louder than the depth: the dropouts, and nothing else.
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // start, length
        std::size_t run = 0;
        double loudest = 0;
        for (std::size_t i = 0; i <= x.size(); ++i) {
            const bool quiet = i < x.size() && std::abs(x[i]) <= c.Depth + 1e-6;
            if (quiet) {
                ++run;
                loudest = std::max(loudest, std::abs(x[i]));
            } else {
                if (run >= 8) runs.emplace_back(i - run, run);
                run = 0;
            }
        }
        // Two dropouts may overlap into one run; with these seeds they do not.
        ASSERT_EQ(runs.size(), c.Count) << c.Count;
        for (const auto& [start, n] : runs) {
            EXPECT_GE(start, body) << "a dropout before the body";
            EXPECT_LT(start + n, x.size());
            EXPECT_NEAR(static_cast<double>(n), static_cast<double>(length), 2.0);
        }
        EXPECT_NEAR(loudest, c.Depth, 1e-6);  // the signal is still there, that much of it
    }
}

TEST(SignalHum, TheFundamentalAndItsHarmonicsHaveTheAskedLevels) {
    struct Case {
        double Hz, Level, Second, Third;
    };
    for (const Case& c : {Case{50, 0.5, 0, 0}, Case{50, 1.0, 0.5, 0.3}, Case{60, 0.3, 0.1, 0}}) {
        Side side = SmallSide();
        side.GapLevel = 0;  // the lead sits at the middle: only the hum is there
        side.Layout.LeadSeconds = 1.0;
        side.Worn.Swing = 100;
        side.Worn.HumHz = c.Hz;
        side.Worn.HumLevel = c.Level;
        side.Worn.HumSecond = c.Second;
        side.Worn.HumThird = c.Third;
        const auto x = Rendered(side);
        const double half_swing = 100.0 / 255;  // full scale is 2 wide
        const auto n = static_cast<std::size_t>(kRate);
        EXPECT_NEAR(ToneAmplitude(x, 0, n, c.Hz), c.Level * half_swing, 1e-3) << c.Hz;
        EXPECT_NEAR(ToneAmplitude(x, 0, n, 2 * c.Hz), c.Second * half_swing, 1e-3) << c.Hz;
        EXPECT_NEAR(ToneAmplitude(x, 0, n, 3 * c.Hz), c.Third * half_swing, 1e-3) << c.Hz;
        EXPECT_NEAR(ToneAmplitude(x, 0, n, 4 * c.Hz), 0, 1e-3) << c.Hz;
        // On the pilot as well: the hum rides on the tape's signal.
        const auto [lo, hi] = std::minmax_element(x.begin() + n, x.begin() + n + 9000);
        const double hum_peak = half_swing * (c.Level + c.Second + c.Third);
        EXPECT_GT(*hi - *lo, 2 * half_swing + 0.5 * hum_peak) << c.Hz;
    }
}

TEST(SignalClicks, ShortSpikesOfTheAskedSizeAtAboutTheAskedRate) {
    Side side = SmallSide();
    side.GapLevel = 0;
    side.Layout.LeadSeconds = 10.0;
    side.Worn.Swing = 40;
    side.Worn.ClicksPerSecond = 6;
    side.Worn.ClickSize = 2.5;
    const auto x = Rendered(side);
    const double spike = 2.5 * 2 * 40.0 / 255;
    std::size_t clicks = 0, run = 0, up = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(10 * kRate); ++i) {
        if (x[i] != 0) {
            ASSERT_NEAR(std::abs(x[i]), spike, 1e-6) << i;
            if (run == 0 && x[i] > 0) ++up;
            ++run;
        } else if (run > 0) {
            EXPECT_LE(run, 3u) << "a click of " << run << " samples at " << i;
            ++clicks;
            run = 0;
        }
    }
    // A Poisson count of mean 60: within four sigma.
    EXPECT_GT(clicks, 30u);
    EXPECT_LT(clicks, 90u);
    EXPECT_GT(up, clicks / 4);  // up and down
    EXPECT_LT(up, clicks * 3 / 4);
}

// The peak level of each period of a pilot of castool's timing, from `from` on.
std::vector<double> PeriodPeaks(const std::vector<double>& x, std::size_t from, std::size_t periods) {
    std::vector<double> peaks;
    for (std::size_t p = 0; p < periods; ++p) {
        double peak = 0;
        for (std::size_t i = from + 30 * p; i < from + 30 * (p + 1); ++i)
            peak = std::max(peak, std::abs(x[i]));
        peaks.push_back(peak);
    }
    return peaks;
}

TEST(SignalLevelControl, GainRisesOverAPilotsFirstSecondThenPumpsByTheAskedDecibels) {
    Side side = SmallSide();
    side.Layout.Pilot1Periods = 4410;  // 3 s
    side.Worn.LevelStart = 0.2;
    side.Worn.LevelPumpDb = 3;
    side.Worn.LevelPumpHz = 2;
    const auto peaks = PeriodPeaks(Rendered(side), 0, 4410);
    const std::size_t second = 1470;  // periods in a second
    EXPECT_NEAR(peaks[0], 0.2, 0.01);
    EXPECT_NEAR(peaks[second / 2], 0.6, 0.01);
    EXPECT_NEAR(peaks[second - 1], 1.0, 0.01);
    const auto [lo, hi] = std::minmax_element(peaks.begin() + second, peaks.end());
    EXPECT_NEAR(*hi, 1.0, 0.01);
    EXPECT_NEAR(*lo, std::pow(10, -3.0 / 20), 0.01);
    // Two pumps a second: the lowest points half a second apart.
    EXPECT_NEAR(peaks[second + second / 4], *lo, 0.01);
    EXPECT_NEAR(peaks[second + second / 2], 1.0, 0.01);
    // The body pilot starts over at the low gain.
    Side two = SmallSide();
    two.Worn.LevelStart = 0.5;
    const auto x = Rendered(two);
    const std::size_t body_pilot = BodyStart(SmallSide()) - 200 * 30;
    EXPECT_NEAR(PeriodPeaks(x, body_pilot + 60, 1)[0], 0.5, 0.01);
    EXPECT_NEAR(PeriodPeaks(x, 0, 1)[0], 0.5, 0.01);
}

TEST(SignalDcSteps, TheMiddleStepsUpAndBackDownInsideTheBody) {
    Side side = BodySide();
    const std::size_t body = BodyStart(side);
    side.Worn.Swing = 40;
    side.Worn.DcStepsPerBody = 2;
    side.Worn.DcStepSwings = 1;
    side.Seed = 5;
    const auto x = Rendered(side);
    // The middle of each stretch of 64 samples: halfway between its extremes.
    const double step = 2 * 40.0 / 255;
    std::vector<std::pair<std::size_t, double>> changes;
    double middle = 0;
    for (std::size_t i = 0; i + 64 <= x.size(); i += 64) {
        const auto [lo, hi] = std::minmax_element(x.begin() + static_cast<long>(i),
                                                  x.begin() + static_cast<long>(i + 64));
        const double m = (*lo + *hi) / 2;
        if (*hi - *lo < 0.9 * step) continue;  // a stretch the step falls in
        if (std::abs(m - middle) > step / 2) changes.emplace_back(i, m);
        middle = std::abs(m) < step / 4 ? 0.0 : m;
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_GE(changes[0].first, body);
    EXPECT_NEAR(changes[0].second, step, 1e-6);
    EXPECT_NEAR(changes[1].second, 0, 1e-6);
}

TEST(SignalSpeedRamp, TheBodyPlaysAtTheFirstSpeedAndEndsAtTheSecond) {
    Side side = BodySide();
    const std::size_t clean_body = BodyStart(side);
    side.Worn.BodySpeedFrom = 0.94;
    side.Worn.BodySpeedTo = 1.06;
    const auto x = Rendered(side);
    const auto edges = Crossings(x);
    // The shortest half of a stretch: a half of a short period.
    auto shortest = [&](double from, double to) {
        double s = 1e9;
        for (std::size_t i = 1; i < edges.size(); ++i)
            if (edges[i - 1] >= from && edges[i] < to) s = std::min(s, edges[i] - edges[i - 1]);
        return s;
    };
    EXPECT_NEAR(shortest(100, 8000), 15 / 0.94, 0.05);  // the header pilot
    const double body = static_cast<double>(clean_body) / 0.94;
    const auto end = static_cast<double>(x.size());
    EXPECT_NEAR(shortest(body, body + 1500), 15 / 0.94, 0.1);
    EXPECT_NEAR(shortest(end - 300, end), 15 / 1.06, 0.1);
    EXPECT_NEAR(shortest((body + end) / 2, (body + end) / 2 + 300), 15.0, 0.15);
}

TEST(SignalPrintThrough, AQuietCopyOfTheSignalArrivesBeforeAndAfterIt) {
    struct Case {
        bool Before, After;
    };
    Side plain = SmallSide();
    plain.GapLevel = 0;
    plain.Layout.LeadSeconds = 1.5;
    plain.Layout.TailSeconds = 1.5;
    const auto a = Rendered(plain);
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        Side side = plain;
        side.Worn.PrintThroughDb = -26;
        side.Worn.PrintThroughSeconds = 1.0;
        side.Worn.PrintBefore = c.Before;
        side.Worn.PrintAfter = c.After;
        const auto b = Rendered(side);
        ASSERT_EQ(a.size(), b.size());
        const double g = std::pow(10, -26.0 / 20);
        const auto shift = static_cast<std::size_t>(kRate);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            double want = a[i];
            if (c.Before && i + shift < a.size()) want += g * a[i + shift];
            if (c.After && i >= shift) want += g * a[i - shift];
            if (std::abs(b[i] - std::clamp(want, -1.0, 1.0)) > 1e-6) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << c.Before << c.After;
        // The copy alone, where the lead is silent: 26 dB down.
        const std::size_t lead_copy = static_cast<std::size_t>(0.5 * kRate) + 100;
        EXPECT_NEAR(std::abs(b[lead_copy]), c.Before ? g : 0.0, 1e-6);
    }
}

TEST(SignalBeforeTheFiles, TestTonesAreTheTwoSinePairsInTurn) {
    Side side = SmallSide();
    side.Worn.TestToneSeconds = 2;
    side.Worn.Swing = 200;
    const auto x = Rendered(side);
    Side plain = SmallSide();
    plain.Worn.Swing = 200;
    const auto clean = Rendered(plain);
    ASSERT_EQ(x.size(), clean.size() + 2 * 44100);
    const double each = 0.5 * 200 / 255;  // the pair together reaches the swing's peak
    const auto s = static_cast<std::size_t>(kRate);
    for (double hz : {440.0, 660.0}) {
        EXPECT_NEAR(ToneAmplitude(x, 0, s, hz), each, 0.01) << hz;
        EXPECT_NEAR(ToneAmplitude(x, s, 2 * s, hz), 0, 0.01) << hz;
    }
    for (double hz : {1500.0, 1470.0}) {
        EXPECT_NEAR(ToneAmplitude(x, 0, s, hz), 0, 0.01) << hz;
        EXPECT_NEAR(ToneAmplitude(x, s, 2 * s, hz), each, 0.01) << hz;
    }
    // The files follow unchanged.
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), x.begin() + 2 * 44100));
}

// RMS of x[from, from + n).
double Rms(const std::vector<double>& x, std::size_t from, std::size_t n) {
    double sum = 0;
    for (std::size_t i = from; i < from + n; ++i) sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(n));
}

TEST(SignalBeforeTheFiles, SpeechComesInSyllablesInItsBandAndMusicHoldsOn) {
    using Noise = Conditions::Noise;
    for (Noise kind : {Noise::Speech, Noise::Music, Noise::Both}) {
        Side side = SmallSide();
        side.Worn.NoiseSeconds = 4;
        side.Worn.NoiseKind = kind;
        const auto x = Rendered(side);
        ASSERT_EQ(x.size(), Rendered(SmallSide()).size() + 4 * 44100);
        const auto window = static_cast<std::size_t>(0.02 * kRate);
        std::vector<double> levels;
        for (std::size_t i = 0; i + window <= 4 * 44100; i += window)
            levels.push_back(Rms(x, i, window));
        const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
        const double overall = Rms(x, 0, 4 * 44100);
        EXPECT_GT(overall, 0.1) << static_cast<int>(kind);  // about as loud as the tape
        EXPECT_LT(*hi, 1.0) << static_cast<int>(kind);
        if (kind == Noise::Speech) {
            EXPECT_LT(*lo, 0.01 * overall);  // pauses between syllables
            EXPECT_LT(ToneAmplitude(x, 0, 4 * 44100, 100), 0.01);  // nothing far below its band
        } else {
            EXPECT_GT(*lo, 0.05 * overall);  // music does not stop
        }
    }
}

TEST(SignalCutAndFlip, ACutStartDropsTheFirstSecondsAndAFlipTurnsTheRestUpsideDown) {
    const Side plain = BodySide();
    const auto a = Rendered(plain);
    Side cut = plain;
    cut.Worn.CutSeconds = 0.25;
    const auto b = Rendered(cut);
    const auto gone = static_cast<std::size_t>(0.25 * kRate);
    ASSERT_EQ(b.size(), a.size() - gone);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin() + static_cast<long>(gone)));

    Side flip = plain;
    flip.Worn.FlipAtSeconds = 0.3;
    flip.Worn.DcOffset = 10;  // the middle stays where it is
    flip.Worn.Swing = 200;
    Side offset = flip;
    offset.Worn.FlipAtSeconds = -1;
    const auto c = Rendered(flip), d = Rendered(offset);
    ASSERT_EQ(c.size(), d.size());
    const auto at = static_cast<std::size_t>(0.3 * kRate);
    const double dc = 10 * 2.0 / 255;
    for (std::size_t i = 0; i < c.size(); ++i)
        ASSERT_NEAR(c[i] - dc, i < at ? d[i] - dc : dc - d[i], 1e-6) << i;
}

TEST(SignalLevel, ASwingOfSixteenStepsTakesSixteenStepsOfASixteenBitFile) {
    korvel::testfiles::TempDir dir;
    Side side = SmallSide();
    side.Worn.Swing = 16.0 / 65536 * 255;
    side.Format.Samples = SampleFormat::Int16;
    std::string error;
    ASSERT_TRUE(WriteSide((dir / "quiet.wav").string(), side, error)) << error;
    const auto back = ReadAudio(dir / "quiet.wav");
    std::vector<int> steps;
    for (int v : back.Ints) steps.push_back(v >> 16);
    const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
    EXPECT_EQ(*hi - *lo, 16);
    EXPECT_EQ(*hi, 8);
}

TEST(SignalChannels, ASecondChannelOfItsOwnHoldsOtherFilesOrOtherDamage) {
    Side side = BodySide();
    side.Format.Channels = 2;
    side.Other = OtherChannel::Own;
    side.Worn.DropoutsPerBody = 1;
    side.Worn.BodyDropoutDepth = 0.1;
    side.Seed = 3;
    side.OtherSeed = 11;
    const auto x = Rendered(side);
    const auto left = Channel(x, 0), right = Channel(x, 1);
    // The left channel is the mono side of the same seed.
    Side mono = side;
    mono.Format.Channels = 1;
    EXPECT_EQ(left, Rendered(mono));
    // The right one has the same signal with its dropout elsewhere.
    mono.Seed = 11;
    EXPECT_EQ(right, Rendered(mono));
    std::size_t differ = 0;
    for (std::size_t i = 0; i < left.size(); ++i) differ += left[i] != right[i];
    EXPECT_GT(differ, 400u);
    EXPECT_LT(differ, 4 * 882u);

    // Other files: the longer channel goes on, the shorter one ends in silence.
    side.OtherFiles = {SmallImage("OTHER")};
    side.Worn.DropoutsPerBody = 0;
    const auto y = Rendered(side);
    const auto l = Channel(y, 0), r = Channel(y, 1);
    Side small = SmallSide();
    small.Files = side.OtherFiles;
    const auto alone = Rendered(small);
    ASSERT_LT(alone.size(), l.size());
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), r.begin()));
    EXPECT_TRUE(std::all_of(r.begin() + static_cast<long>(alone.size()), r.end(),
                            [](double v) { return v == 0; }));
    mono.Seed = 3;
    mono.Worn.DropoutsPerBody = 0;
    EXPECT_EQ(l, Rendered(mono));

    // Hiss of its own: on the second channel only, as much as asked.
    Side hissy = SmallSide();
    hissy.GapLevel = 0;
    hissy.Layout.LeadSeconds = 1.0;
    hissy.Format.Channels = 2;
    hissy.Other = OtherChannel::Own;
    hissy.OtherHissSigma = 0.3;
    hissy.Worn.Swing = 100;
    const auto z = Rendered(hissy);
    const auto quiet = Channel(z, 0), noisy = Channel(z, 1);
    const auto second = static_cast<std::size_t>(kRate);
    EXPECT_EQ(korvel::testing::Sigma(quiet, 0, second), 0.0);
    const double want = 0.3 * 2 * 100 / 255;
    EXPECT_NEAR(korvel::testing::Sigma(noisy, 0, second), want, 0.03 * want);
}

}  // namespace
}  // namespace korvel::testsignal
