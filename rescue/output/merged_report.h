#pragma once
// The merged programs of a run in the report: rows of their own after the recordings' tables,
// and the JSON array "merged". Each names the copies it was made of (recording, file number,
// channel), how many bytes each copy mended, and the bytes that stay doubtful.
#include <span>
#include <string>
#include <vector>

#include "rescue/merge/take_merge.h"
#include "rescue/output/report.h"

namespace korvel::rescue {

struct MergeReport {
    std::vector<MergedProgram> Programs;
    std::vector<std::string> LvtNames;     // one per program: where it went; none under --list
    std::vector<std::string> WriteErrors;  // one per program: empty, or why it was not written

    // True when `label` is a copy of a program whose merged file has every byte (sure of
    // them or not): the merged file stands for the copy, whose own damage no longer counts.
    bool StandsFor(const CopyLabel& label) const;
};

// "side.wav #02 левый": a copy, as the table names it.
std::string CopyText(const CopyLabel& label, std::span<const RecordingReport> reports);

std::string MergedTable(const MergeReport& merge, std::span<const RecordingReport> reports);

// The member `, "merged": [...]` of the JSON report.
std::string MergedJson(const MergeReport& merge, std::span<const RecordingReport> reports);

}  // namespace korvel::rescue
