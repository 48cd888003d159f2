/*
 * Writes a made-up tape side to a WAV file, runs the whole extraction on it and compares what
 * lands on disk with the report that comes back. Recording keeps the two tape images as the
 * expected bytes. RunRecording is given the output folder and the name of the recording's own
 * folder inside it, where the tape files and both reports go. The first test runs four times over
 * one folder, each run relying on what the one before left there.
 */
#include "rescue/cli/recording_job.h"

#include <gtest/gtest.h>

#include <fstream>

#include "files/test_files.h"
#include "tools/test_signal.h"

namespace korvel::rescue {
namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testfiles::TempDir;

// A recording of two tape files with a gap between, as an 8-bit WAV file.
struct Recording {
    // Must stay the first member: path and out are built from it, and members are initialised in
    // the order they are declared.
    TempDir dir;
    // The end address is inclusive: 0x4000 to 0x403F is 64 bytes, the size of the body, and 0x5000
    // to 0x501F below is 32.
    Bytes first = testfiles::LvtImage(0xD0, "ONE", 0x4000, 0x403F, 0x4000, Bytes(64, 0x21));
    Bytes second = testfiles::LvtImage(0xD0, "TWO", 0x5000, 0x501F, 0x5000, Bytes(32, 0x42));
    std::string path = (dir / "side.wav").string();
    fs::path out = dir / "out";

    Recording() {
        testsignal::SampleWriter writer;
        writer.Run(false, 3000);
        writer.TapeFile(first);
        writer.Run(false, 30000);
        writer.TapeFile(second);
        writer.Run(false, 3000);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(testsignal::WriteWav(path, writer.Samples(), 44100));
    }
};

Arguments Args(bool list = false, bool force = false) {
    Arguments args;
    args.List = list;
    args.Force = force;
    return args;
}

// Read as binary so that line ends are compared as written. A missing file gives an empty string,
// not an error.
std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RunRecording, FilesAndReportsGoIntoTheRecordingsFolder) {
    Recording r;
    const RecordingReport report = RunRecording(r.path, r.out, "side", Args(), {});
    ASSERT_EQ(report.Result.Files.size(), 2u);
    EXPECT_EQ(testfiles::ReadBytes(r.out / "side" / "01-ONE.lvt"), r.first);
    EXPECT_EQ(testfiles::ReadBytes(r.out / "side" / "02-TWO.lvt"), r.second);
    EXPECT_EQ(report.LvtNames,
              (std::vector<std::string>{(r.out / "side" / "01-ONE.lvt").string(),
                                        (r.out / "side" / "02-TWO.lvt").string()}));
    EXPECT_EQ(report.WriteErrors, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(report.Unchanged, (std::vector<bool>{false, false}));
    EXPECT_TRUE(report.FolderErrors.empty());
    // The reports on disk are compared with this form, not with the returned report, whose
    // LvtNames hold full paths.
    const RecordingReport kept = FolderReport(report);
    EXPECT_EQ(kept.Path, "side.wav") << "the folder's report names the recording by its file name";
    EXPECT_EQ(kept.LvtNames, (std::vector<std::string>{"01-ONE.lvt", "02-TWO.lvt"}));
    EXPECT_EQ(Text(r.out / "side" / kReportText), ReportTable(kept));
    EXPECT_EQ(Text(r.out / "side" / kReportJson), ReportJson(std::span(&kept, 1)));

    // Again: the same bytes everywhere, so nothing is an error and nothing is rewritten.
    const RecordingReport again = RunRecording(r.path, r.out, "side", Args(), {});
    EXPECT_EQ(again.Unchanged, (std::vector<bool>{true, true}));
    EXPECT_EQ(again.WriteErrors, (std::vector<std::string>{"", ""}));
    // The message after << is evaluated only when the check fails, and then the list has a
    // front().
    EXPECT_TRUE(again.FolderErrors.empty()) << again.FolderErrors.front();
    EXPECT_EQ(ExitStatus(std::span(&again, 1)), kExitComplete);

    // A report changed by hand is kept, and its refusal is a write error.
    testfiles::WriteBytes(r.out / "side" / kReportText, {'m', 'i', 'n', 'e'});
    const RecordingReport refused = RunRecording(r.path, r.out, "side", Args(), {});
    // Exactly one error: the tape files and the JSON report still match what is there, so only the
    // changed text report is refused.
    ASSERT_EQ(refused.FolderErrors.size(), 1u);
    EXPECT_NE(refused.FolderErrors[0].find(kReportText), std::string::npos);
    EXPECT_EQ(Text(r.out / "side" / kReportText), "mine");
    EXPECT_EQ(ExitStatus(std::span(&refused, 1)), kExitWriteFailed);
    RunRecording(r.path, r.out, "side", Args(false, true), {});
    EXPECT_EQ(Text(r.out / "side" / kReportText), ReportTable(kept)) << "--force replaces it";
}

TEST(RunRecording, AListWritesNothingAndNamesNoFile) {
    Recording r;
    const RecordingReport report = RunRecording(r.path, r.out, "side", Args(true), {});
    EXPECT_EQ(report.Result.Files.size(), 2u);
    EXPECT_TRUE(report.LvtNames.empty());
    // WriteErrors keeps one entry per file found even though LvtNames is empty, so the two cannot
    // be walked by one index after a list.
    EXPECT_EQ(report.WriteErrors.size(), 2u);
    EXPECT_FALSE(fs::exists(r.out));
}

TEST(RunRecording, NoFolderForARecordingThatDoesNotOpen) {
    Recording r;
    const RecordingReport report = RunRecording((r.dir / "missing.wav").string(), r.out, "missing",
                                                Args(), {});
    EXPECT_EQ(report.Result.Result, Extraction::Outcome::CannotOpen);
    EXPECT_FALSE(fs::exists(r.out / "missing"));
    EXPECT_EQ(ExitStatus(std::span(&report, 1)), kExitUnreadable);
}

// A stop asked before the first block: the run ends at once, says it stopped, and what it
// has is written all the same, its report included.
TEST(RunRecording, AStoppedRunStillWritesItsReport) {
    Recording r;
    // The hooks hold only a pointer to this flag, so it has to outlive the run.
    std::atomic<bool> stop{true};
    ExtractHooks hooks;
    hooks.Stop = &stop;
    const RecordingReport report = RunRecording(r.path, r.out, "side", Args(), hooks);
    EXPECT_TRUE(report.Result.Stopped);
    // The word means "stopped": the saved report must tell the reader that it was cut short.
    EXPECT_NE(Text(r.out / "side" / kReportText).find("остановлено"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(r.out / "side"))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
}

}  // namespace
}  // namespace korvel::rescue
