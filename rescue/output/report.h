#pragma once
// The report: one row per tape file, as a table for people or as JSON for programs. Names
// are escaped as korvel-convert prints them, and shown again as the machine shows them
// (Cyrillic for 60h-7Eh, escaped alike), so no tape byte reaches the terminal as a control
// character; the JSON is valid for any bytes in a path or name. The table's columns are as
// wide as their widest cell.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/json_text.h"
#include "rescue/extraction.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

struct RecordingReport {
    std::string Path;                  // as given on the command line
    Extraction Result;
    std::vector<std::string> LvtNames; // one per file written: where it went; none under --list
    std::vector<std::string> ListingNames; // one per file: where its listing went; empty: none
    std::vector<std::string> WriteErrors; // one per file: empty, or why it was not written
    std::vector<bool> Unchanged;       // one per file: the same file stood there already
    std::vector<std::string> FolderErrors; // what of the recording's folder could not be written
    bool Reading = false;              // the report so far of a recording still being read
};

// "mm:ss.s" of a sample position, rounded to the nearest tenth; minutes grow past 99 as
// needed.
std::string PositionText(std::uint64_t position, int rate);

// The checksum text of the progress window for the file's data bytes (LVT offset 22 on; for
// a binary file at most the count its addresses announce).
std::string ChecksumText(const TapeFile& file);

// The KC the machine prints for the file: for BASIC the sum of its program text through the
// end link; for other types ChecksumText.
std::string MachineKcText(const TapeFile& file);

// For BASIC, "135 (10-1340)": the number of lines and the first and last line numbers; "-"
// for other types.
std::string BasicLinesText(const TapeFile& file);

// The lines the file's listing notes (a doubtful byte, a framing error, a wrong link...), by
// line number; none for types without a listing.
std::vector<std::string> MarkedLines(const TapeFile& file);

// "B" for binary, "C" for BASIC, "?" for any other type, as the header summary shows.
char TypeLetter(std::uint8_t type);

// The addresses "SSSS,EEEE,RRRR" of a binary file, else the body length in bytes.
std::string AddressesText(const TapeFile& file);

// "полный", "неполный", then the count and first offsets of framing errors and of doubtful
// bytes, and the first lines noted in the listing, if any.
std::string StatusText(const TapeFile& file);

// The pilot tone's frequency in hertz, which tells the tape's speed ("1470"; castool writes
// 1470 Hz, the machine about 1570), or "-" when it is not known.
std::string PilotText(const TapeFile& file, int rate);

// "+" for a recording the right way up, "-" for one upside down.
const char* PolarityText(const TapeFile& file);

// JSON strings as every report writes them (console/json_text.h).
using console::JsonString;
// The tape name up to its first zero byte, as read (not yet escaped).
std::string_view ShownName(const TapeFile& file);
// `text` padded with spaces to `width` characters.
std::string Padded(const std::string& text, std::size_t width);
// "left", "right"... for JSON; "левый", "правый"... for the table.
const char* ChannelName(ChannelUsed channel);
const char* ChannelNameRu(ChannelUsed channel);

std::string ReportTable(const RecordingReport& report);
// `more`: further members of the top-level object, each led by ", ".
std::string ReportJson(std::span<const RecordingReport> reports, std::string_view more = {});

}  // namespace korvel::rescue
