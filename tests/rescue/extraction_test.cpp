#include "rescue/extraction.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "files/test_files.h"
#include "rescue/audio/block_reader.h"
#include "rescue/signal/channel_front_end.h"
#include "tools/test_signal.h"

namespace korvel::rescue {
namespace {

using testfiles::Bytes;
using testfiles::TempDir;

// The test-signal writer's 8-bit samples as 16-bit ones, the way they reach the pipeline.
std::vector<Sample> Wide(const std::vector<std::uint8_t>& samples) {
    std::vector<Sample> wide;
    for (std::uint8_t s : samples) wide.push_back(static_cast<Sample>((s - 128) * 200));
    return wide;
}

void WriteStereo(const std::string& path, const std::vector<Sample>& left,
                 const std::vector<Sample>& right) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<Sample> frames;
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames.push_back(left[i]);
        frames.push_back(right[i]);
    }
    sf_writef_short(file, frames.data(), static_cast<sf_count_t>(left.size()));
    sf_close(file);
}

std::vector<Sample> Noise(std::size_t count) {
    std::vector<Sample> noise;
    unsigned state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        noise.push_back(static_cast<Sample>(static_cast<int>((state >> 16) % 40001) - 20000));
    }
    return noise;
}

// Two tape files one after the other with a gap between: a binary one and a BASIC one.
struct Side {
    Bytes binary = testfiles::LvtImage(0xD0, "BIN", 0x4000, 0x4040, 0x4000, Bytes(65, 0x5A));
    Bytes basic;
    std::vector<Sample> samples;

    Side() {
        basic = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD3, 'B', 'A', 'S', 0, 0, 0,
                 0x29, 0x17, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};
        testsignal::SampleWriter writer;
        writer.Run(false, 3000);
        writer.TapeFile(binary);
        writer.Run(false, 30000);
        writer.TapeFile(basic);
        samples = Wide(writer.Samples());
    }
};

TEST(ExtractRecording, ADeadOrNoisyChannelLosesToTheOtherEitherSide) {
    const Side side;
    const std::vector<Sample> dead(side.samples.size(), 0);
    const std::vector<Sample> noise = Noise(side.samples.size());
    struct Case {
        const char* what;
        const std::vector<Sample>* left;
        const std::vector<Sample>* right;
        ChannelUsed expected;
    };
    const std::vector<Case> cases = {
        {"dead right", &side.samples, &dead, ChannelUsed::Left},
        {"dead left", &dead, &side.samples, ChannelUsed::Right},
        {"noisy left", &noise, &side.samples, ChannelUsed::Right},
        {"noisy right", &side.samples, &noise, ChannelUsed::Left},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = (dir / "side.wav").string();
        WriteStereo(path, *c.left, *c.right);
        const Extraction result = ExtractRecording(path, {});
        EXPECT_EQ(result.Result, Extraction::Outcome::Read) << c.what;
        EXPECT_EQ(result.Channel, c.expected) << c.what;
        ASSERT_EQ(result.Files.size(), 2u) << c.what;
        EXPECT_EQ(result.Files[0].LvtImage(), side.binary) << c.what;
        EXPECT_EQ(result.Files[1].LvtImage(), side.basic) << c.what;
        EXPECT_TRUE(result.Files[0].Complete && result.Files[1].Complete) << c.what;
        EXPECT_LT(result.Files[0].Position, result.Files[1].Position);
    }
}

