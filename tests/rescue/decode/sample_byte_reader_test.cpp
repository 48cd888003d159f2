#include "rescue/decode/sample_byte_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace korvel::rescue {
namespace {

constexpr unsigned kTaps = 8;
constexpr std::uint32_t kShort16 = 15 * 16;  // a short half of 15 samples

// Half periods in samples at 44.1 kHz: castool's (but for a start bit's first half, a sample
// longer), and the machine's, whose first halves run longer than the second and whose start
// bits longer still. The tone's short half as the halves tell it, in 1/16 samples.
struct Timing {
    int pilot_first, pilot_second, one_first, one_second, zero_first, zero_second, start_first;
    std::uint32_t short16;
};
constexpr Timing kCastool{15, 15, 15, 15, 30, 30, 31, kShort16};
constexpr Timing kMachine{15, 13, 15, 13, 28, 28, 30, 14 * 16};

// A line as the tape holds it, level by level, then smoothed as the front end does: each
// sample the mean of the kTaps ending at it.
class Line {
public:
    explicit Line(bool first_high = true, const Timing& timing = kCastool)
        : high_(first_high), t_(timing) {}

    Line& Half(int length) {
        levels_.insert(levels_.end(), static_cast<std::size_t>(length), high_ ? 1.0 : -1.0);
        high_ = !high_;
        return *this;
    }
    // A tone of `halves` (an even number) of its timing's short halves.
    Line& Pilot(int halves) {
        for (int i = 0; i < halves; ++i) Half(i % 2 == 0 ? t_.pilot_first : t_.pilot_second);
        return *this;
    }
    Line& Bit(bool one) {
        return one ? Half(t_.one_first).Half(t_.one_second).Half(t_.one_first).Half(t_.one_second)
                   : Half(t_.zero_first).Half(t_.zero_second);
    }
    // A start bit, eight data bits least significant first, two stop bits; where the
    // start bit begins is noted.
    Line& Byte(std::uint8_t value, bool second_stop = true, bool start_one = false) {
        starts_.push_back(levels_.size());
        if (start_one) Bit(true);
        else Half(t_.start_first).Half(t_.zero_second);
        for (int i = 0; i < 8; ++i) Bit(((value >> i) & 1) != 0);
        return Bit(true).Bit(second_stop);
    }
    // `length` samples at `level` times the swing's half, the line's level after them as
    // before: a stray spike of hiss.
    Line& Spike(int length, double level) {
        levels_.insert(levels_.end(), static_cast<std::size_t>(length), level);
        return *this;
    }
    // The level turns over here, with no sample at either.
    Line& Turn() {
        high_ = !high_;
        return *this;
    }
    Line& Quiet(int length) {
        levels_.insert(levels_.end(), static_cast<std::size_t>(length), 0.0);
        return *this;
    }
    // The last `samples` levels fall to `factor` of themselves: a dropout.
    Line& Fade(std::size_t samples, double factor) {
        for (std::size_t i = levels_.size() - std::min(samples, levels_.size()); i < levels_.size(); ++i)
            levels_[i] *= factor;
        return *this;
    }
    Line& Hiss(double sigma, unsigned seed) {
        sigma_ = sigma;
        seed_ = seed;
        return *this;
    }

    std::vector<Sample> Smoothed(double amplitude = 8000) const {
        std::mt19937 random(seed_);
        std::normal_distribution<double> gauss(0.0, sigma_);
        std::vector<double> raw(levels_.size());
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] = amplitude * levels_[i] + (sigma_ > 0 ? amplitude * gauss(random) : 0.0);
        std::vector<Sample> z(raw.size());
        double sum = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            sum += raw[i] - (i >= kTaps ? raw[i - kTaps] : 0.0);
            z[i] = static_cast<Sample>(std::lround(std::clamp(sum / kTaps, -32767.0, 32767.0)));
        }
        return z;
    }
    const std::vector<std::size_t>& Starts() const { return starts_; }
    std::size_t Size() const { return levels_.size(); }

private:
    std::vector<double> levels_;
    std::vector<std::size_t> starts_;
    bool high_;
    Timing t_;
    double sigma_ = 0;
    unsigned seed_ = 1;
};

struct Read {
    std::vector<TapeEvent> Events;
    bool Cut = false;
};

