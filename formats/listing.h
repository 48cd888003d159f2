#pragma once
// Listings of the machine's program files: a BASIC body (type D3) as the machine's LIST prints
// it, and the text a SAVE wrote (type EA). A line that holds a byte the reader doubts, or that
// is flawed in itself (a wrong link, a number out of order, cut by the end of the body), is
// followed by a note line of its own starting with "'!", which no listed line can start with
// (a listed line starts with its number). Flaws of the program as a whole (no end, bytes after
// it) get a note after the last line.
//
// Two forms: Unicode (UTF-8, Cyrillic for 60h-7Eh, "\n" line ends, every byte without a glyph
// as "{XX}") and Raw (the machine's own bytes and its "\r\n" line ends; the notes in its
// characters). In both, bytes EEh-FFh in a BASIC line, which are no keywords, show as "{EE}".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvel::formats {

enum class ListingForm : std::uint8_t { Unicode, Raw };

// Body offsets of the bytes the reader doubts, in any order.
struct ByteDoubts {
    std::vector<std::size_t> Framing;   // framing errors
    std::vector<std::size_t> Doubtful;  // framed right, but a bit close to its decision point
};

struct Listing {
    std::string Text;
    // The lines that got a note, by their BASIC line number (the text's leading number for
    // SAVE text, "#k" for its k-th line without one); "end" for a note on the whole file.
    std::vector<std::string> Marked;
};

inline constexpr const char* kWholeFileMark = "end";

Listing BasicListing(std::span<const std::uint8_t> body, ListingForm form, const ByteDoubts& doubts = {});

// The text up to the first 1Ah, as lines; the line break SAVE writes before the first line is
// left out in the Unicode form, so the text of a SAVE reads like the listing of its program.
Listing SavedTextListing(std::span<const std::uint8_t> body, ListingForm form,
                         const ByteDoubts& doubts = {});

}  // namespace korvel::formats
