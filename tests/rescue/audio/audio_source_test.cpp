#include "rescue/audio/audio_source.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

#include "files/test_files.h"
#include "support/sound_files.h"

namespace korvel::rescue {
namespace {

using testfiles::TempDir;
using testing::Ramp;
using testing::WriteSound;

std::vector<Sample> ReadAll(AudioSource& source, std::size_t block_frames) {
    std::vector<Sample> all, block(block_frames * static_cast<std::size_t>(source.Info().Channels));
    for (;;) {
        const std::optional<std::size_t> got = source.Read(block);
        EXPECT_TRUE(got.has_value());
        if (!got || *got == 0) break;
        all.insert(all.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(*got * source.Info().Channels));
    }
    return all;
}

struct FormatCase {
    const char* what;
    int format;
    bool raw;         // read raw and converted by us
    int tolerance;    // what the format's precision loses of a 16-bit sample
};

// Every format gives back the samples written, through whichever path it takes, whatever the
// block size: the raw path must find the data where libsndfile does.
TEST(AudioSource, EveryFormatGivesBackItsSamples) {
    const std::vector<FormatCase> cases = {
        {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, 0},
        {"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true, 0},
        {"WAV 32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, true, 0},
        {"WAV 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, true, 255},
        {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false, 1},
        {"WAV double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, false, 1},
        {"WAVE_FORMAT_EXTENSIBLE 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true, 0},
        {"W64 16-bit", SF_FORMAT_W64 | SF_FORMAT_PCM_16, true, 0},
        {"RF64 16-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, true, 0},
        {"AIFF 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true, 0},
        {"AIFF 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true, 0},
        {"AIFF 8-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, true, 255},
        {"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, 0},
        {"FLAC 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false, 0},
    };
    TempDir dir;
    for (int channels : {1, 2}) {
        const std::vector<Sample> written = Ramp(5000, channels);
        for (const FormatCase& c : cases) {
            const std::string path = (dir / "rec").string();
            WriteSound(path, c.format, channels, written);
            for (std::size_t block : {1u, 333u, 8192u}) {
                std::string error;
                const auto source = AudioSource::Open(path, error);
                ASSERT_TRUE(source) << c.what << ": " << error;
                EXPECT_EQ(source->Info().RawPcm, c.raw) << c.what;
                EXPECT_EQ(source->Info().Channels, channels);
                EXPECT_EQ(source->Info().Rate, 48000);
                EXPECT_EQ(source->Info().Frames, 5000);
                const std::vector<Sample> read = ReadAll(*source, block);
                ASSERT_EQ(read.size(), written.size()) << c.what;
                int worst = 0;
                for (std::size_t i = 0; i < read.size(); ++i)
                    worst = std::max(worst, std::abs(read[i] - written[i]));
                EXPECT_LE(worst, c.tolerance) << c.what << ", " << channels << " channels, block " << block;
            }
        }
    }
}

// A WAV file with chunks between the format and the data, as sound programs write them:
// the samples are still the ones after the data chunk's header.
TEST(AudioSource, ChunksBeforeTheDataAreSkipped) {
    TempDir dir;
    std::vector<std::uint8_t> wav;
    const auto put = [&wav](std::initializer_list<int> bytes) {
        for (int b : bytes) wav.push_back(static_cast<std::uint8_t>(b));
    };
    const auto word = [&put](std::uint32_t v) {
        put({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
             static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
    };
    const std::vector<Sample> samples = {100, -200, 300, -32768, 32767, 0};
    put({'R', 'I', 'F', 'F'});
    word(4 + 24 + 8 + 14 + 8 + 12 + 8 + static_cast<std::uint32_t>(samples.size() * 2));
    put({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    word(16);
    put({1, 0, 1, 0});        // PCM, one channel
    word(44100);
    word(88200);
    put({2, 0, 16, 0});       // two bytes a frame, 16 bits
    put({'L', 'I', 'S', 'T'});
    word(14);
    put({'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0});
    put({'b', 'e', 'x', 't'});
    word(12);
    for (int i = 0; i < 12; ++i) put({'#'});
    put({'d', 'a', 't', 'a'});
    word(static_cast<std::uint32_t>(samples.size() * 2));
    for (Sample s : samples) put({s & 0xFF, (s >> 8) & 0xFF});
    testfiles::WriteBytes(dir / "chunks.wav", wav);

    std::string error;
    const auto source = AudioSource::Open((dir / "chunks.wav").string(), error);
    ASSERT_TRUE(source) << error;
    EXPECT_TRUE(source->Info().RawPcm);
    EXPECT_EQ(ReadAll(*source, 4), samples);
}

TEST(AudioSource, WhatIsNoAudioDoesNotOpen) {
    TempDir dir;
    testfiles::WriteBytes(dir / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    std::string error;
    EXPECT_FALSE(AudioSource::Open((dir / "text.wav").string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AudioSource::Open((dir / "missing.wav").string(), error));
}

TEST(ConvertFloat, ScalesClipsAndTurnsNanIntoSilence) {
    const float in[] = {0.0f, 0.5f, -1.0f, 1.0f, 3.0f, -7.5f, std::nanf("")};
    Sample out[7] = {};
    ConvertFloat(in, 7, out);
    const Sample expected[] = {0, 16383, -32767, 32767, 32767, -32768, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
}  // namespace korvel::rescue