// The samples `at` to `at + count` of `z` in a buffer of their own, as the front end hands a
// block on, reused for the next: a block is there only until the next, and what lies around
// it in memory is no part of the line.
SmoothedSamples Handed(const std::vector<Sample>& z, std::size_t at, std::size_t count,
                       std::vector<Sample>& buffer) {
    // Around it, a line that swings full scale at every other sample and ten samples.
    constexpr std::size_t kAround = 256;
    const auto noise = [](std::size_t i) { return static_cast<Sample>((i / 10 + i) % 2 == 0 ? 32767 : -32768); };
    buffer.clear();
    for (std::size_t i = 0; i < kAround; ++i) buffer.push_back(noise(i));
    buffer.insert(buffer.end(), z.begin() + static_cast<std::ptrdiff_t>(at),
                  z.begin() + static_cast<std::ptrdiff_t>(at + count));
    for (std::size_t i = 0; i < kAround; ++i) buffer.push_back(noise(i + 3));
    return {buffer.data() + kAround, count, at, kTaps};
}

// Armed at `arm` with a tone of 15 samples a half, fed in blocks of `block` samples.
Read ReadLine(const Line& line, std::size_t block = 4096, std::uint64_t arm = 200,
              std::uint32_t short16 = kShort16, EdgeSearch search = EdgeSearch::Best()) {
    const std::vector<Sample> z = line.Smoothed();
    SampleByteReader reader(search);
    Read read;
    bool armed = false;
    std::vector<Sample> buffer;
    for (std::size_t at = 0; at < z.size(); at += block) {
        const std::size_t count = std::min(block, z.size() - at);
        if (!armed && at + count > arm) {
            // Armed partway through the samples taken.
            reader.Take(Handed(z, at, count, buffer));
            reader.Arm(short16, arm);
            armed = true;
            reader.Read(read.Events);
            continue;
        }
        reader.Feed(Handed(z, at, count, buffer), read.Events);
    }
    read.Cut = reader.Finish(read.Events);
    return read;
}

std::vector<TapeEvent> Bytes(const std::vector<TapeEvent>& events) {
    std::vector<TapeEvent> bytes;
    for (const TapeEvent& e : events)
        if (e.Kind == TapeEventKind::Byte) bytes.push_back(e);
    return bytes;
}

std::vector<std::uint8_t> Values(const std::vector<TapeEvent>& events) {
    std::vector<std::uint8_t> values;
    for (const TapeEvent& e : Bytes(events)) values.push_back(e.Value);
    return values;
}

const std::vector<std::uint8_t> kSome = {0x00, 0xFF, 0x55, 0xAA, 0xD0, 0x01, 0x80, 0x3C};

Line Side(bool first_high, double hiss = 0, unsigned seed = 1, const Timing& timing = kCastool) {
    Line line(first_high, timing);
    line.Pilot(600);
    for (std::uint8_t value : kSome) line.Byte(value);
    return line.Quiet(4000).Hiss(hiss, seed);
}

TEST(SampleByteReaderTest, ReadsTheBytesAfterATone) {
    struct Case {
        const char* what;
        bool first_high;
        std::size_t block;
    };
    for (const Case& c : {Case{"high first, big blocks", true, 65536},
                          Case{"low first (upside down)", false, 4096},
                          Case{"blocks of 7 samples", true, 7},
                          Case{"blocks of 1000", false, 1000}}) {
        const Line line = Side(c.first_high);
        const Read read = ReadLine(line, c.block);
        EXPECT_EQ(Values(read.Events), kSome) << c.what;
        const std::vector<TapeEvent> bytes = Bytes(read.Events);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i].StartHigh, c.first_high) << c.what;
            EXPECT_FALSE(bytes[i].Doubtful || bytes[i].FramingError) << c.what << " byte " << i;
            // Where the start bit begins, give or take the sample an edge is found at.
            EXPECT_NEAR(static_cast<double>(bytes[i].Position),
                        static_cast<double>(line.Starts()[i]), 1.0)
                << c.what << " byte " << i;
        }
        ASSERT_FALSE(read.Events.empty()) << c.what;
        const TapeEvent& last = read.Events.back();
        EXPECT_EQ(last.Kind, TapeEventKind::BytesEnded) << c.what;
        EXPECT_FALSE(last.PilotFollows) << c.what;
        EXPECT_FALSE(read.Cut) << c.what;
    }
}

