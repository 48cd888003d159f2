#include "rescue/cli/recording_job.h"

#include <system_error>

#include "rescue/output/file_naming.h"
#include "rescue/output/html_report.h"
#include "rescue/output/lvt_output.h"

namespace korvel::rescue {

RecordingReport RunRecording(const std::string& path, const std::filesystem::path& folder,
                             const Arguments& args, std::atomic<std::uint64_t>* frames_done) {
    RecordingReport report;
    report.Path = path;
    ExtractOptions options{args.Channel, args.Inverse};
    options.Sketch = args.Html && !args.List;
    report.Result = ExtractRecording(path, options, frames_done);
    const std::vector<TapeFile>& files = report.Result.Files;
    for (std::size_t i = 0; i < files.size(); ++i)
        report.LvtNames.push_back((folder / LvtFileName(i + 1, files[i])).string());
    report.WriteErrors.assign(files.size(), std::string());
    // A page is written for a recording with no file too: its strip shows what the signal held.
    if (args.List || (files.empty() && !args.Html)) return report;

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (error) {
            report.WriteErrors[i] = "не создать папку: " + error.message();
            continue;
        }
        report.WriteErrors[i] = WriteErrorText(WriteLvt(report.LvtNames[i], files[i], args.Force));
    }
    if (args.Html && !error) {
        // The page is the report's: a run writes it afresh.
        const std::string page = ReportHtml(report);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
        if (WriteBytes(folder / "report.html", {bytes, page.size()}, true) != WriteOutcome::Written)
            report.PageError = "ошибка записи страницы отчёта";
    }
    return report;
}

int ExitStatus(std::span<const RecordingReport> reports, const MergeReport* merge) {
    bool unreadable = false, write_failed = false, nothing = false, incomplete = false,
         doubtful = false;
    for (const RecordingReport& report : reports) {
        if (report.Result.Result != Extraction::Outcome::Read) unreadable = true;
        for (const std::string& error : report.WriteErrors)
            if (!error.empty()) write_failed = true;
        if (!report.PageError.empty()) write_failed = true;
        if (report.Result.Result != Extraction::Outcome::CannotOpen && report.Result.Files.empty())
            nothing = true;
        for (std::size_t i = 0; i < report.Result.Files.size(); ++i) {
            const TapeFile& file = report.Result.Files[i];
            const CopyLabel label{static_cast<std::size_t>(&report - reports.data()), i + 1,
                                  file.Channel};
            if (merge && merge->StandsFor(label)) continue;
            if (!file.Complete || !file.FramingErrors.empty()) incomplete = true;
            else if (!file.Doubtful.empty()) doubtful = true;
        }
    }
    if (merge) {
        for (const std::string& error : merge->WriteErrors)
            if (!error.empty()) write_failed = true;
        for (const MergedProgram& program : merge->Programs)
            if (!program.AllThere) incomplete = true;
            else if (!program.File.Complete || program.File.HasDoubts()) doubtful = true;
    }
    if (unreadable) return kExitUnreadable;
    if (write_failed) return kExitWriteFailed;
    if (nothing) return kExitNothingFound;
    if (incomplete) return kExitIncomplete;
    if (doubtful) return kExitDoubtful;
    return kExitComplete;
}

}  // namespace korvel::rescue
