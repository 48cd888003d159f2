#pragma once
// One recording's whole job, as a worker thread runs it: extract, then write its files into
// its folder (unless only a list was asked for), and the exit status of a set of jobs.
#include <atomic>
#include <filesystem>
#include <span>
#include <string>

#include "rescue/cli/arguments.h"
#include "rescue/output/report.h"

namespace korvel::rescue {

RecordingReport RunRecording(const std::string& path, const std::filesystem::path& folder,
                             const Arguments& args, std::atomic<std::uint64_t>* frames_done);

int ExitStatus(std::span<const RecordingReport> reports);

}  // namespace korvel::rescue