// Hiss of a sigma as large as the level itself, on every sample, on both timings and either
// way up: each bit is still told by the levels around its middle edge, and the first byte
// begins where its start bit does, though hiss moves, adds and swallows the edges around it
// (a start bit placed a half early or late, turned over, misreads every byte after it).
TEST(SampleByteReaderTest, ReadsThroughHissAsLargeAsTheLevel) {
    for (const auto& [timing, what] : {std::pair{kCastool, "castool"}, std::pair{kMachine, "machine"}}) {
        for (unsigned seed = 1; seed <= 64; ++seed) {
            const bool high = seed % 2 == 0;
            const Line line = Side(high, 1.0, seed, timing);
            const Read read = ReadLine(line, 4096, 200, timing.short16);
            EXPECT_EQ(Values(read.Events), kSome) << what << ", seed " << seed;
            const std::vector<TapeEvent> bytes = Bytes(read.Events);
            ASSERT_FALSE(bytes.empty()) << what << ", seed " << seed;
            EXPECT_NEAR(static_cast<double>(bytes[0].Position),
                        static_cast<double>(line.Starts()[0]), 3.0)
                << what << ", seed " << seed;
            EXPECT_EQ(bytes[0].StartHigh, high) << what << ", seed " << seed;
        }
    }
}

// The edges are sought in vector code where the machine has it: every version it runs reads
// every event alike, where and how sure, through hiss that moves the edges (the bits' ends
// then placed with their middles) and on a clean line, on both timings.
TEST(SampleByteReaderTest, ReadsTheSameWithEveryVersionOfTheEdgeSearch) {
    std::vector<EdgeSearch> versions(4);
    versions.resize(std::min<std::size_t>(EdgeSearch::Available(versions.data(), versions.size()),
                                          versions.size()));
    for (const auto& [timing, what] : {std::pair{kCastool, "castool"}, std::pair{kMachine, "machine"}})
        for (unsigned seed = 1; seed <= 12; ++seed) {
            const double hiss = seed % 4 == 0 ? 0.0 : 0.25 * (seed % 4);
            const Line line = Side(seed % 2 == 0, hiss, seed, timing);
            const Read want = ReadLine(line, 4096, 200, timing.short16, versions.back());
            ASSERT_FALSE(Bytes(want.Events).empty()) << what << ", seed " << seed;
            for (std::size_t v = 0; v + 1 < versions.size(); ++v) {
                const Read got = ReadLine(line, 4096, 200, timing.short16, versions[v]);
                ASSERT_EQ(got.Events.size(), want.Events.size()) << what << ", seed " << seed;
                for (std::size_t i = 0; i < got.Events.size(); ++i) {
                    const TapeEvent& a = got.Events[i];
                    const TapeEvent& b = want.Events[i];
                    EXPECT_TRUE(a.Kind == b.Kind && a.Position == b.Position && a.Value == b.Value &&
                                a.Margin == b.Margin && a.Doubtful == b.Doubtful &&
                                a.FramingError == b.FramingError && a.ShortHalf16 == b.ShortHalf16)
                        << what << ", seed " << seed << ", version " << v << ", event " << i;
                }
                EXPECT_EQ(got.Cut, want.Cut) << what << ", seed " << seed;
            }
        }
}

// Every event is the same however the line is split: into blocks of a sample, of a few
// samples, of about a step, of more than the line, or blocks that begin just before a start
// bit, whose place is sought back past the block's first sample; through hiss and a dropout,
// on both timings.
TEST(SampleByteReaderTest, ReadsTheSameHoweverTheSamplesAreSplit) {
    for (const auto& [timing, what] : {std::pair{kCastool, "castool"}, std::pair{kMachine, "machine"}})
        for (const double hiss : {0.0, 0.6}) {
            Line line(true, timing);
            line.Pilot(600);
            for (const std::uint8_t value : kSome) line.Byte(value);
            // A dropout over the last byte's end, then more bytes after a tone.
            line.Fade(120, 0.1).Byte(0x5A).Pilot(300);
            for (const std::uint8_t value : kSome) line.Byte(value);
            line.Quiet(3000).Hiss(hiss, 7);
            const Read want = ReadLine(line, 1 << 20, 200, timing.short16);
            ASSERT_GE(Bytes(want.Events).size(), kSome.size()) << what << ", hiss " << hiss;
            const std::size_t before_start = line.Starts()[0] - 50;
            const std::size_t before_second = (line.Starts()[kSome.size() + 1] - 40) / 2;
            for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{61},
                                             std::size_t{333}, std::size_t{4096}, before_start,
                                             before_second}) {
                const Read got = ReadLine(line, block, 200, timing.short16);
                ASSERT_EQ(got.Events.size(), want.Events.size()) << what << ", block " << block;
                for (std::size_t i = 0; i < got.Events.size(); ++i) {
                    const TapeEvent& a = got.Events[i];
                    const TapeEvent& b = want.Events[i];
                    EXPECT_TRUE(a.Kind == b.Kind && a.Position == b.Position && a.Value == b.Value &&
                                a.Margin == b.Margin && a.Doubtful == b.Doubtful &&
                                a.FramingError == b.FramingError)
                        << what << ", hiss " << hiss << ", block " << block << ", event " << i;
                }
                EXPECT_EQ(got.Cut, want.Cut) << what << ", block " << block;
            }
        }
}

