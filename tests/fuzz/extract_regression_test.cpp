// Every seed of the extraction fuzzer and every input it ever broke a rule with, run through
// the normal build: each must end with every rule of extract_run.h holding.
#include "fuzz/extract_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/test_files.h"
#include "support/kept_inputs.h"

namespace korvel::fuzz {
namespace {

namespace fs = std::filesystem;

ExtractOutcome RunSeed(const char* name) {
    const std::vector<std::uint8_t> input = testfiles::ReadBytes(fs::path(KORVEL_SOURCE_DIR) / "fuzz" / "extract_seeds" / name);
    EXPECT_FALSE(input.empty()) << name;
    return ExtractOnInput(input.data(), input.size());
}

TEST(ExtractFuzzRegression, EverySeedAndKeptInputKeepsTheRules) {
    const std::vector<fs::path> inputs = KeptInputs({"extract_seeds", "extract_regressions"});
    ASSERT_FALSE(inputs.empty()) << "the seed corpus is missing";
    for (const fs::path& path : inputs) {
        SCOPED_TRACE(path.string());
        const std::vector<std::uint8_t> input = testfiles::ReadBytes(path);
        EXPECT_EQ(ExtractOnInput(input.data(), input.size()).Violation, "");
    }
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