// With a core for every stage or with one, each channel's front end inline, on a thread of its
// own or its two stages on a thread each, a recording gives the same files, byte for byte and
// mark for mark, whatever channels are read: the threads change when work is done, never what
// it finds.
TEST(ExtractRecording, TheCoresItMayUseChangeNothingItFinds) {
    const Side side;
    std::vector<Sample> hissy = side.samples;
    unsigned state = 99;
    for (Sample& s : hissy) {
        state = state * 1103515245u + 12345u;
        s = static_cast<Sample>(std::clamp(s + static_cast<int>((state >> 16) % 12001) - 6000, -32768, 32767));
    }
    TempDir dir;
    const std::string path = (dir / "side.wav").string();
    WriteStereo(path, side.samples, hissy);
    for (const ChannelMode mode : {ChannelMode::Best, ChannelMode::Right, ChannelMode::Mix}) {
        ExtractOptions one{mode, false};
        one.Cores = 1;
        one.Sketch = true;
        const Extraction a = ExtractRecording(path, one);
        ASSERT_EQ(a.Files.size(), 2u) << "mode " << static_cast<int>(mode);
        // One pass runs its front end on one thread with 3 cores, on two with 4 and 5 and on
        // three with 6 or more, and reads the file on two threads from 5; two passes run theirs
        // on one each with 5, on two each with 7 to 9 and on three each with 10 or more, and
        // read on two threads from 8. The sketches' envelopes are made on the decoder's thread,
        // on one of their own (one pass with 5, two with 9) or on the front end's last stage.
        for (const unsigned cores : {3u, 5u, 7u, 9u, 64u}) {
            const std::string what =
                "mode " + std::to_string(static_cast<int>(mode)) + ", " + std::to_string(cores) + " cores";
            ExtractOptions many = one;
            many.Cores = cores;
            const Extraction b = ExtractRecording(path, many);
            ASSERT_EQ(b.Files.size(), a.Files.size()) << what;
            for (std::size_t i = 0; i < a.Files.size(); ++i) {
                EXPECT_EQ(b.Files[i].LvtImage(), a.Files[i].LvtImage()) << what << ", file " << i;
                EXPECT_EQ(b.Files[i].Position, a.Files[i].Position) << what << ", file " << i;
                EXPECT_EQ(b.Files[i].Channel, a.Files[i].Channel) << what << ", file " << i;
                ASSERT_EQ(b.Files[i].Marks.size(), a.Files[i].Marks.size()) << what << ", file " << i;
                for (std::size_t k = 0; k < a.Files[i].Marks.size(); ++k) {
                    EXPECT_EQ(b.Files[i].Marks[k].Position, a.Files[i].Marks[k].Position) << what << ", byte " << k;
                    EXPECT_EQ(b.Files[i].Marks[k].Margin, a.Files[i].Marks[k].Margin) << what << ", byte " << k;
                }
            }
            EXPECT_EQ(b.OtherCopies.size(), a.OtherCopies.size()) << what;
            ASSERT_EQ(b.Sketches.size(), a.Sketches.size()) << what;
            for (std::size_t i = 0; i < a.Sketches.size(); ++i) {
                const SignalSketch& want = *a.Sketches[i].Sketch;
                const SignalSketch& got = *b.Sketches[i].Sketch;
                ASSERT_EQ(got.Envelope().size(), want.Envelope().size()) << what << ", sketch " << i;
                for (std::size_t p = 0; p < want.Envelope().size(); ++p) {
                    EXPECT_EQ(got.Envelope()[p].Low, want.Envelope()[p].Low) << what << ", point " << p;
                    EXPECT_EQ(got.Envelope()[p].High, want.Envelope()[p].High) << what << ", point " << p;
                }
                EXPECT_EQ(got.HalvesBetween(0, want.Length()), want.HalvesBetween(0, want.Length()))
                    << what << ", sketch " << i;
                ASSERT_EQ(got.Spots().size(), want.Spots().size()) << what << ", sketch " << i;
                for (std::size_t s = 0; s < want.Spots().size(); ++s)
                    EXPECT_EQ(got.Spots()[s].Samples, want.Spots()[s].Samples) << what << ", spot " << s;
            }
        }
    }
}

// Silence over `count` samples from `from` on: damage no reader gets past.
std::vector<Sample> Silenced(std::vector<Sample> samples, std::uint64_t from, std::size_t count) {
    std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(from), count, Sample{0});
    return samples;
}

