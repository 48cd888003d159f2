#pragma once
// The page of the programs merged from copies (--merge --html), written into the "merged"
// folder beside the merged files of one recording: a card per program whose first copy lies in
// that recording, naming its copies (each a link to its card on its recording's page, where
// that page shows the copy's channel) with the bytes each mended, and a map of its body that
// shows which copy gave each byte and which bytes stay doubtful.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "rescue/output/merged_report.h"

namespace korvel::rescue {

// `folders`: each recording's folder, all in one output folder. Empty when no program's first
// copy lies in `recording`.
std::string MergedHtml(const MergeReport& merge, std::span<const RecordingReport> reports,
                       std::span<const std::filesystem::path> folders, std::size_t recording);

}  // namespace korvel::rescue
