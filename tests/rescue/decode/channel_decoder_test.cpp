#include "rescue/decode/channel_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/test_files.h"
#include "support/decode_halves.h"
#include "rescue/signal/adaptive_front_end.h"
#include "tools/test_signal.h"

namespace korvel::rescue {
namespace {

using testfiles::Bytes;

constexpr std::uint64_t kMaxPause = 10 * 44100;

// The test-signal writer's samples as 16-bit ones, with hiss of `sigma` (a fraction of the
// swing) from a fixed seed.
std::vector<Sample> Wide(const std::vector<std::uint8_t>& samples, double sigma = 0) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, sigma * 255 * 100);
    std::vector<Sample> wide;
    for (std::uint8_t s : samples) {
        const double v = (s - 128) * 100 + (sigma > 0 ? gauss(random) : 0.0);
        wide.push_back(static_cast<Sample>(std::clamp(v, -32767.0, 32767.0)));
    }
    return wide;
}

// The channel decoder over `samples` in blocks of `block`.
std::vector<TapeFile> Decode(const std::vector<Sample>& samples, std::size_t block, int rate = 44100) {
    AdaptiveFrontEnd front(rate);
    ChannelDecoder decoder(kMaxPause);
    FrontEndBlock handed;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        front.Process(samples.data() + at, std::min(block, samples.size() - at), 1, handed);
        decoder.Decode(handed);
    }
    front.Finish(handed);
    decoder.Finish(handed);
    return decoder.TakeFiles();
}

// Every fact the record holds, byte marks included.
void ExpectSameFiles(const std::vector<TapeFile>& got, const std::vector<TapeFile>& want,
                     const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const TapeFile& a = got[i];
        const TapeFile& b = want[i];
        EXPECT_EQ(a.Position, b.Position) << what << ", file " << i;
        EXPECT_EQ(a.ShortHalf16, b.ShortHalf16) << what << ", file " << i;
        EXPECT_EQ(a.LvtImage(), b.LvtImage()) << what << ", file " << i;
        EXPECT_EQ(a.Complete, b.Complete) << what << ", file " << i;
        EXPECT_EQ(a.FramingErrors, b.FramingErrors) << what << ", file " << i;
        EXPECT_EQ(a.Doubtful, b.Doubtful) << what << ", file " << i;
        ASSERT_EQ(a.Marks.size(), b.Marks.size()) << what << ", file " << i;
        for (std::size_t k = 0; k < a.Marks.size(); ++k) {
            EXPECT_EQ(a.Marks[k].Position, b.Marks[k].Position) << what << ", byte " << k;
            EXPECT_EQ(a.Marks[k].Margin, b.Marks[k].Margin) << what << ", byte " << k;
        }
    }
}

// A binary file and a BASIC one after it, with the short pause and body pilot that put the
// hand-over from the name header to the body inside one block.
struct TwoFiles {
    Bytes binary = testfiles::LvtImage(0xD0, "BIN", 0x4000, 0x40C7, 0x4000, Bytes(200, 0xA5));
    Bytes basic = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD3, 'B', 'A', 'S', 0, 0, 0,
                   0x0A, 0x24, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0};

    std::vector<std::uint8_t> Samples(testsignal::Timing timing) const {
        testsignal::SampleWriter writer({}, timing);
        writer.TapeFile(binary);
        writer.Run(false, 30000);
        writer.TapeFile(basic);
        writer.Run(false, 5000);
        return writer.Samples();
    }
};

TEST(ChannelDecoder, TheFilesAndTheirBytesDoNotDependOnTheBlockSize) {
    struct Case {
        const char* what;
        std::size_t lead;
        double hiss;
        int rate;
        std::size_t short_half;
    };
    const TwoFiles files;
    for (const Case& c : {Case{"clean, the body against an edge of 32,768", 8000, 0, 44100, 15},
                          Case{"clean, against an edge of 65,536", 41000, 0, 44100, 15},
                          Case{"hiss of a fifth of the swing", 12000, 0.2, 44100, 15},
                          Case{"22,050 Hz", 3000, 0, 22050, 8}}) {
        testsignal::Timing timing;
        timing.LeadSamples = c.lead;
        timing.ShortHigh = timing.ShortLow = c.short_half;
        timing.LongHigh = timing.LongLow = 2 * c.short_half;
        const std::vector<Sample> samples = Wide(files.Samples(timing), c.hiss);
        const std::vector<TapeFile> whole = Decode(samples, samples.size(), c.rate);
        ASSERT_EQ(whole.size(), 2u) << c.what;
        EXPECT_EQ(whole[0].LvtImage(), files.binary) << c.what;
        EXPECT_EQ(whole[1].LvtImage(), files.basic) << c.what;
        EXPECT_TRUE(whole[0].Complete && whole[1].Complete) << c.what;
        for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                        std::size_t{32768}, std::size_t{65536}})
            ExpectSameFiles(Decode(samples, block, c.rate), whole,
                            std::string(c.what) + ", blocks of " + std::to_string(block));
    }
}