// A side whose two channels carry different programs, at different times: both are kept, each
// from its own channel, in recording order, and handed on one by one.
TEST(ExtractRecording, EachChannelsOwnFilesAreKept) {
    const Bytes left_image = testfiles::LvtImage(0xD0, "LEFT", 0x4000, 0x4020, 0x4000, Bytes(33, 0x11));
    const Bytes right_image = testfiles::LvtImage(0xD0, "RIGHT", 0x5000, 0x5030, 0x5000, Bytes(49, 0x22));
    testsignal::SampleWriter left_writer, right_writer;
    left_writer.Run(false, 3000);
    left_writer.TapeFile(left_image);
    right_writer.Run(false, left_writer.Size() + 20000);
    right_writer.TapeFile(right_image);
    right_writer.Run(false, 3000);
    std::vector<Sample> left = Wide(left_writer.Samples());
    const std::vector<Sample> right = Wide(right_writer.Samples());
    left.resize(right.size(), Sample{0});
    TempDir dir;
    const std::string path = (dir / "two_programs.wav").string();
    WriteStereo(path, left, right);
    std::vector<std::string> handed_on;
    ExtractHooks hooks;
    hooks.FileDone = [&](const TapeFile& file) {
        handed_on.emplace_back(reinterpret_cast<const char*>(file.Name), 5);
    };
    const Extraction result = ExtractRecording(path, {}, hooks);
    ASSERT_EQ(result.Files.size(), 2u);
    EXPECT_EQ(result.Files[0].LvtImage(), left_image);
    EXPECT_EQ(result.Files[0].Channel, ChannelUsed::Left);
    EXPECT_EQ(result.Files[1].LvtImage(), right_image);
    EXPECT_EQ(result.Files[1].Channel, ChannelUsed::Right);
    EXPECT_TRUE(result.Files[0].Complete && result.Files[1].Complete);
    EXPECT_TRUE(result.OtherCopies.empty()) << "neither file is on the other channel";
    EXPECT_EQ(handed_on, (std::vector<std::string>{std::string("LEFT\0", 5), "RIGHT"}));
}

// The same side on both channels, each damaged in another file: of each file the whole copy
// is kept, and the damaged one is handed on beside it.
TEST(ExtractRecording, OfEachFileTheBetterChannelsCopyIsKept) {
    const Side side;
    const Extraction clean = [&] {
        TempDir dir;
        const std::string path = (dir / "clean.wav").string();
        WriteStereo(path, side.samples, side.samples);
        return ExtractRecording(path, {});
    }();
    ASSERT_EQ(clean.Files.size(), 2u);
    ASSERT_GT(clean.Files[0].Marks.size(), 40u);
    ASSERT_GT(clean.Files[1].Marks.size(), 5u);
    // A dropout in the binary body on the left, one in the BASIC body on the right.
    const std::vector<Sample> left = Silenced(side.samples, clean.Files[0].Marks[30].Position, 3000);
    const std::vector<Sample> right = Silenced(side.samples, clean.Files[1].Marks[3].Position, 3000);
    TempDir dir;
    const std::string path = (dir / "damaged.wav").string();
    WriteStereo(path, left, right);
    const Extraction result = ExtractRecording(path, {});
    ASSERT_EQ(result.Files.size(), 2u);
    EXPECT_EQ(result.Files[0].Channel, ChannelUsed::Right);
    EXPECT_EQ(result.Files[0].LvtImage(), side.binary);
    EXPECT_EQ(result.Files[1].Channel, ChannelUsed::Left);
    EXPECT_EQ(result.Files[1].LvtImage(), side.basic);
    for (const TapeFile& file : result.Files) EXPECT_FALSE(file.HasDoubts());
    ASSERT_EQ(result.OtherCopies.size(), 2u);
    EXPECT_EQ(result.OtherCopies[0].File, 0u);
    EXPECT_EQ(result.OtherCopies[0].Copy.Channel, ChannelUsed::Left);
    EXPECT_TRUE(result.OtherCopies[0].Copy.HasDoubts() || !result.OtherCopies[0].Copy.Complete);
    EXPECT_EQ(result.OtherCopies[1].File, 1u);
    EXPECT_EQ(result.OtherCopies[1].Copy.Channel, ChannelUsed::Right);
    EXPECT_TRUE(result.OtherCopies[1].Copy.HasDoubts() || !result.OtherCopies[1].Copy.Complete);
}