// An edge of the tone that hiss moved, so that one half looks long enough to begin a start
// bit, is no start bit, nor is a half all but swallowed by the one before, whose middle reads
// as a start bit's: the tone goes on, and the bytes are read where they begin.
TEST(SampleByteReaderTest, AStretchedHalfInsideTheToneBeginsNoByte) {
    struct Case {
        const char* what;
        int longer, shorter;
    };
    for (const Case& c : {Case{"an edge 8 samples late", 23, 7}, Case{"an edge 10 samples late", 25, 5},
                          Case{"an edge 12 samples late", 27, 3},
                          Case{"a half all but swallowed", 38, 7},
                          Case{"a half swallowed but for a sliver", 40, 5}}) {
        for (const bool high : {true, false}) {
            Line line(high);
            line.Pilot(400).Half(c.longer).Half(c.shorter).Pilot(300);
            for (std::uint8_t value : kSome) line.Byte(value);
            line.Quiet(3000);
            const Read read = ReadLine(line);
            EXPECT_EQ(Values(read.Events), kSome) << c.what << (high ? ", high first" : ", low first");
            const std::vector<TapeEvent> bytes = Bytes(read.Events);
            ASSERT_FALSE(bytes.empty()) << c.what;
            EXPECT_NEAR(static_cast<double>(bytes[0].Position),
                        static_cast<double>(line.Starts()[0]), 1.0)
                << c.what;
        }
    }
}

// In heavy hiss a stray spike inside the machine's long start half may make an edge there
// clearer than the one that ends the half, which lies at the far end of the search, and no
// edge then ends the next half: the start bit is still found where its long half began, not
// three bits on at the first data 0 (a byte beginning with 1s, whose four short halves are a
// tone's, framed wrong the same way at every copy of a header's type byte).
TEST(SampleByteReaderTest, AStartHalfCutShortByAStraySpikeStillBeginsTheBytes) {
    const std::vector<std::uint8_t> values = {0xD3, 0xD3, 0xD3, 0x42, 0x41, 0x53};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (const bool high : {true, false}) {
            Line line(high, kMachine);
            line.Pilot(600);
            // The start half: 18 samples at its level, a spike of 5 the other way, 7 more.
            const double level = high ? 1.0 : -1.0;
            line.Spike(18, level).Spike(5, -2 * level).Spike(7, level).Turn();
            line.Half(kMachine.zero_second).Bit(true).Bit(true);
            for (int i = 2; i < 8; ++i) line.Bit(((values[0] >> i) & 1) != 0);
            line.Bit(true).Bit(true);
            for (std::size_t i = 1; i < values.size(); ++i) line.Byte(values[i]);
            line.Quiet(3000).Hiss(0.8, seed);
            const Read read = ReadLine(line, 4096, 200, kMachine.short16);
            const std::string what = "seed " + std::to_string(seed) + (high ? ", high first" : ", low first");
            EXPECT_EQ(Values(read.Events), values) << what;
            const std::vector<TapeEvent> bytes = Bytes(read.Events);
            ASSERT_FALSE(bytes.empty()) << what;
            EXPECT_NEAR(static_cast<double>(bytes[0].Position), 600.0 / 2 * 28, 3.0) << what;
        }
    }
}

