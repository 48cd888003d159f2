/*
 * Turns a program body into a listing in one of two forms and adds note lines for doubtful bytes
 * and structural flaws. BasicListing walks the lines that ReadBasicProgram found, while
 * SavedTextListing splits plain text itself. Both write through one ListingWriter, which chooses
 * between machine bytes and UTF-8 and gathers the text and the labels of noted lines until Take
 * moves them out. A line's text goes out before its note, and flaws of the whole body come last.
 */
#include "formats/listing.h"

#include <algorithm>
#include <cstdio>

#include "formats/basic_program.h"
#include "formats/basic_tokens.h"
#include "formats/koi7_text.h"
#include "formats/lvt.h"

namespace korvel::formats {
namespace {

// The mask keeps the value within a 16-bit address, so a sum that runs past FFFFh wraps: 10003h
// prints as "0003".
std::string Hex4Text(std::size_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

// Builds a listing in one form: lines, and notes made of parts joined by "; ".
class ListingWriter {
public:
    // The doubts are copied and sorted because NoteDoubts finds its range by binary search, while
    // callers may pass the offsets in any order.
    ListingWriter(ListingForm form, const ByteDoubts& doubts) : form_(form), doubts_(doubts) {
        std::sort(doubts_.Framing.begin(), doubts_.Framing.end());
        std::sort(doubts_.Doubtful.begin(), doubts_.Doubtful.end());
    }

    bool Raw() const { return form_ == ListingForm::Raw; }
    const char* LineEnd() const { return Raw() ? "\r\n" : "\n"; }
    std::string& Text() { return listing_.Text; }

    // One byte of text that is not a token: the machine's byte, or its character.
    void AppendByte(std::uint8_t byte) {
        if (Raw()) listing_.Text += static_cast<char>(byte);
        else listing_.Text += Koi7ToUtf8(std::span(&byte, 1), Koi7Escape::Braces);
    }
    void AppendAscii(std::string_view text) { listing_.Text += text; }

    // The doubts among the body bytes [from, to), as note parts.
    void NoteDoubts(std::vector<std::string>& parts, std::size_t from, std::size_t to) const {
        const auto list = [&parts, from, to](const char* one, const char* several,
                                             const std::vector<std::size_t>& offsets) {
            std::string part;
            std::size_t count = 0;
            // The range is half open, and offsets print as positions in the LVT image, 16 higher
            // than in the body. With offsets 2, 5, 9, 10 and the range 4 to 10, the part lists
            // "21, 25".
            for (auto it = std::lower_bound(offsets.begin(), offsets.end(), from);
                 it != offsets.end() && *it < to; ++it, ++count)
                part += (part.empty() ? "" : ", ") + std::to_string(*it + kBodyOffset);
            if (count != 0) parts.push_back((count == 1 ? one : several) + part);
        };
        list("ОШИБКА КАДРА В БАЙТЕ ", "ОШИБКИ КАДРА В БАЙТАХ ", doubts_.Framing);
        list("СОМНИТЕЛЬНЫЙ БАЙТ ", "СОМНИТЕЛЬНЫЕ БАЙТЫ ", doubts_.Doubtful);
    }

    // A note line; nothing when there are no parts. `label` names the line in Marked.
    void Note(const std::vector<std::string>& parts, std::string label) {
        if (parts.empty()) return;
        std::string note = "'! ";
        for (std::size_t i = 0; i < parts.size(); ++i) note += (i == 0 ? "" : "; ") + parts[i];
        // The note is composed in UTF-8 and converted as a whole for Raw. No line end is added
        // here, so callers write one after it whenever `parts` is not empty.
        listing_.Text += Raw() ? Utf8ToKoi7(note) : note;
        listing_.Marked.push_back(std::move(label));
    }

    // Moves the listing out, so this has to be the last call on the writer.
    Listing Take() { return std::move(listing_); }

private:
    ListingForm form_;
    ByteDoubts doubts_;
    Listing listing_;
};

}  // namespace

Listing BasicListing(std::span<const std::uint8_t> body, ListingForm form, const ByteDoubts& doubts) {
    ListingWriter out(form, doubts);
    const BasicProgram program = ReadBasicProgram(body);
    for (const BasicLineRecord& line : program.Lines) {
        std::vector<std::string> parts;
        if (line.HeaderCut) {
            parts.push_back("ФАЙЛ КОНЧИЛСЯ В НАЧАЛЕ СТРОКИ (БАЙТ " +
                            std::to_string(line.Offset + kBodyOffset) + ")");
            out.NoteDoubts(parts, line.Offset, body.size());
            // A cut header yields no line number to label the note with, so "#" and the image
            // position stand in: body offset 100 gives "#116". `parts` already holds the cut, so a
            // note is certain and its line end needs no test.
            out.Note(parts, std::string(1, '#').append(std::to_string(line.Offset + kBodyOffset)));
            out.AppendAscii(out.LineEnd());
            continue;
        }
        out.AppendAscii(std::to_string(line.Number) + " ");
        for (std::size_t i = 0; i < line.TextLength; ++i) {
            const std::uint8_t byte = body[line.TextOffset() + i];
            if (byte < kFirstToken) {
                out.AppendByte(byte);
            } else if (const std::string_view keyword = BasicKeyword(byte); !keyword.empty()) {
                out.AppendAscii(keyword);
            } else {
                char escape[8];
                // Spelled out in ASCII for both forms, since AppendByte would put the bare byte
                // into a Raw listing.
                std::snprintf(escape, sizeof escape, "{%02X}", byte);
                out.AppendAscii(escape);
            }
        }
        // The line is ended before its note is written, so the note gets a line of its own; the
        // line end after Note then closes that one.
        out.AppendAscii(out.LineEnd());
        out.NoteDoubts(parts, line.Offset, line.EndOffset());
        // A line cut off by the end of the body gets only this part; its link is compared only
        // when the line is terminated.
        if (!line.Terminated) parts.push_back("СТРОКА ОБОРВАНА: ФАЙЛ КОНЧИЛСЯ");
        else if (!line.LinkRight)
            parts.push_back("ССЫЛКА " + Hex4Text(line.Link) + ", А НЕ " +
                            Hex4Text(line.EndOffset() + kBasicTextAddress));
        if (!line.NumberAscends) parts.push_back("НОМЕР НЕ БОЛЬШЕ ПРЕДЫДУЩЕГО");
        out.Note(parts, std::to_string(line.Number));
        if (!parts.empty()) out.AppendAscii(out.LineEnd());
    }
    std::vector<std::string> parts;
    // When the end was found, doubts about the two bytes before TextEnd are noted for the whole
    // file, not for a line.
    if (!program.Ended) parts.push_back("КОНЕЦ ПРОГРАММЫ (НУЛЕВАЯ ССЫЛКА) НЕ НАЙДЕН");
    else out.NoteDoubts(parts, program.TextEnd - 2, program.TextEnd);
    if (program.NonZeroAfter != 0)
        parts.push_back("ПОСЛЕ КОНЦА ПРОГРАММЫ " + std::to_string(program.BytesAfter) +
                        " БАЙТ, ИЗ НИХ НЕ НУЛИ: " + std::to_string(program.NonZeroAfter));
    out.Note(parts, kWholeFileMark);
    if (!parts.empty()) out.AppendAscii(out.LineEnd());
    return out.Take();
}

Listing SavedTextListing(std::span<const std::uint8_t> body, ListingForm form, const ByteDoubts& doubts) {
    ListingWriter out(form, doubts);
    // Without a 1Ah, `end` equals the body's size, which the test after the loop uses to report
    // the missing end; an empty body gets that note too.
    const std::size_t end = static_cast<std::size_t>(
        std::find(body.begin(), body.end(), kTextEnd) - body.begin());
    // Pieces of text between line breaks: CR LF, or a lone CR or LF, as the console takes them.
    std::size_t at = 0, count = 0;
    const bool leading_break = end >= 2 && body[0] == '\r' && body[1] == '\n';
    while (at < end) {
        std::size_t stop = at;
        while (stop < end && body[stop] != '\r' && body[stop] != '\n') ++stop;
        std::size_t next = stop;
        if (next < end && body[next] == '\r') ++next;
        // CR LF is taken as one break, but LF CR as two, and a second LF stays behind as an empty
        // line. A piece that stops before `end` takes at least one break byte, so the loop moves
        // on even over empty lines.
        if (next < end && body[next] == '\n' && (next == stop || body[stop] == '\r')) ++next;
        // The skipped leading break is counted too, so an unnumbered line right after it is "#2"
        // in both forms.
        ++count;
        const bool skipped = count == 1 && leading_break && !out.Raw();
        if (!skipped) {
            for (std::size_t i = at; i < stop; ++i) out.AppendByte(body[i]);
            std::vector<std::string> parts;
            out.NoteDoubts(parts, at, next);
            std::size_t digits = at;
            while (digits < stop && body[digits] >= '0' && body[digits] <= '9') ++digits;
            const std::string label = digits > at
                ? std::string(body.begin() + static_cast<std::ptrdiff_t>(at),
                              body.begin() + static_cast<std::ptrdiff_t>(digits))
                : std::string(1, '#').append(std::to_string(count));
            // In Raw the body's own break is held back until after the note: the added CR LF ends
            // the text line and the original break ends the note. A piece without a note thus goes
            // out byte for byte.
            if (out.Raw()) {
                if (!parts.empty()) out.AppendAscii("\r\n");
                out.Note(parts, label);
                for (std::size_t i = stop; i < next; ++i) out.AppendByte(body[i]);
            } else {
                out.AppendAscii("\n");
                out.Note(parts, label);
                if (!parts.empty()) out.AppendAscii("\n");
            }
        }
        at = next;
    }
    if (end == body.size()) {
        std::vector<std::string> parts = {"КОНЕЦ ТЕКСТА (1A) НЕ НАЙДЕН"};
        out.Note(parts, kWholeFileMark);
        out.AppendAscii(out.LineEnd());
    }
    return out.Take();
}

}  // namespace korvel::formats