// Every file goes to the hook once it is final, long before the recording ends, whichever
// channels are read. The blocks counted are those the first channel's decoding has taken;
// with both read, the other channel's may lag behind it by what the block reader and the two
// stages of a front end hold ahead. The recordings run on long after their files.
constexpr std::uint64_t kLag = (BlockReader::kSlots + 2 * ChannelFrontEnd::kAhead) * 32768;
constexpr std::size_t kTail = 100 * 32768;

TEST(ExtractRecording, FilesAreHandedOnBeforeTheRecordingEnds) {
    const Side side;
    std::vector<Sample> samples = side.samples;
    const std::size_t side_end = samples.size();
    samples.resize(side_end + kTail, Sample{0});
    TempDir dir;
    const std::string path = (dir / "long_tail.wav").string();
    WriteStereo(path, samples, samples);
    for (const ChannelMode mode : {ChannelMode::Best, ChannelMode::Left, ChannelMode::Mix}) {
        std::atomic<std::uint64_t> frames{0};
        std::vector<std::uint64_t> read_when_done;
        ExtractHooks hooks;
        hooks.FramesDone = &frames;
        hooks.FileDone = [&](const TapeFile&) { read_when_done.push_back(frames.load()); };
        const Extraction result = ExtractRecording(path, {mode, false}, hooks);
        ASSERT_EQ(result.Files.size(), 2u);
        ASSERT_EQ(read_when_done.size(), 2u);
        EXPECT_LT(read_when_done[1], side_end + 8 * 32768u + (mode == ChannelMode::Best ? kLag : 0))
            << "mode " << static_cast<int>(mode);
    }

    // A binary file whose body breaks off, and a long silence: it is finished once no gap in
    // a body lasts that long, not at the recording's end.
    Bytes cut_short = side.binary;
    cut_short.resize(cut_short.size() - 30);
    testsignal::SampleWriter writer;
    writer.Run(false, 3000);
    writer.TapeFile(cut_short);
    const std::size_t cut_end = writer.Size();
    std::vector<Sample> cut = Wide(writer.Samples());
    cut.resize(cut_end + kTail, Sample{0});
    WriteStereo(path, cut, cut);
    for (const ChannelMode mode : {ChannelMode::Best, ChannelMode::Right}) {
        std::atomic<std::uint64_t> frames{0};
        std::uint64_t read_when_done = 0;
        ExtractHooks hooks;
        hooks.FramesDone = &frames;
        hooks.FileDone = [&](const TapeFile&) { read_when_done = frames.load(); };
        const Extraction result = ExtractRecording(path, {mode, false}, hooks);
        ASSERT_EQ(result.Files.size(), 1u);
        EXPECT_FALSE(result.Files[0].Complete);
        EXPECT_LT(read_when_done, cut_end + 12 * 32768u + (mode == ChannelMode::Best ? kLag : 0))
            << "mode " << static_cast<int>(mode);
    }
}

// Stopped from the hook once the first file is out, a run ends within a few blocks: every file
// of the result, and only those, went to the hook once, the first one whole.
TEST(ExtractRecording, AStoppedRunHandsOnWhatItHas) {
    const Side side;
    std::vector<Sample> samples = side.samples;
    samples.resize(samples.size() + 20 * 32768, Sample{0});
    TempDir dir;
    const std::string path = (dir / "stopped.wav").string();
    WriteStereo(path, samples, samples);
    for (const ChannelMode mode : {ChannelMode::Best, ChannelMode::Left}) {
        std::atomic<bool> stop{false};
        std::vector<std::string> handed_on;
        ExtractHooks hooks;
        hooks.Stop = &stop;
        hooks.FileDone = [&](const TapeFile& file) {
            handed_on.emplace_back(reinterpret_cast<const char*>(file.Name), 3);
            stop = true;
        };
        const Extraction result = ExtractRecording(path, {mode, false}, hooks);
        EXPECT_TRUE(result.Stopped);
        ASSERT_FALSE(result.Files.empty());
        EXPECT_EQ(result.Files[0].LvtImage(), side.binary);
        ASSERT_EQ(handed_on.size(), result.Files.size());
        for (std::size_t i = 0; i < handed_on.size(); ++i)
            EXPECT_EQ(handed_on[i], std::string(reinterpret_cast<const char*>(result.Files[i].Name), 3));
    }
}

