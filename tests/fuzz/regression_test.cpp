// Every seed of the fuzzer and every input it ever broke a rule with, run through the normal
// build: each must end cleanly with every rule of fuzz_run.h holding.
#include "fuzz/fuzz_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "files/test_files.h"
#include "support/kept_inputs.h"

namespace korvel::fuzz {
namespace {

namespace fs = std::filesystem;

FuzzOutcome RunFile(const std::string& relative) {
    const std::vector<std::uint8_t> input = testfiles::ReadBytes(fs::path(KORVEL_SOURCE_DIR) / "fuzz" / relative);
    EXPECT_FALSE(input.empty()) << relative;
    return RunOnInput(input.data(), input.size());
}

TEST(FuzzRegression, EverySeedAndKeptInputKeepsTheRules) {
    const std::vector<fs::path> inputs = KeptInputs({"seeds", "regressions"});
    ASSERT_FALSE(inputs.empty()) << "the seed corpus is missing";
    for (const fs::path& path : inputs) {
        SCOPED_TRACE(path.string());
        const std::vector<std::uint8_t> input = testfiles::ReadBytes(path);
        EXPECT_EQ(RunOnInput(input.data(), input.size()).Violation, "");
    }
}

// The structured seeds must really reach the decoder, or the fuzzer starts from nothing.
TEST(FuzzRegression, TapeSeedsDecodeTheirTapeFile) {
    const std::vector<std::uint8_t> lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD0,
                                           'F', 'U', 'Z', 'Z', '0', '1', 0x00, 0x01, 0x03, 0x01,
                                           0x00, 0x01, 0x12, 0x34, 0x56, 0x78};
    for (const char* seed : {"seeds/tape.bin", "seeds/tape_inverse.bin"}) {
        SCOPED_TRACE(seed);
        const FuzzOutcome outcome = RunFile(seed);
        EXPECT_EQ(outcome.Result.End, RunEnd::Complete);
        EXPECT_EQ(outcome.Target, lvt);
    }
    // The tape file's recording with a failing refill, and with failing data writes: the
    // faults must be reported, never pass for a run that went well.
    const FuzzOutcome refill = RunFile("seeds/tape_refill_fails.bin");
    EXPECT_EQ(refill.Result.End, RunEnd::Failed);
    EXPECT_EQ(refill.Result.Message, 3);
    const FuzzOutcome write = RunFile("seeds/tape_data_write_fails.bin");
    EXPECT_EQ(write.Result.End, RunEnd::Failed);
    EXPECT_EQ(write.Result.Message, 4);

    const FuzzOutcome cancelled = RunFile("seeds/tape_cancel.bin");
    EXPECT_NE(cancelled.Result.End, RunEnd::Complete) << "its cancel is taken";
    EXPECT_EQ(cancelled.Violation, "");
}

TEST(FuzzRegression, InputUnderOneBlockFailsWithMessageThree) {
    // An input that runs out before one block: message 3, the signature alone, no window.
    const std::uint8_t tiny[] = {0, 0, 0, 1, 2, 3};
    const FuzzOutcome outcome = RunOnInput(tiny, sizeof tiny);
    EXPECT_EQ(outcome.Result.End, RunEnd::Failed);
    EXPECT_EQ(outcome.Result.Message, 3);
    EXPECT_EQ(outcome.Target.size(), 9u);
    EXPECT_EQ(outcome.Violation, "");
}

}  // namespace
}  // namespace korvel::fuzz