// In heavy hiss the grid goes only halfway to each edge found; the machine's start bits run
// long, and a grid that expected them a plain bit long would judge the bit after each a part
// of a half early, where hiss tips it more often. Start bits 6 samples longer than a 0 bit
// read every byte right, and cost the bytes' margins little against start bits of a plain
// bit's length on the same hiss: 0.036 on average (a grid that expects every start bit a
// plain bit long loses 0.061).
TEST(SampleByteReaderTest, FollowsHowLongStartBitsRunInHeavyHiss) {
    const std::vector<std::uint8_t> values = {0xFE, 0x01, 0xFD, 0x02, 0x55, 0xAA, 0x81, 0x7E};
    auto mean_margin = [&](int longer) {
        Timing timing = kMachine;
        timing.start_first = kMachine.zero_first + longer;
        double sum = 0;
        std::size_t count = 0;
        for (unsigned seed = 1; seed <= 16; ++seed) {
            Line line(seed % 2 == 0, timing);
            line.Pilot(600);
            for (int copy = 0; copy < 3; ++copy)
                for (std::uint8_t value : values) line.Byte(value);
            line.Quiet(3000).Hiss(0.8, seed);
            const std::vector<TapeEvent> bytes = Bytes(ReadLine(line, 4096, 200, timing.short16).Events);
            EXPECT_EQ(bytes.size(), 3 * values.size()) << "seed " << seed << ", " << longer << " longer";
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                EXPECT_EQ(bytes[i].Value, values[i % values.size()])
                    << "seed " << seed << ", " << longer << " longer, byte " << i;
                sum += bytes[i].Margin;
                ++count;
            }
        }
        return count > 0 ? sum / static_cast<double>(count) : 0.0;
    };
    EXPECT_GT(mean_margin(6), mean_margin(0) - 0.048);
}

TEST(SampleByteReaderTest, EndsTheBytesWhereAToneFollows) {
    Line line;
    line.Pilot(600).Byte(0x12).Byte(0x34).Pilot(400).Quiet(2000);
    const Read read = ReadLine(line);
    EXPECT_EQ(Values(read.Events), (std::vector<std::uint8_t>{0x12, 0x34}));
    const auto ended = std::find_if(read.Events.begin(), read.Events.end(), [](const TapeEvent& e) {
        return e.Kind == TapeEventKind::BytesEnded;
    });
    ASSERT_NE(ended, read.Events.end());
    EXPECT_TRUE(ended->PilotFollows);
}

TEST(SampleByteReaderTest, TheRecordingEndingTellsWhetherAByteWasCut) {
    Line whole;
    whole.Pilot(600).Byte(0x5A).Byte(0xC3);
    const Read at_end = ReadLine(whole);
    EXPECT_EQ(Values(at_end.Events), (std::vector<std::uint8_t>{0x5A, 0xC3}))
        << "the last stop bit ends on the last sample";
    EXPECT_FALSE(at_end.Cut);

    Line cut;
    cut.Pilot(600).Byte(0x5A).Half(31).Half(30).Bit(true).Bit(false);
    const Read inside = ReadLine(cut);
    EXPECT_EQ(Values(inside.Events), (std::vector<std::uint8_t>{0x5A}));
    EXPECT_TRUE(inside.Cut);

    // The line held at the level of the last stop bit's second half until the recording
    // ends: no byte was cut, however far the quiet line goes into the next one.
    Line held;
    held.Pilot(600).Byte(0x5A).Byte(0xC3);
    const std::vector<Sample> z = held.Smoothed();
    for (const int hold : {100, 200, 400}) {
        std::vector<Sample> line = z;
        line.insert(line.end(), static_cast<std::size_t>(hold), z.back());
        SampleByteReader reader;
        std::vector<TapeEvent> events;
        reader.Take({line.data(), 300, 0, kTaps});
        reader.Arm(kShort16, 200);
        reader.Feed({line.data() + 300, line.size() - 300, 300, kTaps}, events);
        EXPECT_FALSE(reader.Finish(events)) << hold;
        EXPECT_EQ(Values(events), (std::vector<std::uint8_t>{0x5A, 0xC3})) << hold;
    }
}

