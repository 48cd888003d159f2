#pragma once
// The report: one row per tape file, as a table for people or as JSON for programs. Names
// are escaped as korvel-convert prints them, so no tape byte reaches the terminal as a
// control character.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rescue/extraction.h"
#include "rescue/tape/tape_file.h"

namespace korvel::rescue {

struct RecordingReport {
    std::string Path;                  // as given on the command line
    Extraction Result;
    std::vector<std::string> LvtNames; // one per file: where it went (or would go)
    std::vector<std::string> WriteErrors; // one per file: empty, or why it was not written
    std::string PageError;                // why the HTML page was not written, when asked for
};

// "mm:ss.s" of a sample position; minutes grow past 99 as needed.
std::string PositionText(std::uint64_t position, int rate);

// The checksum text of the progress window for the file's data bytes (LVT offset 22 on; for
// a binary file at most the count its addresses announce).
std::string ChecksumText(const TapeFile& file);

// "B" for binary, "C" for BASIC, "?" for any other type, as the header summary shows.
char TypeLetter(std::uint8_t type);

// The addresses "SSSS,EEEE,RRRR" of a binary file, else the body length in bytes.
std::string AddressesText(const TapeFile& file);

// "полный", "неполный", then the count and first offsets of framing errors and of doubtful
// bytes, if any.
std::string StatusText(const TapeFile& file);

// The pilot tone's frequency in hertz, which tells the tape's speed ("1470"; castool writes
// 1470 Hz, the machine about 1570), or "-" when it is not known.
std::string PilotText(const TapeFile& file, int rate);

// "+" for a recording the right way up, "-" for one upside down.
const char* PolarityText(const TapeFile& file);

// The tape name up to its first zero byte, as read (not yet escaped).
std::string_view ShownName(const TapeFile& file);
// `text` padded with spaces to `width` characters.
std::string Padded(const std::string& text, std::size_t width);
// A JSON string of UTF-8 text.
std::string JsonString(std::string_view utf8);
// "left", "right"... for JSON; "левый", "правый"... for the table.
const char* ChannelName(ChannelUsed channel);
const char* ChannelNameRu(ChannelUsed channel);

std::string ReportTable(const RecordingReport& report);
// `more`: further members of the top-level object, each led by ", ".
std::string ReportJson(std::span<const RecordingReport> reports, std::string_view more = {});

}  // namespace korvel::rescue
