#include "rescue/cli/recording_job.h"

#include <system_error>

#include "rescue/output/file_naming.h"
#include "rescue/output/listing_output.h"
#include "rescue/output/lvt_output.h"

namespace korvel::rescue {
namespace {

const char* WriteErrorText(WriteOutcome outcome) {
    switch (outcome) {
    case WriteOutcome::Written: return "";
    case WriteOutcome::Exists: return "файл уже есть, не перезаписан";
    case WriteOutcome::Failed: return "ошибка записи файла";
    }
    return "";
}

// Writes the listing of a file, when it has one; why it could not be written, or nothing.
std::string WriteListingBeside(const std::string& path, const TapeFile& file, const Arguments& args) {
    if (path.empty()) return {};
    const WriteOutcome outcome = WriteListing(path, file, args.ListingForm, args.Force);
    if (outcome == WriteOutcome::Written) return {};
    return "листинг " + std::filesystem::path(path).filename().string() + ": " + WriteErrorText(outcome);
}

}  // namespace

RecordingReport RunRecording(const std::string& path, const std::filesystem::path& folder,
                             const Arguments& args, std::atomic<std::uint64_t>* frames_done) {
    RecordingReport report;
    report.Path = path;
    report.Result = ExtractRecording(path, {args.Channel, args.Inverse}, frames_done);
    const std::vector<TapeFile>& files = report.Result.Files;
    for (std::size_t i = 0; i < files.size(); ++i) {
        report.LvtNames.push_back((folder / LvtFileName(i + 1, files[i])).string());
        const std::optional<std::string> listing = args.Listings ? ListingFileName(i + 1, files[i]) : std::nullopt;
        report.ListingNames.push_back(listing ? (folder / *listing).string() : std::string());
    }
    report.WriteErrors.assign(files.size(), std::string());
    if (args.List || files.empty()) return report;

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (error) {
            report.WriteErrors[i] = "не создать папку: " + error.message();
            continue;
        }
        report.WriteErrors[i] = WriteErrorText(WriteLvt(report.LvtNames[i], files[i], args.Force));
        const std::string listing = WriteListingBeside(report.ListingNames[i], files[i], args);
        if (!listing.empty())
            report.WriteErrors[i] += (report.WriteErrors[i].empty() ? "" : "; ") + listing;
    }
    return report;
}

int ExitStatus(std::span<const RecordingReport> reports) {
    bool unreadable = false, write_failed = false, nothing = false, incomplete = false,
         doubtful = false;
    for (const RecordingReport& report : reports) {
        if (report.Result.Result != Extraction::Outcome::Read) unreadable = true;
        for (const std::string& error : report.WriteErrors)
            if (!error.empty()) write_failed = true;
        if (report.Result.Result != Extraction::Outcome::CannotOpen && report.Result.Files.empty())
            nothing = true;
        for (const TapeFile& file : report.Result.Files)
            if (!file.Complete || !file.FramingErrors.empty()) incomplete = true;
            else if (!file.Doubtful.empty()) doubtful = true;
    }
    if (unreadable) return kExitUnreadable;
    if (write_failed) return kExitWriteFailed;
    if (nothing) return kExitNothingFound;
    if (incomplete) return kExitIncomplete;
    if (doubtful) return kExitDoubtful;
    return kExitComplete;
}

}  // namespace korvel::rescue