// A wrong stop bit, or a start bit that reads as a 1, is a framing error in its byte; the
// bytes go on after it (only eleven 1s in a row are a tone).
TEST(SampleByteReaderTest, AWrongStartOrStopBitIsAFramingError) {
    for (const bool start : {false, true}) {
        Line line;
        line.Pilot(600).Byte(0x11).Byte(0x22, start, start).Byte(0x33).Quiet(3000);
        const Read read = ReadLine(line);
        EXPECT_EQ(Values(read.Events), (std::vector<std::uint8_t>{0x11, 0x22, 0x33})) << start;
        const std::vector<TapeEvent> bytes = Bytes(read.Events);
        ASSERT_EQ(bytes.size(), 3u);
        EXPECT_FALSE(bytes[0].FramingError);
        EXPECT_TRUE(bytes[1].FramingError && bytes[1].Doubtful) << start;
        EXPECT_EQ(bytes[1].Margin, 0.0f) << start;
        EXPECT_FALSE(bytes[2].FramingError);
        EXPECT_FALSE(read.Events.back().PilotFollows) << start;
    }
}

// A stop bit whose middle edge all but cancels, read the wrong way by a hair, tells nothing
// of the framing: its byte is doubtful with no margin, not framed wrong. The same stop bit a
// clear 0 is a framing error.
TEST(SampleByteReaderTest, AStopBitAtItsDecisionPointIsNoFramingError) {
    for (const bool clear_zero : {false, true}) {
        Line line;
        line.Pilot(600).Byte(0x11).Half(31).Half(30);
        for (int i = 0; i < 8; ++i) line.Bit(((0x22 >> i) & 1) != 0);
        line.Bit(true);
        if (clear_zero) line.Bit(false);
        else line.Half(23).Half(15).Half(15).Half(7);  // the middle rises 7 samples late
        line.Byte(0x33).Quiet(3000);
        const std::vector<TapeEvent> bytes = Bytes(ReadLine(line).Events);
        ASSERT_EQ(bytes.size(), 3u) << clear_zero;
        EXPECT_EQ(bytes[1].Value, 0x22) << clear_zero;
        EXPECT_EQ(bytes[1].FramingError, clear_zero);
        EXPECT_TRUE(bytes[1].Doubtful) << clear_zero;
        EXPECT_EQ(bytes[1].Margin, 0.0f) << clear_zero;
        EXPECT_FALSE(bytes[0].Doubtful || bytes[2].Doubtful) << clear_zero;
    }
}

// A 1 whose middle edge lies half a short half late reads as a 1 still, but its levels
// around the middle nearly cancel: the byte is doubtful.
TEST(SampleByteReaderTest, ABitNearItsDecisionPointMakesTheByteDoubtful) {
    Line line;
    line.Pilot(600).Byte(0x00);
    line.Half(31).Half(30).Half(19).Half(18).Half(12).Half(11);  // start, then a skewed 1
    for (int i = 0; i < 7; ++i) line.Bit(false);
    line.Bit(true).Bit(true).Byte(0x00).Quiet(3000);
    const std::vector<TapeEvent> bytes = Bytes(ReadLine(line).Events);
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes[1].Value, 0x01);
    EXPECT_FALSE(bytes[0].Doubtful);
    EXPECT_TRUE(bytes[1].Doubtful);
    EXPECT_FALSE(bytes[1].FramingError);
    EXPECT_FALSE(bytes[2].Doubtful);
    // Graded: the clean bytes clear, the skewed one below the doubtful point but not at 0.
    EXPECT_GT(bytes[0].Margin, 0.9f);
    EXPECT_GT(bytes[2].Margin, 0.9f);
    EXPECT_LT(bytes[1].Margin, kDoubtfulMargin);
    EXPECT_GT(bytes[1].Margin, 0.0f);
}

// Every byte's margin and its doubt agree, through hiss that leaves some bytes doubtful and
// some clear; a framing error has none.
TEST(SampleByteReaderTest, DoubtfulIsAMarginBelowTheDoubtfulPoint) {
    std::size_t doubtful = 0, clear = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        for (const TapeEvent& e : Bytes(ReadLine(Side(true, 1.4, seed)).Events)) {
            EXPECT_EQ(e.Doubtful, e.Margin < kDoubtfulMargin) << "seed " << seed;
            if (e.FramingError) {
                EXPECT_EQ(e.Margin, 0.0f) << "seed " << seed;
            }
            EXPECT_GE(e.Margin, 0.0f);
            EXPECT_LE(e.Margin, 1.0f);
            (e.Doubtful ? doubtful : clear) += 1;
        }
    }
    EXPECT_GT(doubtful, 0u) << "the hiss should leave some bytes doubtful";
    EXPECT_GT(clear, 0u) << "and some clear";
}