TEST(ExtractRecording, AChannelAsToldEvenTheDeadOne) {
    const Side side;
    TempDir dir;
    const std::string path = (dir / "side.wav").string();
    WriteStereo(path, side.samples, std::vector<Sample>(side.samples.size(), 0));
    EXPECT_EQ(ExtractRecording(path, {ChannelMode::Left, false}).Files.size(), 2u);
    const Extraction dead = ExtractRecording(path, {ChannelMode::Right, false});
    EXPECT_EQ(dead.Channel, ChannelUsed::Right);
    EXPECT_TRUE(dead.Files.empty());
    const Extraction mix = ExtractRecording(path, {ChannelMode::Mix, false});
    EXPECT_EQ(mix.Channel, ChannelUsed::Mix);
    EXPECT_EQ(mix.Files.size(), 2u) << "half the swing is still a clean signal";
    for (const TapeFile& file : mix.Files) EXPECT_EQ(file.Channel, ChannelUsed::Mix);

    // The same with the signal on the right: the mix takes both channels, not the first twice.
    WriteStereo(path, std::vector<Sample>(side.samples.size(), 0), side.samples);
    const Extraction right_mix = ExtractRecording(path, {ChannelMode::Mix, false});
    ASSERT_EQ(right_mix.Files.size(), 2u);
    EXPECT_EQ(right_mix.Files[0].LvtImage(), side.binary);
    EXPECT_EQ(right_mix.Files[1].LvtImage(), side.basic);
    EXPECT_TRUE(ExtractRecording(path, {ChannelMode::Left, false}).Files.empty());
    EXPECT_EQ(ExtractRecording(path, {ChannelMode::Right, false}).Files.size(), 2u);
}

// Bytes whose stop bits are zeros are written as decoded, and every one is reported at its
// offset in the LVT file: the type's copies and the name too when all of them are wrong.
TEST(ExtractRecording, FramingErrorsAreWrittenAsDecodedAndReportedAtTheirOffsets) {
    const Bytes image = testfiles::LvtImage(0xD0, "ERR", 0x4000, 0x4003, 0x4000, {1, 2, 3, 4});
    testsignal::Timing timing;
    timing.TrailingOnes = false;
    testsignal::SampleWriter writer({}, timing);
    writer.TapeFile(image);
    TempDir dir;
    const std::string path = (dir / "errors.wav").string();
    WriteStereo(path, Wide(writer.Samples()), std::vector<Sample>(writer.Size(), 0));
    const Extraction result = ExtractRecording(path, {});
    ASSERT_EQ(result.Files.size(), 1u);
    const TapeFile& file = result.Files[0];
    EXPECT_EQ(file.LvtImage(), image);
    EXPECT_TRUE(file.Complete);
    std::vector<std::uint32_t> expected = {9};  // no copy of the type was read cleanly
    for (std::uint32_t offset = 10; offset < image.size(); ++offset) expected.push_back(offset);
    EXPECT_EQ(file.FramingErrors, expected);
}

