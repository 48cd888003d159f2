/*
 * Follows the text and JSON reports in an output folder through a run: FolderReports is created,
 * updated while the recording is still being read, then finished. Each case places a different
 * report.txt beforehand and checks its content after both steps and the outcome of the last write.
 * An earlier report must stay untouched during reading unless replacing was asked for.
 */
#include "rescue/output/folder_reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/test_files.h"

namespace korvel::rescue {
namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testfiles::TempDir;

std::string Text(const fs::path& path) {
    const Bytes bytes = testfiles::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

RecordingReport Report(std::size_t files, bool reading) {
    RecordingReport report;
    report.Path = "side.wav";
    report.Reading = reading;
    report.Result.Info = {441000, true, 44100, 1, false};
    for (std::size_t i = 0; i < files; ++i) {
        TapeFile file;
        file.Type = 0xD3;
        file.Name[0] = static_cast<std::uint8_t>('A' + i);
        file.Body = {1, 2, 3};
        file.Complete = true;
        report.Result.Files.push_back(file);
        // Kept in step with Result.Files, one name per file.
        report.LvtNames.push_back(std::to_string(i + 1) + "-X.lvt");
    }
    return report;
}

// The folder's reports as a run brings them up to date: the report so far after each file,
// the final one at the end; what stood there before the run decides what may be written.
TEST(FolderReports, UpToDateWhileReadingWithoutTouchingAnEarlierReport) {
    const RecordingReport first = Report(1, true), final_report = Report(2, false);
    // The expected file contents are the very texts ReportTable gives. They are kept in named
    // strings because the cases below point into them.
    const std::string first_text = ReportTable(first), final_text = ReportTable(final_report);
    struct Case {
        const char* what;
        const char* there;  // report.txt before the run, or nothing
        bool replace;
        const char* while_reading;  // report.txt after the first update
        WriteOutcome outcome;       // of report.txt's last write
        const char* after;
    };
    const Case cases[] = {
        {"a first run", nullptr, false, first_text.c_str(), WriteOutcome::Written, final_text.c_str()},
        {"a run again", final_text.c_str(), false, final_text.c_str(), WriteOutcome::Unchanged,
         final_text.c_str()},
        {"a report changed by hand", "mine", false, "mine", WriteOutcome::Exists, "mine"},
        {"the same, --force", "mine", true, first_text.c_str(), WriteOutcome::Written, final_text.c_str()},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string error;
        const auto folder = OutputFolder::Open(dir.path(), "side", error);
        ASSERT_TRUE(folder) << error;
        const fs::path text = dir / "side" / kReportText;
        // The old report has to be in place before FolderReports is created, since what stood
        // there before the run decides what may be written.
        if (c.there) testfiles::WriteBytes(text, Bytes(c.there, c.there + std::string(c.there).size()));
        // Zeroed, and compared later only in cases where a report existed, so a failed stat on a
        // first run does no harm.
        struct stat before {};
        ::stat(text.c_str(), &before);

        FolderReports reports(*folder, c.replace);
        reports.Update(first);
        EXPECT_EQ(Text(text), c.while_reading) << c.what;
        if (c.there && !c.replace) {
            struct stat now {};
            ::stat(text.c_str(), &now);
            // Equal text would not show a rewrite with the same content; a changed inode reveals a
            // file that was replaced.
            EXPECT_EQ(now.st_ino, before.st_ino) << c.what << ": an earlier report was rewritten";
        }
        // Gives one name and result per report, the text first and the JSON second.
        const auto results = reports.Finish(final_report);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].first, kReportText);
        EXPECT_EQ(results[0].second.Outcome, c.outcome) << c.what;
        EXPECT_EQ(results[1].first, kReportJson);
        EXPECT_EQ(Text(text), c.after) << c.what;
    }
    // The words mean "still being read": the mark belongs in the interim report and must be gone
    // from the final one.
    EXPECT_NE(first_text.find("ещё читается"), std::string::npos) << first_text;
    EXPECT_EQ(final_text.find("ещё читается"), std::string::npos) << final_text;
    EXPECT_NE(ReportJson(std::span(&first, 1)).find("\"reading\": true"), std::string::npos);
}

}  // namespace
}  // namespace korvel::rescue
