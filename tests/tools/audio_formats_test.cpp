// The recordings as another program reads them: container, sample format, rate, channels and
// length as asked, full scale reached exactly, and the chunks a reader must step over.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "files/test_files.h"
#include "support/signal_fixture.h"
#include "tools/test_signal_audio.h"

namespace korvel::testsignal {
namespace {

using korvel::testing::ReadAudio;
using korvel::testing::SmallSide;

// One row of the table: the format to write and the libsndfile codes it must read back as. Major
// is checked against the container bits and Minor against the encoding bits, since one
// SampleFormat maps to different codes: Int8 is PCM_U8 in WAV but PCM_S8 in AIFF.
struct FormatCase {
    Container Kind;
    SampleFormat Samples;
    int Rate;
    int Channels;
    int Major;
    int Minor;
    // Narrow integers come back left-justified in 32 bits: 127 shifted up by 24 is 0x7F000000, and
    // 32767 shifted up by 16 is 0x7FFF0000.
    int TopInt;  // what libsndfile hands back for the high level of the pilot
};

class AudioFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioFormats, FileHoldsTheFormatRateChannelsAndEveryFrame) {
    const FormatCase& c = GetParam();
    Side side = SmallSide();
    side.Format = {c.Kind, c.Samples, c.Rate, c.Channels, false};
    // The expected length comes from the sample model, not from the file, so dropped or added
    // frames show. Info.frames counts a stereo pair once, so the channel count does not enter.
    const std::size_t frames = SideSamples8(side).size();
    ASSERT_GT(frames, 5000u);

