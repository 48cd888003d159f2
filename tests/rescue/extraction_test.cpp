#include "rescue/extraction.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

#include "files/test_files.h"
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