// Glitches inside the pilot tones: a long period, a lone long half, a burst of hum. None of
// them is a start bit; each header begins where its pilot tone ends.
TEST(ExtractRecording, AGlitchInsideAPilotIsNoStartBit) {
    const Bytes image = testfiles::LvtImage(0xD0, "GLITCH", 0x4000, 0x4002, 0x4000, {7, 8, 9});
    testsignal::SampleWriter writer;
    writer.Run(false, 2000);
    writer.Pilot(1500);
    writer.LongPeriod();             // a whole long period: the first half of a start bit
    writer.Pilot(700);
    writer.Cycle(30, 15);            // a lone long half
    writer.Pilot(700);
    for (int i = 0; i < 10; ++i) writer.Byte(image[9]);
    writer.Bytes(std::span(image).subspan(10, 6));
    writer.Run(true, 20000);
    writer.Pilot(900);
    writer.LongPeriod();
    writer.Pilot(300);
    writer.Bytes(std::span(image).subspan(16));
    TempDir dir;
    const std::string path = (dir / "glitch.wav").string();
    const std::vector<Sample> samples = Wide(writer.Samples());
    WriteStereo(path, samples, samples);
    const Extraction result = ExtractRecording(path, {});
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(result.Files[0].LvtImage(), image);
    EXPECT_TRUE(result.Files[0].Complete);
    EXPECT_TRUE(result.Files[0].FramingErrors.empty());
    EXPECT_EQ(result.Files[0].Position, 2000u) << "the file begins where its first pilot does";
}

// Two files with no gap between them: the second begins where its pilot tone does, right
// after the last stop bit of the first, however late the tone is locked onto.
TEST(ExtractRecording, AFileRightAfterAnotherBeginsWhereItsToneDoes) {
    const Side side;
    testsignal::SampleWriter writer;
    writer.Run(false, 3000);
    writer.TapeFile(side.binary);
    const std::size_t second = writer.Samples().size();
    writer.TapeFile(side.basic);
    writer.Run(false, 3000);
    TempDir dir;
    const std::string path = (dir / "no_gap.wav").string();
    const std::vector<Sample> samples = Wide(writer.Samples());
    WriteStereo(path, samples, samples);
    const Extraction result = ExtractRecording(path, {});
    ASSERT_EQ(result.Files.size(), 2u);
    EXPECT_EQ(result.Files[0].LvtImage(), side.binary);
    EXPECT_EQ(result.Files[1].LvtImage(), side.basic);
    EXPECT_TRUE(result.Files[0].Complete && result.Files[1].Complete);
    EXPECT_NEAR(static_cast<double>(result.Files[1].Position), static_cast<double>(second), 2.0);
}

TEST(ExtractRecording, AnUnreadableRecordingSaysSo) {
    TempDir dir;
    testfiles::WriteBytes(dir / "junk.wav", Bytes(100, 7));
    const Extraction result = ExtractRecording((dir / "junk.wav").string(), {});
    EXPECT_EQ(result.Result, Extraction::Outcome::CannotOpen);
    EXPECT_FALSE(result.Error.empty());
    EXPECT_TRUE(result.Files.empty());
}

TEST(SplitChannels, TakesTheFirstTwoOfAnyNumberOrAnyOne) {
    const Sample frames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Sample a[3], b[3];
    SplitChannels(frames, 3, 3, a, b);
    EXPECT_EQ(std::vector<Sample>(a, a + 3), (std::vector<Sample>{1, 4, 7}));
    EXPECT_EQ(std::vector<Sample>(b, b + 3), (std::vector<Sample>{2, 5, 8}));
    Sample l[4], r[4];
    SplitChannels(frames, 4, 2, l, r);
    EXPECT_EQ(std::vector<Sample>(l, l + 4), (std::vector<Sample>{1, 3, 5, 7}));
    EXPECT_EQ(std::vector<Sample>(r, r + 4), (std::vector<Sample>{2, 4, 6, 8}));
    TakeChannel(frames, 4, 2, 1, r);
    EXPECT_EQ(std::vector<Sample>(r, r + 4), (std::vector<Sample>{2, 4, 6, 8}));
    TakeChannel(frames, 3, 3, 2, a);
    EXPECT_EQ(std::vector<Sample>(a, a + 3), (std::vector<Sample>{3, 6, 9}));
}

}  // namespace
}  // namespace korvel::rescue
