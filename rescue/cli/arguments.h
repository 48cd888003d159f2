#pragma once
// The command line: `korvel-extract [options] RECORDING...`.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "formats/listing.h"
#include "rescue/merge/channel_choice.h"

namespace korvel::rescue {

// Exit statuses. When several apply, the first in this order wins: a stop signal (128 + its
// number), arguments, the report lost, a recording, a written file, no file found, a file
// incomplete, doubtful bytes.
inline constexpr int kExitComplete = 0;      // every file found is complete
inline constexpr int kExitIncomplete = 1;    // at least one file incomplete or with framing errors
inline constexpr int kExitUsage = 2;         // the command line cannot be used
inline constexpr int kExitUnreadable = 3;    // a recording cannot be opened or read
inline constexpr int kExitWriteFailed = 4;   // a file cannot be written (or exists, without --force)
inline constexpr int kExitNothingFound = 5;  // a recording holds no tape file
inline constexpr int kExitDoubtful = 6;      // every file complete, but some bytes are doubtful
inline constexpr int kExitReportLost = 7;    // the report could not be written out

struct Arguments {
    bool Help = false;
    bool Version = false;
    bool List = false;
    bool Json = false;
    bool Inverse = false;
    bool Force = false;
    bool Merge = false;    // combine the copies of each program found in the run
    bool Html = false;     // a page of each recording's report, with plots of its signal
    bool Listings = true;  // a listing beside each BASIC and SAVE file
    formats::ListingForm ListingForm = formats::ListingForm::Unicode;
    ChannelMode Channel = ChannelMode::Best;
    std::string OutputDir = ".";
    std::size_t Jobs = 0;  // 0: one per core
    std::vector<std::string> Recordings;
    std::string Error;     // why the command line cannot be used (UTF-8); empty when it can
};

// Parses the arguments after the program name. Options may stand anywhere before "--"; a
// value follows its option as the next argument or after "="; an option that takes no value
// refuses one after "=".
Arguments ParseArguments(std::span<const char* const> args);

std::string HelpText(const std::string& program);

}  // namespace korvel::rescue