// A dropout or a silent gap inside the bytes is not their end: the grid goes on through it, so
// every byte keeps its place and the bytes after it read as before; those read where the
// signal had gone are given as damaged, with no margin. Only a quiet longer than any dropout
// ends the bytes, where it began, and what was read in it is not given: a dropout running
// into the silence after the last byte takes that byte with it.
TEST(SampleByteReaderTest, TheBytesGoOnThroughADropout) {
    const std::vector<std::uint8_t> values = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    struct Case {
        const char* what;
        std::size_t after;  // the damage follows this many bytes
        double level;       // what is left of the signal under it
        int length;         // samples
        std::size_t damaged;
        std::size_t given;
    };
    for (const Case& c : {Case{"a dropout to 15 % over 20 ms", 3, 0.15, 880, 1, 8},
                          Case{"a dropout to 10 % over 30 ms", 3, 0.10, 1320, 2, 8},
                          Case{"silence of 20 ms", 4, 0.0, 880, 1, 8},
                          Case{"a dropout into the last byte", 6, 0.15, 600, 0, 7}}) {
        Line line;
        line.Pilot(600);
        for (std::size_t i = 0; i < values.size(); ++i) {
            line.Byte(values[i]);
            if (i + 1 == c.after + 2) line.Fade(static_cast<std::size_t>(c.length), c.level);
        }
        line.Quiet(20000);
        const Read read = ReadLine(line);
        const std::vector<TapeEvent> bytes = Bytes(read.Events);
        ASSERT_EQ(bytes.size(), c.given) << c.what;
        std::size_t damaged = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(bytes[i].Position),
                        static_cast<double>(line.Starts()[i]), 2.0)
                << c.what << ", byte " << i << " out of step";
            if (bytes[i].Damaged) {
                ++damaged;
                EXPECT_EQ(bytes[i].Margin, 0.0f) << c.what << ", byte " << i;
                EXPECT_TRUE(bytes[i].Doubtful) << c.what << ", byte " << i;
            } else if (c.level > 0) {
                EXPECT_EQ(bytes[i].Value, values[i]) << c.what << ", byte " << i;
            }
        }
        EXPECT_LE(damaged, c.damaged) << c.what;
        // Where the signal was left, the values come through the dropout too.
        if (c.level > 0) {
            EXPECT_EQ(Values(read.Events),
                      std::vector<std::uint8_t>(values.begin(), values.begin() + c.given))
                << c.what;
        }
        EXPECT_EQ(read.Events.back().Kind, TapeEventKind::BytesEnded) << c.what;
        EXPECT_NEAR(static_cast<double>(read.Events.back().Position),
                    static_cast<double>(c.given < values.size() ? line.Starts()[c.given]
                                                                : line.Starts().back() + 660),
                    2.0)
            << c.what << ": the bytes end where the quiet begins";
    }

    // A quiet of 0.3 s is the end of the bytes: nothing after it is read as theirs.
    Line gap;
    gap.Pilot(600).Byte(0x11).Byte(0x22).Quiet(13000).Byte(0x33).Byte(0x44).Quiet(3000);
    const Read read = ReadLine(gap);
    EXPECT_EQ(Values(read.Events), (std::vector<std::uint8_t>{0x11, 0x22}));
    const auto ended = std::find_if(read.Events.begin(), read.Events.end(), [](const TapeEvent& e) {
        return e.Kind == TapeEventKind::BytesEnded;
    });
    ASSERT_NE(ended, read.Events.end());
    EXPECT_NEAR(static_cast<double>(ended->Position), static_cast<double>(gap.Starts()[1] + 660),
                2.0)
        << "where the quiet began";
}

TEST(SampleByteReaderTest, FollowsAToneThroughADropout) {
    Line line;
    line.Pilot(300).Quiet(150).Pilot(300);
    for (std::uint8_t value : kSome) line.Byte(value);
    line.Quiet(3000);
    EXPECT_EQ(Values(ReadLine(line).Events), kSome);
}

