#include "rescue/cli/recording_job.h"

#include <memory>

#include "rescue/output/file_naming.h"
#include "rescue/output/listing_output.h"
#include "rescue/output/output_folder.h"

namespace korvel::rescue {
namespace {


// The recording's folder, made and opened on first use; its error, once, if it cannot be.
class LazyFolder {
public:
    LazyFolder(std::filesystem::path parent, std::string name)
        : parent_(std::move(parent)), name_(std::move(name)) {}

    const OutputFolder* Get() {
        if (!tried_) {
            tried_ = true;
            folder_ = OutputFolder::Open(parent_, name_, error_);
        }
        return folder_.get();
    }
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path parent_;
    std::string name_;
    bool tried_ = false;
    std::unique_ptr<OutputFolder> folder_;
    std::string error_;
};

// The listing of a BASIC or SAVE file beside it in `place` (shown as `shown`), written as the
// file is; where it went (or nothing) goes to `names`. Why it could not be written, or nothing.
std::string WriteListingIn(const OutputFolder& place, const std::filesystem::path& shown,
                           std::size_t index, const TapeFile& file, const Arguments& args,
                           std::vector<std::string>& names) {
    const std::optional<std::string> name = args.Listings ? ListingFileName(index, file) : std::nullopt;
    const std::optional<formats::Listing> listing = name ? ListingOf(file, args.ListingForm) : std::nullopt;
    names.push_back(listing ? (shown / *name).string() : std::string());
    if (!listing) return {};
    const std::string error = WriteErrorText(place.Write(*name, TextBytes(listing->Text), args.Force));
    return error.empty() ? error : "листинг " + *name + ": " + error;
}

// A recording as its folder's report names it: by its file name (standard input as "-").
std::string FolderPath(const std::string& path) {
    return path == "-" ? path : std::filesystem::path(path).filename().string();
}

}  // namespace

RecordingReport RunRecording(const std::string& path, const std::filesystem::path& output_dir,
                             const std::string& folder, const Arguments& args, ExtractHooks hooks,
                             unsigned cores) {
    RecordingReport report;
    report.Path = path;
    LazyFolder out(output_dir, folder);
    std::unique_ptr<FolderReports> reports;
    // The report so far, as the folder keeps it (see FolderReport), grown file by file: made
    // afresh from the whole report at every file, it cost a copy of every file found so far.
    RecordingReport so_far;
    so_far.Path = FolderPath(path);
    so_far.Reading = true;
    hooks.Opened = [&so_far, opened = std::move(hooks.Opened)](const AudioInfo& info) {
        so_far.Result.Info = info;
        if (opened) opened(info);
    };
    const auto write = [&](const TapeFile& file) {
        const std::string name = LvtFileName(report.WriteErrors.size() + 1, file);
        std::string error;
        bool unchanged = false;
        if (args.List) {
            // Nothing is written, and no file is named.
        } else if (const OutputFolder* place = out.Get()) {
            const WriteResult result = place->Write(name, file.LvtImage(), args.Force);
            error = WriteErrorText(result);
            unchanged = result.Outcome == WriteOutcome::Unchanged;
            report.LvtNames.push_back((output_dir / folder / name).string());
            const std::string listing =
                WriteListingIn(*place, output_dir / folder, report.WriteErrors.size() + 1, file, args,
                               report.ListingNames);
            if (!listing.empty()) error += (error.empty() ? "" : "; ") + listing;
            so_far.Result.Files.push_back(file);
            so_far.Result.Channel = file.Channel;
            so_far.LvtNames.push_back(name);
            so_far.ListingNames.push_back(
                report.ListingNames.back().empty()
                    ? std::string()
                    : std::filesystem::path(report.ListingNames.back()).filename().string());
            if (!reports) reports = std::make_unique<FolderReports>(*place, args.Force, args.Html);
            reports->Update(so_far);
        } else {
            error = out.Error();
            report.LvtNames.push_back((output_dir / folder / name).string());
        }
        report.WriteErrors.push_back(error);
        report.Unchanged.push_back(unchanged);
    };
    hooks.FileDone = write;
    ExtractOptions options{args.Channel, args.Inverse};
    options.Sketch = args.Html && !args.List;
    options.Cores = cores;
    report.Result = ExtractRecording(path, options, hooks);
    // Files the run did not hand on one by one are written now, so each has its outcome.
    for (std::size_t i = report.WriteErrors.size(); i < report.Result.Files.size(); ++i)
        write(report.Result.Files[i]);
    if (args.List || report.Result.Result == Extraction::Outcome::CannotOpen) return report;

    const OutputFolder* place = out.Get();
    if (!place) {
        report.FolderErrors.push_back((output_dir / folder).string() + ": " + out.Error());
        return report;
    }
    if (!reports) reports = std::make_unique<FolderReports>(*place, args.Force, args.Html);
    // Written with the run's own result, lent for the writing: a copy would cost every file's
    // bytes and marks, a few milliseconds at the end of a side.
    RecordingReport kept = FolderNames(report);
    kept.Result = std::move(report.Result);
    const auto written = reports->Finish(kept);
    report.Result = std::move(kept.Result);
    for (const auto& [name, result] : written) {
        const std::string error = WriteErrorText(result);
        if (!error.empty())
            report.FolderErrors.push_back((output_dir / folder / name).string() + ": " + error);
    }
    return report;
}

RecordingReport FolderReport(const RecordingReport& report) {
    RecordingReport kept = FolderNames(report);
    kept.Result = report.Result;
    return kept;
}

RecordingReport FolderNames(const RecordingReport& report) {
    RecordingReport kept;
    kept.Path = FolderPath(report.Path);
    kept.Reading = report.Reading;
    for (std::size_t i = 0; i < report.Result.Files.size(); ++i) {
        kept.LvtNames.push_back(LvtFileName(i + 1, report.Result.Files[i]));
        const bool listed = i < report.ListingNames.size() && !report.ListingNames[i].empty();
        kept.ListingNames.push_back(
            listed ? std::filesystem::path(report.ListingNames[i]).filename().string() : "");
    }
    return kept;
}

int ExitStatus(std::span<const RecordingReport> reports, const MergeReport* merge) {
    bool unreadable = false, write_failed = false, nothing = false, incomplete = false,
         doubtful = false;
    for (const RecordingReport& report : reports) {
        if (report.Result.Result != Extraction::Outcome::Read) unreadable = true;
        for (const std::string& error : report.WriteErrors)
            if (!error.empty()) write_failed = true;
        if (!report.FolderErrors.empty()) write_failed = true;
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