// Leads that move the body of a real file across the edges of the read blocks, in the blocks
// the program reads.
TEST(ChannelDecoder, ARealFileReadsWholeWhereverItsBodyFallsAgainstTheBlocks) {
    const std::filesystem::path image = testfiles::CorpusDir() / "aerocobr.lvt";
    if (!std::filesystem::exists(image)) GTEST_SKIP() << "the LVT corpus is not at " << image;
    const Bytes lvt = testfiles::ReadBytes(image);
    for (const std::size_t lead : {0, 8000, 12000, 18000, 25000, 40500, 45000, 50000}) {
        testsignal::Timing timing;
        timing.LeadSamples = lead;
        testsignal::SampleWriter writer({}, timing);
        ASSERT_TRUE(writer.TapeFile(lvt));
        const std::vector<TapeFile> files = Decode(Wide(writer.Samples()), 32768);
        ASSERT_EQ(files.size(), 1u) << "lead " << lead;
        EXPECT_TRUE(files[0].Complete) << "lead " << lead;
        EXPECT_EQ(files[0].LvtImage(), lvt) << "lead " << lead;
        EXPECT_NEAR(static_cast<double>(files[0].Position), static_cast<double>(lead), 2.0)
            << "lead " << lead;
    }
}

// A file laid out by hand: the pilot, `header_glitch` stray bytes inside it, the name
// header, a pause, the body's pilot with `body_glitch` stray bytes inside it, the body.
std::vector<std::uint8_t> FileWithGlitches(const Bytes& lvt, std::size_t header_glitch,
                                           std::size_t body_glitch, std::size_t rate_half) {
    testsignal::Timing timing;
    timing.ShortHigh = timing.ShortLow = rate_half;
    timing.LongHigh = timing.LongLow = 2 * rate_half;
    testsignal::SampleWriter writer({}, timing);
    writer.Run(false, 2000);
    writer.Pilot(1200);
    for (std::size_t i = 0; i < header_glitch; ++i) writer.Byte(static_cast<std::uint8_t>(0x5A + i));
    writer.Pilot(1200);
    // The name header: the type ten times, the six name bytes.
    Bytes header(10, lvt[9]);
    header.insert(header.end(), lvt.begin() + 10, lvt.begin() + 16);
    writer.Bytes(header);
    writer.Run(true, 30 * rate_half * 100);
    writer.Pilot(600);
    for (std::size_t i = 0; i < body_glitch; ++i) writer.Byte(static_cast<std::uint8_t>(0xA5 + i));
    writer.Pilot(600);
    writer.Bytes(std::span(lvt).subspan(16));
    writer.Run(false, 30 * rate_half * 100);
    return writer.Samples();
}

// A byte or a few inside a pilot tone (a glitch of the tape) are no header and no body: the
// tone goes on, and the file reads whole, read from the samples or from the halves.
TEST(ChannelDecoder, AFewBytesInsideAPilotAreAGlitch) {
    const Bytes lvt = testfiles::LvtImage(0xD0, "GLI", 0x4000, 0x401F, 0x4000, Bytes(32, 0x3C));
    struct Case {
        std::size_t header_glitch;
        std::size_t body_glitch;
    };
    for (const int rate : {44100, 11025}) {
        const std::size_t half = rate == 44100 ? 15 : 4;
        for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{0, 1}, Case{0, 2},
                              Case{2, 2}}) {
            const std::string what = std::to_string(rate) + " Hz, " +
                                     std::to_string(c.header_glitch) + " in the first pilot, " +
                                     std::to_string(c.body_glitch) + " in the second";
            const std::vector<TapeFile> files =
                Decode(Wide(FileWithGlitches(lvt, c.header_glitch, c.body_glitch, half)), 4096, rate);
            ASSERT_EQ(files.size(), 1u) << what;
            EXPECT_TRUE(files[0].Complete) << what;
            EXPECT_EQ(files[0].LvtImage(), lvt) << what;
            EXPECT_FALSE(files[0].HasDoubts()) << what;
        }
    }
}