    korvel::testfiles::TempDir dir;
    const auto path = dir / "side.audio";
    std::string error;
    ASSERT_TRUE(WriteSide(path.string(), side, error)) << error;
    const auto back = ReadAudio(path);
    EXPECT_EQ(back.Info.format & SF_FORMAT_TYPEMASK, c.Major);
    EXPECT_EQ(back.Info.format & SF_FORMAT_SUBMASK, c.Minor);
    EXPECT_EQ(back.Info.samplerate, c.Rate);
    EXPECT_EQ(back.Info.channels, c.Channels);
    EXPECT_EQ(static_cast<std::size_t>(back.Info.frames), frames);
    ASSERT_FALSE(back.Ints.empty());
    // The pilot starts on a high half: full scale up, then full scale down.
    const auto ch = static_cast<std::size_t>(c.Channels);
    // A frame inside the first low half. At 44100 Hz a half is 15 samples, so the low one covers
    // 15 to 29 and 20 falls within it; at 8000 Hz a half is about 2.7 samples and 20 * 8000 /
    // 44100 gives 3, still within. Samples are interleaved, hence the factor ch where it is used.
    const std::size_t low = c.Rate == 44100 ? 20 : 20 * static_cast<std::size_t>(c.Rate) / 44100;
    if (c.Samples != SampleFormat::Float32) {
        EXPECT_EQ(back.Ints[0], c.TopInt);
        // The bottom is the same at every integer width: -128 shifted up by 24 and -32768 shifted
        // up by 16 are both INT_MIN. Only the top depends on the width.
        EXPECT_EQ(back.Ints[low * ch], INT_MIN);
    } else {
        EXPECT_EQ(back.Samples[0], 1.0);
        EXPECT_EQ(back.Samples[low * ch], -1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, AudioFormats,
    ::testing::Values(
        FormatCase{Container::Wav, SampleFormat::Int8, 44100, 1, SF_FORMAT_WAV, SF_FORMAT_PCM_U8, 0x7F000000},
        FormatCase{Container::Wav, SampleFormat::Int16, 48000, 2, SF_FORMAT_WAV, SF_FORMAT_PCM_16, 0x7FFF0000},
        FormatCase{Container::Wav, SampleFormat::Int24, 96000, 1, SF_FORMAT_WAV, SF_FORMAT_PCM_24, 0x7FFFFF00},
        FormatCase{Container::Wav, SampleFormat::Int32, 22050, 2, SF_FORMAT_WAV, SF_FORMAT_PCM_32, INT_MAX},
        FormatCase{Container::Wav, SampleFormat::Float32, 44100, 2, SF_FORMAT_WAV, SF_FORMAT_FLOAT, INT_MAX},
        FormatCase{Container::WavExtensible, SampleFormat::Int16, 44100, 2, SF_FORMAT_WAVEX, SF_FORMAT_PCM_16, 0x7FFF0000},
        FormatCase{Container::W64, SampleFormat::Int8, 11025, 1, SF_FORMAT_W64, SF_FORMAT_PCM_U8, 0x7F000000},
        FormatCase{Container::Aiff, SampleFormat::Int8, 32000, 1, SF_FORMAT_AIFF, SF_FORMAT_PCM_S8, 0x7F000000},
        FormatCase{Container::Aiff, SampleFormat::Int24, 44100, 2, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 0x7FFFFF00},
        FormatCase{Container::Flac, SampleFormat::Int16, 48000, 2, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 0x7FFF0000},
        FormatCase{Container::Flac, SampleFormat::Int8, 8000, 1, SF_FORMAT_FLAC, SF_FORMAT_PCM_S8, 0x7F000000}));

// The RIFF chunks of a WAV file, in order, with where each one's body starts.
std::vector<std::pair<std::string, std::size_t>> RiffChunks(const korvel::testfiles::Bytes& b) {
    std::vector<std::pair<std::string, std::size_t>> out;
    // The first chunk follows the 12-byte file header: the RIFF tag, a four-byte size and the WAVE
    // tag.
    std::size_t at = 12;
    // A chunk header takes 8 bytes, so a tail shorter than that ends the walk instead of being
    // read past the end.
    while (at + 8 <= b.size()) {
        // Sizes are little-endian. The top byte is widened before its shift, because a value of
        // 128 or more shifted by 24 would not fit a 32-bit int.
        const std::size_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 |
                                 static_cast<std::size_t>(b[at + 7]) << 24;
        out.emplace_back(std::string(b.begin() + static_cast<long>(at),
                                     b.begin() + static_cast<long>(at) + 4),
                         at + 8);
        // Chunk bodies are padded to an even length, and the size field leaves the pad byte out: a
        // body of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(AudioExtraChunks, WavFilesCarryListAndBextChunksBeforeTheSamples) {
    struct Case {
        Container Kind;
        // Tags that must precede the data chunk. Their order is not checked and further tags are
        // tolerated. Tags are four characters, so "fmt " needs its trailing blank.
        std::vector<std::string> Before;
    };
    for (const Case& c : {Case{Container::Wav, {"fmt ", "LIST", "bext"}},
                          Case{Container::WavExtensible, {"fmt ", "LIST"}}}) {
        korvel::testfiles::TempDir dir;
        Side side = SmallSide();
        side.Format.Kind = c.Kind;
        std::string error;
        side.Format.ExtraChunks = true;
        ASSERT_TRUE(WriteSide((dir / "rich.wav").string(), side, error)) << error;
        side.Format.ExtraChunks = false;
        ASSERT_TRUE(WriteSide((dir / "plain.wav").string(), side, error)) << error;

        const auto bytes = korvel::testfiles::ReadBytes(dir / "rich.wav");
        ASSERT_GT(bytes.size(), 12u);
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        std::vector<std::string> before_data;
        // Zero stands for "no data chunk found"; a real body cannot start before byte 20, after
        // the file header and one chunk header.
        std::size_t data_at = 0;
        for (const auto& [tag, at] : RiffChunks(bytes)) {
            if (tag == "data") {
                data_at = at;
                break;
            }
            before_data.push_back(tag);
        }
        ASSERT_NE(data_at, 0u);
        for (const std::string& tag : c.Before)
            EXPECT_NE(std::find(before_data.begin(), before_data.end(), tag), before_data.end())
                << tag << " is not ahead of the samples";

        // The samples themselves are those of the plain file.
        const auto rich = ReadAudio(dir / "rich.wav");
        const auto plain = ReadAudio(dir / "plain.wav");
        EXPECT_EQ(rich.Info.frames, plain.Info.frames);
        EXPECT_EQ(rich.Ints, plain.Ints);
        const auto samples = SideSamples8(side);
        ASSERT_GE(bytes.size(), data_at + samples.size());
        // Raw bytes are compared with the 8-bit model, so this relies on the small side being
        // written as 8 bits mono, one byte to a frame.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(data_at),
                                            bytes.begin() + static_cast<long>(data_at + samples.size())),
                  samples);
    }
}

TEST(AudioQuantise, FullScaleSplitsIntoEqualStepsAndClips) {
    struct Case {
        float Sample;
        int Bits;
        std::int64_t Value;
    };
    // Full scale from -1 to 1 spans 255 steps at 8 bits, so 3/255 gives (1 + 3/255) * 127.5 - 128
    // = 1. Zero falls halfway between -1 and 0 and must come out as 0. Input beyond full scale
    // stops at the end values.
    for (const Case& c : {Case{1.0f, 8, 127}, Case{-1.0f, 8, -128}, Case{0.0f, 8, 0},
                          Case{2.0f, 8, 127}, Case{-3.0f, 16, -32768}, Case{1.0f, 16, 32767},
                          Case{1.0f, 24, 8388607}, Case{1.0f, 32, 2147483647},
                          Case{-1.0f, 32, -2147483648LL}, Case{3.0f / 255, 8, 1}}) {
        EXPECT_EQ(Quantise(c.Sample, c.Bits), c.Value) << c.Sample << " at " << c.Bits;
    }
}

TEST(AudioFileWriter, RefusesWhatTheContainerCannotHoldAndAPathThatCannotBeMade) {
    korvel::testfiles::TempDir dir;
    AudioFileWriter w;
    // FLAC stores integer samples only, so float must be refused, and with a message.
    EXPECT_FALSE(w.Open((dir / "a.flac").string(),
                        {Container::Flac, SampleFormat::Float32, 44100, 1, false}));
    EXPECT_FALSE(w.Error().empty());
    AudioFileWriter three;
    EXPECT_FALSE(three.Open((dir / "b.wav").string(),
                            {Container::Wav, SampleFormat::Int16, 44100, 3, false}));
    // The last field asks for the extra chunks, which these two containers must refuse. The
    // refusal has to leave no file behind, as checked after the loop.
    for (Container kind : {Container::W64, Container::Flac}) {
        AudioFileWriter bare;
        EXPECT_FALSE(bare.Open((dir / "e.audio").string(),
                               {kind, SampleFormat::Int16, 44100, 1, true}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "e.audio"));
    AudioFileWriter nowhere;
    EXPECT_FALSE(nowhere.Open((dir / "no" / "such" / "c.wav").string(), AudioFormat{}));

    Side side = SmallSide();
    // Forty bytes of x are no tape image, so the whole side must fail with a message and without
    // leaving a partial recording.
    side.Files.push_back(korvel::testfiles::Bytes(40, 'x'));
    std::string error;
    EXPECT_FALSE(WriteSide((dir / "d.wav").string(), side, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "d.wav"));
}

}  // namespace
}  // namespace korvel::testsignal
