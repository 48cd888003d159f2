#include "rescue/output/folder_reports.h"

#include <cstdint>
#include <span>

namespace korvel::rescue {
std::vector<std::pair<std::string, WriteResult>> FolderReports::Write(const RecordingReport& kept,
                                                                      bool replace) {
    const std::pair<const char*, std::string> reports[] = {
        {kReportText, ReportTable(kept)}, {kReportJson, ReportJson(std::span(&kept, 1))}};
    std::vector<std::pair<std::string, WriteResult>> results;
    for (const auto& [name, text] : reports) results.emplace_back(name, folder_.Write(name, TextBytes(text), replace));
    return results;
}

void FolderReports::Update(const RecordingReport& kept) {
    if (!checked_) {
        checked_ = true;
        ours_ = replace_ || (!folder_.Holds(kReportText) && !folder_.Holds(kReportJson));
    }
    if (ours_) Write(kept, true);
}

std::vector<std::pair<std::string, WriteResult>> FolderReports::Finish(const RecordingReport& kept) {
    return Write(kept, (checked_ && ours_) || replace_);
}

}  // namespace korvel::rescue
