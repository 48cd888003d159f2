/*
 * Writes one recording's reports into its folder, during the run through Update and at its end
 * through Finish. Both go through Write, differing in whether a report may be replaced and whether
 * the page may be added.
 */
#include "rescue/output/folder_reports.h"

#include <cstdint>
#include <span>

#include "rescue/output/html_report.h"

namespace korvel::rescue {
std::vector<std::pair<std::string, WriteResult>> FolderReports::Write(const RecordingReport& kept,
                                                                      bool replace, bool last) {
    std::vector<std::pair<const char*, std::string>> reports = {
        {kReportText, ReportTable(kept)}, {kReportJson, ReportJson(std::span(&kept, 1))}};
    // The page is made once, from the whole recording's sketch.
    if (page_ && last) reports.emplace_back(kReportHtml, ReportHtml(kept));
    std::vector<std::pair<std::string, WriteResult>> results;
    for (const auto& [name, text] : reports) results.emplace_back(name, folder_.Write(name, TextBytes(text), replace));
    return results;
}

void FolderReports::Update(const RecordingReport& kept) {
    // Looked up once, before the first write. A later look would find this run's own reports and
    // take them for older ones.
    if (!checked_) {
        checked_ = true;
        ours_ = replace_ || (!folder_.Holds(kReportText) && !folder_.Holds(kReportJson));
    }
    if (ours_) Write(kept, true, false);
}

std::vector<std::pair<std::string, WriteResult>> FolderReports::Finish(const RecordingReport& kept) {
    // Reports that Update found to be this run's own may be replaced. If Update never ran,
    // replace_ alone decides.
    return Write(kept, (checked_ && ours_) || replace_, true);
}

}  // namespace korvel::rescue
