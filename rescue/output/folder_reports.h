#pragma once
// The reports a recording's folder keeps, report.txt and report.json: brought up to date as
// each file is written, so that the folder tells what was found even of a run that never
// ends, and written a last time when the recording is done, with report.html then when the
// page was asked for. A report that stood there before
// the run (the last run's, or one changed by hand) is not touched while reading, so a run
// again on the same side finds it unchanged at the end; the last write treats it as
// OutputFolder treats any file.
#include <string>
#include <utility>
#include <vector>

#include "rescue/output/output_folder.h"
#include "rescue/output/report.h"

namespace korvel::rescue {

inline constexpr const char* kReportText = "report.txt";
inline constexpr const char* kReportJson = "report.json";
inline constexpr const char* kReportHtml = "report.html";

class FolderReports {
public:
    // `replace`: as --force, an existing different report may be replaced. `page`: the last
    // write adds report.html, the page of the report with the plots of its signal.
    FolderReports(const OutputFolder& folder, bool replace, bool page = false)
        : folder_(folder), replace_(replace), page_(page) {}

    // The report so far (`kept` as the folder keeps it): written where no report stood before
    // this run, or where replacing was asked for; otherwise nothing is done.
    void Update(const RecordingReport& kept);

    // The final report: each report's name with its outcome.
    std::vector<std::pair<std::string, WriteResult>> Finish(const RecordingReport& kept);

private:
    std::vector<std::pair<std::string, WriteResult>> Write(const RecordingReport& kept, bool replace,
                                                           bool last);

    const OutputFolder& folder_;
    bool replace_;
    bool page_;
    bool checked_ = false;
    bool ours_ = false;  // nothing stood there before this run, or replacing was asked for
};

}  // namespace korvel::rescue