// A recording that ends inside a body byte of a type that tells no length: the file is kept
// as far as it goes and is not complete; ending right after a byte, it is.
TEST(ChannelDecoder, ACutInsideAByteOfAnUnknownTypeIsNoCompleteFile) {
    const Bytes lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xE5, 'U', 'N', 'K', 0, 0, 0,
                       0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    for (const int rate : {44100, 11025}) {
        testsignal::Timing timing;
        const std::size_t half = rate == 44100 ? 15 : 4;
        timing.ShortHigh = timing.ShortLow = half;
        timing.LongHigh = timing.LongLow = 2 * half;
        testsignal::SampleWriter writer({}, timing);
        writer.TapeFile(lvt);
        const std::vector<std::uint8_t> whole = writer.Samples();
        // Into the last byte: its start bit and four data bits.
        const std::vector<std::uint8_t> cut(whole.begin(),
                                            whole.end() - static_cast<std::ptrdiff_t>(half * 4 * 6));
        const std::string at = std::to_string(rate) + " Hz";
        const std::vector<TapeFile> ended = Decode(Wide(whole), 4096, rate);
        ASSERT_EQ(ended.size(), 1u) << at;
        EXPECT_TRUE(ended[0].Complete) << at << ": ends after its last byte";
        EXPECT_EQ(ended[0].LvtImage(), lvt) << at;
        const std::vector<TapeFile> inside = Decode(Wide(cut), 4096, rate);
        ASSERT_EQ(inside.size(), 1u) << at;
        EXPECT_FALSE(inside[0].Complete) << at << ": ends inside its last byte";
        EXPECT_EQ(inside[0].Body, Bytes(lvt.begin() + 16, lvt.end() - 1)) << at;
    }
}

// Read by halves (no smoothed samples), each reader hands the channel back where the signal
// says: after the quiet that ends the bytes the hunter begins at the half after it, so the next
// tone locks where it begins; a tone right after bytes is handed back and read at once. The
// events are the same however the halves are split into blocks.
TEST(ChannelDecoder, HandsOverBetweenTheHunterAndTheReadersWhereTheSignalSaysInAnySplit) {
    testing::Halves h;
    h.Pilot(600).Byte(0x11).Byte(0x22).Silence(5000);
    const std::uint64_t second = 600 * 15 + 2 * 44 * 15 + 5000;
    h.Pilot(600).Byte(0x33);
    const std::uint64_t third = second + 600 * 15 + 44 * 15;
    h.Pilot(100).Byte(0x44).Silence(5000);
    const std::vector<TapeEvent> whole = testing::EventsOfHalves(h.get());
    std::vector<std::pair<TapeEventKind, std::uint64_t>> tones;
    for (const TapeEvent& e : whole)
        if (e.Kind == TapeEventKind::PilotLocked || e.Kind == TapeEventKind::BytesEnded)
            tones.emplace_back(e.Kind, e.Position);
    const std::vector<std::pair<TapeEventKind, std::uint64_t>> want = {
        {TapeEventKind::PilotLocked, 0},
        {TapeEventKind::BytesEnded, second - 5000},
        {TapeEventKind::PilotLocked, second},
        // Told at the half that proves the tone, handed back from the half after it.
        {TapeEventKind::BytesEnded, third + (HalfPeriodReader::kResumeHalves - 1) * 15},
        {TapeEventKind::PilotLocked, third},
        {TapeEventKind::BytesEnded, third + 100 * 15 + 44 * 15},
    };
    EXPECT_EQ(tones, want);
    EXPECT_EQ(testing::BytesOf(whole), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    ASSERT_EQ(whole.back().Kind, TapeEventKind::RecordingEnded);
    EXPECT_EQ(whole.back().Position, third + 100 * 15 + 44 * 15 + 5000);
    for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                    std::size_t{7}, std::size_t{64}, std::size_t{513}}) {
        const std::vector<TapeEvent> split = testing::EventsOfHalves(h.get(), 0, true, block);
        ASSERT_EQ(split.size(), whole.size()) << "blocks of " << block;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(split[i].Kind, whole[i].Kind) << "blocks of " << block << ", event " << i;
            EXPECT_EQ(split[i].Position, whole[i].Position) << "blocks of " << block << ", event " << i;
            EXPECT_EQ(split[i].Value, whole[i].Value) << "blocks of " << block << ", event " << i;
        }
    }
}

}  // namespace
}  // namespace korvel::rescue
