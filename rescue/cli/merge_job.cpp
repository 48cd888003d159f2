#include "rescue/cli/merge_job.h"

#include <set>
#include <system_error>

#include "rescue/output/file_naming.h"
#include "rescue/output/lvt_output.h"
#include "rescue/output/merged_html.h"

namespace korvel::rescue {
namespace {

// "01-PROG.lvt", or "01-PROG-2.lvt" and on where a merged file of the same name is there.
std::filesystem::path UnusedName(const std::filesystem::path& folder, std::string name,
                                 std::set<std::filesystem::path>& used) {
    const std::string stem = name.substr(0, name.size() - 4);
    for (int n = 2; used.count(folder / name) != 0; ++n)
        name = stem + "-" + std::to_string(n) + ".lvt";
    used.insert(folder / name);
    return folder / name;
}

// The page of the merged programs beside them, in each first copy's recording's "merged"
// folder; why one was not written goes with the first program it shows.
void WriteMergedPages(MergeReport& merge, std::span<const RecordingReport> reports,
                      std::span<const std::filesystem::path> folders, const Arguments& args) {
    for (std::size_t r = 0; r < reports.size() && r < folders.size(); ++r) {
        const std::string page = MergedHtml(merge, reports, folders, r);
        if (page.empty()) continue;
        const std::string error = WriteErrorText(
            WriteFileBytes(folders[r] / kMergedFolder / "report.html", TextBytes(page), args.Force));
        if (error.empty()) continue;
        for (std::size_t p = 0; p < merge.Programs.size(); ++p) {
            if (merge.Programs[p].From.front().Recording != r) continue;
            std::string& slot = merge.WriteErrors[p];
            slot += (slot.empty() ? "" : "; ") + ("страница report.html: " + error);
            break;
        }
    }
}

}  // namespace

std::vector<TapeFile> OtherChannelFiles(const RecordingReport& report, const Arguments& args) {
    // Both channels were read already: each file kept from one has its other copy beside it.
    if (args.Channel != ChannelMode::Best) return {};
    std::vector<TapeFile> files;
    for (const OtherCopy& other : report.Result.OtherCopies) files.push_back(other.Copy);
    return files;
}

MergeReport RunMerge(std::span<const RecordingReport> reports,
                     std::span<const std::vector<TapeFile>> others,
                     std::span<const std::filesystem::path> folders, const Arguments& args) {
    std::vector<TakeCopy> copies;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        // A copy from the other channel is named by the place of the file it is a copy of.
        const std::vector<OtherCopy>& of = reports[r].Result.OtherCopies;
        const auto add = [&](const std::vector<TapeFile>& files, bool other) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::size_t index = other && files.size() == of.size() ? of[i].File + 1 : i + 1;
                copies.push_back({{r, index, files[i].Channel}, &files[i]});
            }
        };
        add(reports[r].Result.Files, false);
        if (r < others.size()) add(others[r], true);
    }
    MergeReport merge;
    merge.Programs = MergeTakes(copies);
    std::set<std::filesystem::path> used;
    for (const MergedProgram& program : merge.Programs) {
        const CopyLabel& first = program.From.front();
        const std::filesystem::path folder = folders[first.Recording] / kMergedFolder;
        merge.LvtNames.push_back(
            UnusedName(folder, LvtFileName(first.Index, program.File), used).string());
    }
    merge.WriteErrors.assign(merge.Programs.size(), std::string());
    if (args.List) {
        merge.LvtNames.clear();  // nothing is written, so no file is named
        return merge;
    }
    for (std::size_t p = 0; p < merge.Programs.size(); ++p) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(merge.LvtNames[p]).parent_path(),
                                            error);
        if (error) {
            merge.WriteErrors[p] = "не создать папку: " + error.message();
            continue;
        }
        merge.WriteErrors[p] =
            WriteErrorText(WriteLvt(merge.LvtNames[p], merge.Programs[p].File, args.Force));
    }
    if (args.Html) WriteMergedPages(merge, reports, folders, args);
    return merge;
}

}  // namespace korvel::rescue
