#pragma once
// One recording's whole job, as a worker thread runs it: extract, then write its files into
// its folder (unless only a list was asked for), and the exit status of a set of jobs.
#include <atomic>
#include <filesystem>
#include <span>
#include <string>

#include "rescue/cli/arguments.h"
#include "rescue/output/merged_report.h"
#include "rescue/output/report.h"

namespace korvel::rescue {

RecordingReport RunRecording(const std::string& path, const std::filesystem::path& folder,
                             const Arguments& args, std::atomic<std::uint64_t>* frames_done);

// With `merge`, each merged file counts as a file of its own: incomplete when bytes are
// missing, doubtful when it has them all but is not sure of some. Where it has them all, it
// stands for its copies, which no longer count.
int ExitStatus(std::span<const RecordingReport> reports, const MergeReport* merge = nullptr);

}  // namespace korvel::rescue
