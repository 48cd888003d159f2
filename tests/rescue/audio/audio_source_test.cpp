#include "rescue/audio/audio_source.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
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
        // The other byte order of each container: RIFX and AIFC 'sowt'.
        {"RIFX 16-bit", SF_FORMAT_WAV | SF_ENDIAN_BIG | SF_FORMAT_PCM_16, true, 0},
        {"RIFX 24-bit", SF_FORMAT_WAV | SF_ENDIAN_BIG | SF_FORMAT_PCM_24, true, 0},
        {"RIFX 32-bit", SF_FORMAT_WAV | SF_ENDIAN_BIG | SF_FORMAT_PCM_32, true, 0},
        {"AIFC sowt 16-bit", SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_16, true, 0},
        {"AIFC sowt 24-bit", SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_24, true, 0},
        {"AIFC sowt 32-bit", SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_32, true, 0},
        {"AU 16-bit", SF_FORMAT_AU | SF_FORMAT_PCM_16, false, 0},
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

// What cannot be opened says why: the system's reason when the file itself cannot be opened,
// libsndfile's when it is no audio. libsndfile keeps the reason of a failed open in one place
// for the whole process, so many opens at once must still each get their own.
TEST(AudioSource, WhatDoesNotOpenSaysWhyAlsoWhenManyOpenAtOnce) {
    TempDir dir;
    testfiles::WriteBytes(dir / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    testfiles::WriteBytes(dir / "empty.wav", {});
    std::filesystem::create_directory(dir / "folder.wav");
    struct Case {
        std::string path;
        std::string reason;  // the error, in full or a part of it
    };
    const std::vector<Case> cases = {
        {(dir / "missing.wav").string(), "No such file or directory"},
        {(dir / "folder.wav").string(), "Is a directory"},
        {(dir / "text.wav").string(), "Format not recognised"},
        {(dir / "empty.wav").string(), "the file is empty"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioSource::Open(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    std::vector<std::thread> threads;
    std::vector<std::string> wrong(8);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const Case& c = cases[(t + static_cast<std::size_t>(round)) % cases.size()];
                std::string error;
                if (AudioSource::Open(c.path, error) || error.find(c.reason) == std::string::npos)
                    wrong[t] = c.path + ": " + error;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& w : wrong) EXPECT_EQ(w, "");
}

// A recording that ends short of the frames its header declares fails its read once the
// frames before the cut are out, and stays failed: a FLAC cut short (its header still says
// the whole length) and a WAV that shrinks while it is read.
TEST(AudioSource, AnEndShortOfTheHeaderIsAReadFailureAfterTheFramesBeforeIt) {
    struct Case {
        const char* what;
        int format;
        bool cut_after_open;
        std::uintmax_t keep_bytes;  // of the file; 0: half of it
    };
    const std::vector<Case> cases = {
        {"WAV shrunk while open", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true, 44 + 40'000 * 4},
        {"AIFF shrunk while open", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true, 0},
        {"FLAC cut to half", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, 0},
        {"FLAC cut to its first 100 bytes", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, 100},
    };
    TempDir dir;
    const std::vector<Sample> written = Ramp(100'000, 2);
    for (const Case& c : cases) {
        const std::string path = (dir / "cut").string();
        WriteSound(path, c.format, 2, written);
        const std::uintmax_t keep =
            c.keep_bytes != 0 ? c.keep_bytes : std::filesystem::file_size(path) / 2;
        if (!c.cut_after_open) std::filesystem::resize_file(path, keep);
        std::string error;
        const auto source = AudioSource::Open(path, error);
        ASSERT_TRUE(source) << c.what << ": " << error;
        EXPECT_EQ(source->Info().Frames, 100'000) << c.what;
        EXPECT_TRUE(source->Info().LengthKnown) << c.what;
        if (c.cut_after_open) std::filesystem::resize_file(path, keep);
        std::vector<Sample> read, block(2 * 4096);
        std::optional<std::size_t> got;
        while ((got = source->Read(block)) && *got > 0)
            read.insert(read.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got * 2));
        EXPECT_FALSE(got.has_value()) << c.what << ": the cut was taken for the end";
        EXPECT_FALSE(source->ReadError().empty()) << c.what;
        EXPECT_FALSE(source->Read(block).has_value()) << c.what << ": a failure is not repeated";
        ASSERT_LT(read.size(), written.size()) << c.what;
        EXPECT_TRUE(std::equal(read.begin(), read.end(), written.begin())) << c.what;
        if (c.keep_bytes == 44 + 40'000 * 4) {
            EXPECT_EQ(read.size(), 80'000u) << c.what;
            EXPECT_NE(source->ReadError().find("40000 of its 100000 frames"), std::string::npos)
                << source->ReadError();
        }
    }
}

// The bytes of a file fed into a pipe on a thread of their own; the pipe's read end is
// given as a path, as a shell's <(...) gives one.
class PipeFeed {
public:
    explicit PipeFeed(testfiles::Bytes bytes) : bytes_(std::move(bytes)) {
        EXPECT_EQ(::pipe(fds_), 0);
        writer_ = std::thread([this] {
            std::size_t done = 0;
            while (done < bytes_.size()) {
                const ssize_t n = ::write(fds_[1], bytes_.data() + done, bytes_.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds_[1]);
        });
    }
    ~PipeFeed() {
        // What the reader left is drained, so that the writer ends.
        char sink[4096];
        while (::read(fds_[0], sink, sizeof sink) > 0) {
        }
        writer_.join();
        ::close(fds_[0]);
    }
    PipeFeed(const PipeFeed&) = delete;
    PipeFeed& operator=(const PipeFeed&) = delete;
    std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }

private:
    testfiles::Bytes bytes_;
    int fds_[2] = {-1, -1};
    std::thread writer_;
};

// Through a pipe a recording is read once from front to back, its length unknown: what the
// header says of a stream's length is not held against it. Formats that libsndfile cannot
// read from a stream say so instead of reading as silence.
TEST(AudioSource, AStreamIsReadThroughWithItsLengthUnknown) {
    struct Case {
        const char* what;
        int format;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
        {"AIFF 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true},
        {"W64 16-bit", SF_FORMAT_W64 | SF_FORMAT_PCM_16, true},
        {"WAVE_FORMAT_EXTENSIBLE 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, true},
        {"AIFC sowt 16-bit", SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_16, true},
        {"AU 16-bit", SF_FORMAT_AU | SF_FORMAT_PCM_16, true},
        {"RF64 16-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, false},
        {"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
        {"CAF 16-bit", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false},
    };
    TempDir dir;
    const std::vector<Sample> written = Ramp(70'000, 2);
    for (const Case& c : cases) {
        const std::string path = (dir / "rec").string();
        WriteSound(path, c.format, 2, written);
        PipeFeed feed(testfiles::ReadBytes(path));
        std::string error;
        const auto source = AudioSource::Open(feed.Path(), error);
        if (!source) {
            EXPECT_FALSE(c.reads) << c.what << ": " << error;
            EXPECT_NE(error.find("stream"), std::string::npos) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(source->Info().LengthKnown) << c.what;
        EXPECT_EQ(source->Info().Frames, 0) << c.what;
        std::vector<Sample> read, block(2 * 5000);
        std::optional<std::size_t> got;
        while ((got = source->Read(block)) && *got > 0)
            read.insert(read.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got * 2));
        if (c.reads) {
            EXPECT_TRUE(got.has_value()) << c.what << ": " << source->ReadError();
            EXPECT_EQ(read.size(), written.size()) << c.what;
            int worst = 0;
            for (std::size_t i = 0; i < std::min(read.size(), written.size()); ++i)
                worst = std::max(worst, std::abs(read[i] - written[i]));
            EXPECT_LE(worst, 1) << c.what;
        } else {
            EXPECT_FALSE(got.has_value()) << c.what << ": read as " << read.size() << " samples";
            EXPECT_NE(source->ReadError().find("stream"), std::string::npos) << source->ReadError();
        }
    }
    // A stream that stops right after a header announcing samples gave none of them: that is
    // no empty recording but one that could not be read.
    const std::string path = (dir / "rec.wav").string();
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, written);
    testfiles::Bytes header = testfiles::ReadBytes(path);
    header.resize(44);
    PipeFeed feed(header);
    std::string error;
    const auto source = AudioSource::Open(feed.Path(), error);
    ASSERT_TRUE(source) << error;
    std::vector<Sample> block(2 * 5000);
    EXPECT_FALSE(source->Read(block).has_value());
    EXPECT_NE(source->ReadError().find("nothing"), std::string::npos) << source->ReadError();
}

// A lossy codec overshoots full scale around every edge of a loud square wave; the overshoot
// is clipped, never wrapped around to the other sign.
TEST(AudioSource, ALossyRecordingNearFullScaleKeepsItsSigns) {
    constexpr std::size_t kHalf = 48;  // 500 Hz at 48 kHz
    std::vector<Sample> square;
    for (std::size_t i = 0; i < 48'000; ++i)
        square.push_back((i / kHalf) % 2 == 0 ? Sample{32767} : Sample{-32768});
    {
        TempDir dir;
        const std::string path = (dir / "square.ogg").string();
        WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, square);
        std::string error;
        const auto source = AudioSource::Open(path, error);
        ASSERT_TRUE(source) << error;
        EXPECT_FALSE(source->Info().RawPcm);
        const std::vector<Sample> read = ReadAll(*source, 1024);
        ASSERT_GE(read.size(), square.size() - 1000);
        // Away from the edges each half keeps the sign it was written with.
        std::size_t flipped = 0, looked = 0;
        for (std::size_t i = 2 * kHalf; i + 2 * kHalf < square.size() && i < read.size(); ++i) {
            const std::size_t in_half = i % kHalf;
            if (in_half < kHalf / 4 || in_half >= kHalf - kHalf / 4) continue;
            ++looked;
            if ((read[i] > 0) != (square[i] > 0)) ++flipped;
        }
        EXPECT_GT(looked, 20'000u);
        EXPECT_EQ(flipped, 0u);
    }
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
