#pragma once
// What --merge adds to a run: the other channel's copies of each stereo recording, then,
// after every recording is read, the copies of each program found among all of them and
// combined. A merged file goes into the folder "merged" inside its first copy's folder, named
// after that copy (NN-NAME.lvt), so it never takes the place of a copy, all of which are
// written as without --merge; with --html that folder also gets the page of its programs
// (report.html). Under --list nothing is written.
#include <filesystem>
#include <span>
#include <vector>

#include "rescue/cli/arguments.h"
#include "rescue/output/merged_report.h"

namespace korvel::rescue {

// The folder merged files go into, inside their first copy's folder.
inline constexpr const char* kMergedFolder = "merged";

// The copies on the other channel of the files kept from a stereo recording (both channels
// are read unless --channel names one); none otherwise.
std::vector<TapeFile> OtherChannelFiles(const RecordingReport& report, const Arguments& args);

// Finds and combines the copies among the files of `reports` and `others` (one list per
// recording), and writes each merged file into its first copy's folder (one per recording)
// unless only a list was asked for.
MergeReport RunMerge(std::span<const RecordingReport> reports,
                     std::span<const std::vector<TapeFile>> others,
                     std::span<const std::filesystem::path> folders, const Arguments& args);

}  // namespace korvel::rescue
