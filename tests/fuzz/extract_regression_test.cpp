// Every seed of the extraction fuzzer and every input it ever broke a rule with, run through
// the normal build: each must end with every rule of extract_run.h holding.
#include "fuzz/extract_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korvel::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ExtractOutcome RunSeed(const char* name) {
    const std::vector<std::uint8_t> input = Load(fs::path(KORVEL_SOURCE_DIR) / "fuzz" / "extract_seeds" / name);
    EXPECT_FALSE(input.empty()) << name;
    return ExtractOnInput(input.data(), input.size());
}

TEST(ExtractFuzzRegression, EverySeedAndKeptInputKeepsTheRules) {
    std::size_t inputs = 0;
    for (const char* folder : {"extract_seeds", "extract_regressions"}) {
        const fs::path dir = fs::path(KORVEL_SOURCE_DIR) / "fuzz" / folder;
        if (!fs::exists(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            const std::vector<std::uint8_t> input = Load(entry.path());
            EXPECT_EQ(ExtractOnInput(input.data(), input.size()).Violation, "");
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0u) << "the seed corpus is missing";
}

// The structured seeds must really reach the decoder, or the fuzzer starts from nothing.
TEST(ExtractFuzzRegression, TheSeedsDecodeTheirTapeFiles) {
    const std::vector<std::uint8_t> binary_body = {0x00, 0x01, 0x03, 0x01, 0x00, 0x01,
                                                   0x12, 0x34, 0x56, 0x78};
    for (const char* seed : {"binary.bin", "wav_file.bin", "side_stereo_mix.bin"}) {
        const ExtractOutcome outcome = RunSeed(seed);
        ASSERT_EQ(outcome.Result.Files.size(), 1u) << seed;
        EXPECT_EQ(outcome.Result.Files[0].Body, binary_body) << seed;
        EXPECT_TRUE(outcome.Result.Files[0].Complete) << seed;
    }
    for (const char* seed : {"side_mono_inverse.bin", "side_stereo_best.bin"}) {
        const ExtractOutcome outcome = RunSeed(seed);
        ASSERT_EQ(outcome.Result.Files.size(), 2u) << seed;
        EXPECT_EQ(outcome.Result.Files[1].Type, 0xD3) << seed;
        EXPECT_TRUE(outcome.Result.Files[1].Complete) << seed;
    }
    EXPECT_EQ(RunSeed("side_stereo_left.bin").Result.Files.size(), 1u);
    EXPECT_TRUE(RunSeed("side_stereo_right.bin").Result.Files.empty()) << "the silent channel";
    const ExtractOutcome cut = RunSeed("cut.bin");
    ASSERT_EQ(cut.Result.Files.size(), 1u);
    EXPECT_FALSE(cut.Result.Files[0].Complete);
    EXPECT_EQ(RunSeed("not_audio.bin").Result.Result, rescue::Extraction::Outcome::CannotOpen);
}

}  // namespace
}  // namespace korvel::fuzz