// How long the tone may fade before the bytes: 25 ms (73 short halves) is a dropout, and the
// bytes after it are read; 40 ms (118) loses the tone, told where it faded.
TEST(SampleByteReaderTest, ADropoutOf25MsInTheToneIsFollowedAndOf40MsLosesIt) {
    for (const auto& [halves, kept] : {std::pair{73, true}, std::pair{118, false}}) {
        Line line;
        line.Pilot(300).Quiet(15 * halves).Pilot(300);
        for (std::uint8_t value : kSome) line.Byte(value);
        line.Quiet(3000);
        const Read read = ReadLine(line);
        if (kept) {
            EXPECT_EQ(Values(read.Events), kSome) << halves;
        } else {
            ASSERT_FALSE(read.Events.empty());
            EXPECT_EQ(read.Events[0].Kind, TapeEventKind::PilotLost) << halves;
            EXPECT_NEAR(static_cast<double>(read.Events[0].Position), 300.0 * 15, 20.0) << halves;
            EXPECT_TRUE(Bytes(read.Events).empty()) << halves << ": the tone is gone, nothing armed";
        }
    }
}

TEST(SampleByteReaderTest, FollowsATapeFasterOrSlowerThanItsTone) {
    // The tone says 15 samples a half; the bytes run 8 % slower and faster than that.
    for (const auto& [short16, what] : {std::pair{14 * 16, "tone learned fast"},
                                       std::pair{16 * 16, "tone learned slow"}}) {
        EXPECT_EQ(Values(ReadLine(Side(true), 4096, 200, short16).Events), kSome) << what;
    }
}

TEST(SampleByteReaderTest, NoBytesFromHissAfterATone) {
    // The tone breaks off into hiss: no byte, and the tone is told lost where it ended.
    Line line;
    line.Pilot(600).Quiet(20000).Hiss(0.3, 5);
    const std::vector<TapeEvent> events = ReadLine(line).Events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TapeEventKind::PilotLost);
    EXPECT_NEAR(static_cast<double>(events[0].Position), 600.0 * 15, 20.0);

    // Never armed: the tone and its bytes go by unread.
    const std::vector<Sample> z = Side(true).Smoothed();
    SampleByteReader reader;
    std::vector<TapeEvent> unarmed;
    reader.Feed({z.data(), z.size(), 0, kTaps}, unarmed);
    EXPECT_FALSE(reader.Finish(unarmed));
    EXPECT_TRUE(unarmed.empty());
}

// What it holds is bounded by what a byte needs, through silence, hiss and a dead line
// alike, armed or not: a recording of hours costs no more than one of seconds.
TEST(SampleByteReaderTest, HoldsNoMoreSamplesInAnyStretchThanAByteNeeds) {
    constexpr std::size_t kBlock = 4096;
    struct Case {
        const char* what;
        double sigma;
        bool arm;
    };
    for (const Case& c : {Case{"silence after a tone", 0.0, true},
                          Case{"hiss after a tone", 0.3, true},
                          Case{"a dead line, never armed", 0.0, false},
                          Case{"hiss, never armed", 0.5, false}}) {
        Line line;
        line.Pilot(600).Byte(0x42).Quiet(2'000'000).Hiss(c.sigma, 3);
        const std::vector<Sample> z = line.Smoothed();
        SampleByteReader reader;
        std::vector<TapeEvent> events;
        std::size_t most = 0;
        for (std::size_t at = 0; at < z.size(); at += kBlock) {
            const std::size_t count = std::min(kBlock, z.size() - at);
            reader.Take({z.data() + at, count, at, kTaps});
            if (c.arm && at == 0) reader.Arm(kShort16, 200);
            // As the channel decoder does: a disarmed reader only takes.
            if (reader.Armed()) reader.Read(events);
            most = std::max(most, reader.Kept());
        }
        EXPECT_LE(most, SampleByteReader::kIdleKeep + 2 * kBlock) << c.what;
        EXPECT_EQ(Values(events), c.arm ? std::vector<std::uint8_t>{0x42}
                                        : std::vector<std::uint8_t>{})
            << c.what;
    }
}

TEST(SampleByteReaderTest, LeavesTooFewSamplesAHalfToTheHalves) {
    struct Case {
        std::uint32_t short16;
        unsigned taps;
        bool can;
    };
    for (const Case& c : {Case{15 * 16, 8, true}, Case{8 * 16, 8, true}, Case{7 * 16, 8, false},
                          Case{7 * 16, 4, true}, Case{5 * 16, 4, false}, Case{15 * 16, 0, false}})
        EXPECT_EQ(SampleByteReader::CanRead(c.short16, c.taps), c.can)
            << c.short16 / 16 << " samples, " << c.taps << " taps";
}

}  // namespace
}  // namespace korvel::rescue
