#pragma once
// One recording's whole job, as a worker thread runs it: extract it, writing each file into
// the recording's own folder as soon as it is final (unless only a list was asked for), with
// its listing (NN-NAME.bas or .txt, unless none was asked for) and the recording's report so
// far beside them as report.txt and report.json, and the final report (with report.html when
// the page was asked for) once it is read; and the exit status of a set of jobs.
#include <filesystem>
#include <span>
#include <string>

#include "rescue/cli/arguments.h"
#include "rescue/extraction.h"
#include "rescue/output/folder_reports.h"
#include "rescue/output/merged_report.h"
#include "rescue/output/report.h"

namespace korvel::rescue {

// Reads `path` with `hooks` (their FileDone is the job's own), keeping up to `cores` cores
// busy (0: all the machine has), and writes what it found into `output_dir`/`folder`. No
// folder is made for a recording that cannot be opened.
RecordingReport RunRecording(const std::string& path, const std::filesystem::path& output_dir,
                             const std::string& folder, const Arguments& args, ExtractHooks hooks,
                             unsigned cores = 0);

// The report as the recording's folder keeps it: the recording by its file name, the files
// by theirs, and nothing of how this run's writing went, so that a run again on the same
// recording writes the same bytes.
RecordingReport FolderReport(const RecordingReport& report);
// The same without the run's result, which is left empty.
RecordingReport FolderNames(const RecordingReport& report);

// With `merge`, each merged file counts as a file of its own: incomplete when bytes are
// missing, doubtful when it has them all but is not sure of some. Where it has them all, it
// stands for its copies, which no longer count.
int ExitStatus(std::span<const RecordingReport> reports, const MergeReport* merge = nullptr);

}  // namespace korvel::rescue
