/*
 * Turns extraction results into a Russian table for one recording and a JSON document for any
 * number of them, both built from the same small cell helpers. ReportTable collects its rows as
 * text first, because column widths depend on all of them, while ReportJson appends as it goes.
 * The per-file vectors of a RecordingReport are matched to Result.Files by index and may be
 * shorter, so a size test precedes each access.
 */
#include "rescue/output/report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "console/json_text.h"
#include "console/terminal_text.h"
#include "engine/checksum.h"
#include "formats/basic_program.h"
#include "formats/koi7_text.h"
#include "rescue/output/listing_output.h"

namespace korvel::rescue {
namespace {

// Limits how many offsets or listing marks the table spells out for each list; the count beside
// them covers the whole list, and the JSON gives it in full.
constexpr std::size_t kOffsetsShown = 3;

}  // namespace

// The name takes up to six bytes and a zero byte ends it early, so a full name has no terminator
// and the length must travel with the view. The view points at the file's own bytes and must not
// outlive them.
std::string_view ShownName(const TapeFile& file) {
    std::size_t length = 0;
    while (length < 6 && file.Name[length] != 0) ++length;
    return {reinterpret_cast<const char*>(file.Name), length};
}

// Measures with Utf8Length and not size(), because a Cyrillic letter takes two bytes: "моно" is 8
// bytes but fills 4 places. Text already as wide as the column comes back uncut and with no space
// after it.
std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t length = console::Utf8Length(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

// These words go into the JSON, so they are part of its format. The return after the switch serves
// a value outside the enumeration.
const char* ChannelName(ChannelUsed channel) {
    switch (channel) {
    case ChannelUsed::Mono: return "mono";
    case ChannelUsed::Left: return "left";
    case ChannelUsed::Right: return "right";
    case ChannelUsed::Mix: return "mix";
    }
    return "mono";
}

// The wording for the Russian tables; it has to gain a case whenever ChannelName does.
const char* ChannelNameRu(ChannelUsed channel) {
    switch (channel) {
    case ChannelUsed::Mono: return "моно";
    case ChannelUsed::Left: return "левый";
    case ChannelUsed::Right: return "правый";
    case ChannelUsed::Mix: return "смесь";
    }
    return "моно";
}

namespace {

std::string NameText(const TapeFile& file) { return formats::TapeNameText(file.Name); }

}  // namespace

std::string PositionText(std::uint64_t position, int rate) {
    // Whole seconds and the tenth apart, so that no length of recording overflows.
    std::uint64_t seconds = 0, tenth = 0;
    // A rate of zero or less skips the division and leaves 00:00.0.
    if (rate > 0) {
        const auto per_second = static_cast<std::uint64_t>(rate);
        seconds = position / per_second;
        // Adding half the rate rounds to the nearest tenth. Position 100000 at rate 44100 is 2
        // seconds and 11800 samples: (118000 + 22050) / 44100 gives 3, so the text is 00:02.3.
        tenth = (position % per_second * 10 + per_second / 2) / per_second;
        // Rounding can reach a full second: a remainder of 43000 at 44100 gives 10 tenths, which
        // would print as two digits, so it is carried over.
        if (tenth == 10) ++seconds, tenth = 0;
    }
    // Minutes are not folded into hours, so 3661 seconds print as 61:01.0.
    char text[48];
    std::snprintf(text, sizeof text, "%02llu:%02llu.%llu",
                  static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60),
                  static_cast<unsigned long long>(tenth));
    return text;
}

std::string ChecksumText(const TapeFile& file) {
    const std::size_t first = 22 - kBodyOffset;  // LVT offset 22 within the body
    // A body that ends at or before the first counted byte gives 0; subtracting without the test
    // would wrap to a huge unsigned count.
    std::size_t count = file.Body.size() > first ? file.Body.size() - first : 0;
    if (const std::optional<BinaryAddresses> words = file.Addresses()) {
        // The end address is inclusive, hence the 1 added. Cutting the difference to 16 bits lets
        // a range run past FFFF: 0100 to 01FF is 256 bytes, and FFF0 to 000F is 32. The addition
        // comes after the cut, so a full 65536 is kept.
        const std::size_t announced = static_cast<std::uint16_t>(words->End - words->Start) + 1u;
        // The announced length can only lower the count: bytes after the announced end are left
        // out, and a body cut short is summed as far as it goes.
        if (announced < count) count = announced;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += file.Body[first + i];
    // The window's text: four digits, and the carries in front (counted in a byte, as the
    // window counts them) once there are any.
    const auto carries = static_cast<std::uint8_t>(sum >> 16);
    // A sum of 12345 hex has one carry, so 01 is put before 2345. Without carries the text is the
    // four digits alone.
    std::string text = carries != 0 ? Hex2(carries) : std::string();
    return text + Hex4(static_cast<std::uint16_t>(sum));
}

// BASIC programs have a checksum rule of their own in BasicKc; the other types use the plain sum
// of ChecksumText. Both the table and the JSON of a recording take the value from here, so they
// agree.
std::string MachineKcText(const TapeFile& file) {
    if (file.IsBasic()) return formats::KcText(formats::BasicKc(file.Body));
    return ChecksumText(file);
}

std::string BasicLinesText(const TapeFile& file) {
    return file.IsBasic() ? formats::LinesSummary(formats::ReadBasicProgram(file.Body)) : "-";
}

// An empty result covers two cases: the file has no listing, or its listing has no marks.
std::vector<std::string> MarkedLines(const TapeFile& file) {
    const std::optional<formats::Listing> listing = ListingOf(file, formats::ListingForm::Unicode);
    return listing ? listing->Marked : std::vector<std::string>();
}

char TypeLetter(std::uint8_t type) { return type == 0xD0 ? 'B' : type == 0xD3 ? 'C' : '?'; }

// Without addresses the cell holds the body length in decimal, which is why the column heading
// names both.
std::string AddressesText(const TapeFile& file) {
    if (const std::optional<BinaryAddresses> words = file.Addresses())
        return Hex4(words->Start) + ',' + Hex4(words->End) + ',' + Hex4(words->Run);
    return std::to_string(file.Body.size());
}

std::string StatusText(const TapeFile& file) {
    std::string text = file.Complete ? "полный" : "неполный";
    // Appends straight to `text` and adds nothing for an empty list. Offsets 10, 20, 30, 40 and 50
    // come out as "5 (10, 20, 30, ...)", so the reader sees the full count even when the list is
    // cut.
    const auto offsets = [&text](const char* what, const std::vector<std::uint32_t>& list) {
        if (list.empty()) return;
        text += std::string(", ") + what + ": " + std::to_string(list.size()) + " (";
        for (std::size_t i = 0; i < list.size() && i < kOffsetsShown; ++i) {
            if (i > 0) text += ", ";
            text += std::to_string(list[i]);
        }
        text += list.size() > kOffsetsShown ? ", ...)" : ")";
    };
    offsets("ошибки кадра", file.FramingErrors);
    offsets("сомнительные байты", file.Doubtful);
    const std::vector<std::string> marked = MarkedLines(file);
    if (!marked.empty()) {
        text += ", отмечено в листинге: " + std::to_string(marked.size()) + " (";
        // The mark for the file as a whole is not a line number, so it is shown as a word instead.
        for (std::size_t i = 0; i < marked.size() && i < kOffsetsShown; ++i)
            text += (i > 0 ? ", " : "") + (marked[i] == formats::kWholeFileMark ? "конец" : marked[i]);
        text += marked.size() > kOffsetsShown ? ", ...)" : ")";
    }
    return text;
}

std::string PilotText(const TapeFile& file, int rate) {
    // A zero half-length or an unusable rate gives a dash, which also keeps zero out of the
    // division below.
    if (file.ShortHalf16 == 0 || rate <= 0) return "-";
    // A period is two short halves: rate / (2 * ShortHalf16 / 16), rounded.
    const std::uint64_t hz = (std::uint64_t{static_cast<unsigned>(rate)} * 8 + file.ShortHalf16 / 2) /
                             file.ShortHalf16;
    // ShortHalf16 counts sixteenths of a sample. At rate 44100 a value of 160 means ten samples
    // for each half: (44100 * 8 + 80) / 160 gives 2205 Hz.
    return std::to_string(hz);
}

const char* PolarityText(const TapeFile& file) { return file.Inverted ? "-" : "+"; }

std::string ReportTable(const RecordingReport& report) {
    const Extraction& result = report.Result;
    std::string out = "Запись: " + console::EscapeUtf8(report.Path);
    // A recording that did not open has no header data or files to show, so one line with the
    // cause is its whole report.
    if (result.Result == Extraction::Outcome::CannotOpen)
        return out + ": не открывается (" + console::EscapeUtf8(result.Error) + ")\n";
    char info[96];
    std::snprintf(info, sizeof info, ", %d Гц, каналов: %d, канал: %s\n", result.Info.Rate,
                  result.Info.Channels, ChannelNameRu(result.Channel));
    out += info;
    if (result.Files.empty()) {
        out += "Файлов на ленте не найдено.\n";
    } else {
        // Each column is as wide as its widest cell and two spaces, and no narrower than its
        // usual width, so that rows line up whatever a name escapes to.
        constexpr std::size_t kColumns = 12;
        using Row = std::array<std::string, kColumns>;
        // The headings are a row like the others, so the same padding loop prints them.
        std::vector<Row> rows = {{" N", "Место", "Пилот", "П", "Имя", "Текст", "Т", "Адреса/длина",
                                  "Байт", "KC", "Строки", "Состояние"}};
        for (std::size_t i = 0; i < result.Files.size(); ++i) {
            const TapeFile& file = result.Files[i];
            char index[24];
            std::snprintf(index, sizeof index, "%02zu", i + 1);
            std::string status = StatusText(file);
            // A write error takes precedence over the unchanged note, so a row never carries both.
            if (i < report.WriteErrors.size() && !report.WriteErrors[i].empty())
                status += "; " + report.WriteErrors[i];
            else if (i < report.Unchanged.size() && report.Unchanged[i])
                status += "; уже записан, без изменений";
            rows.push_back({index, PositionText(file.Position, result.Info.Rate),
                            PilotText(file, result.Info.Rate), PolarityText(file),
                            console::EscapeCp866(ShownName(file)), NameText(file),
                            std::string(1, TypeLetter(file.Type)), AddressesText(file),
                            std::to_string(file.LvtSize()), MachineKcText(file),
                            BasicLinesText(file), status});
        }
        // The last width is 0 and stays unused: the status cell ends the row and is appended
        // without padding, which avoids trailing spaces.
        std::array<std::size_t, kColumns> widths = {4, 10, 6, 3, 8, 8, 3, 16, 8, 8, 16, 0};
        // Starts after the headings. A name shown in 10 characters widens its column from 8 to 12,
        // leaving two spaces before the next cell.
        for (std::size_t r = 1; r < rows.size(); ++r)  // the usual widths fit the headings
            for (std::size_t c = 0; c + 1 < kColumns; ++c)
                widths[c] = std::max(widths[c], console::Utf8Length(rows[r][c]) + 2);
        for (const Row& row : rows) {
            for (std::size_t c = 0; c + 1 < kColumns; ++c) out += Padded(row[c], widths[c]);
            out += row.back() + "\n";
        }
    }
    // A read failure is reported after the table, since files found before it are still listed
    // above.
    if (result.Result == Extraction::Outcome::ReadFailed)
        out += "Ошибка чтения записи: " + console::EscapeUtf8(result.Error) + "\n";
    if (result.Stopped) out += "Чтение остановлено до конца записи.\n";
    if (report.Reading) out += "Запись ещё читается: это файлы, найденные до сих пор.\n";
    for (const std::string& error : report.FolderErrors) out += console::EscapeUtf8(error) + "\n";
    return out;
}

// `more` is pasted in unchecked just before the final brace, so it must be empty or start with a
// comma, as the text from MergedJson does.
std::string ReportJson(std::span<const RecordingReport> reports, std::string_view more) {
    std::string out = "{\"recordings\": [";
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const RecordingReport& report = reports[r];
        const Extraction& result = report.Result;
        out += r == 0 ? "\n  {" : ",\n  {";
        out += "\"recording\": " + JsonString(report.Path);
        const char* outcome = result.Result == Extraction::Outcome::Read         ? "read"
                              : result.Result == Extraction::Outcome::CannotOpen ? "cannot_open"
                                                                                 : "read_failed";
        out += ", \"outcome\": \"" + std::string(outcome) + "\"";
        if (!result.Error.empty()) out += ", \"error\": " + JsonString(result.Error);
        if (result.Result != Extraction::Outcome::CannotOpen) {
            // What the header said and the channel read, which an unopened recording has not.
            out += ", \"rate\": " + std::to_string(result.Info.Rate);
            out += ", \"channels\": " + std::to_string(result.Info.Channels);
            out += ", \"channel\": \"" + std::string(ChannelName(result.Channel)) + "\"";
        }
        // This flag and "reading" are written only when true, so a consumer has to take a missing
        // member as false.
        if (result.Stopped) out += ", \"stopped\": true";
        if (report.Reading) out += ", \"reading\": true";
        if (!report.FolderErrors.empty()) {
            out += ", \"folder_errors\": [";
            for (std::size_t k = 0; k < report.FolderErrors.size(); ++k)
                out += (k == 0 ? "" : ", ") + JsonString(report.FolderErrors[k]);
            out += "]";
        }
        out += ", \"files\": [";
        for (std::size_t i = 0; i < result.Files.size(); ++i) {
            const TapeFile& file = result.Files[i];
            out += i == 0 ? "\n    {" : ",\n    {";
            // Numbers start at 1, as in the table, although the vectors are indexed from 0.
            out += "\"index\": " + std::to_string(i + 1);
            out += ", \"position\": \"" + PositionText(file.Position, result.Info.Rate) + "\"";
            // The exact sample goes beside the position text, which is rounded to a tenth of a
            // second.
            out += ", \"sample\": " + std::to_string(file.Position);
            char speed[32];
            // Converts sixteenths to samples: 163 becomes 10.1875 and prints as 10.19.
            std::snprintf(speed, sizeof speed, ", \"short_half\": %.2f", file.ShortHalf16 / 16.0);
            out += speed;
            out += ", \"name\": " + JsonString(console::EscapeCp866(ShownName(file)));
            out += ", \"name_text\": " + JsonString(NameText(file));
            out += ", \"type\": \"" + Hex2(file.Type) + "\"";
            out += ", \"letter\": \"" + std::string(1, TypeLetter(file.Type)) + "\"";
            if (const std::optional<BinaryAddresses> words = file.Addresses()) {
                out += ", \"start\": \"" + Hex4(words->Start) + "\", \"end\": \"" +
                       Hex4(words->End) + "\", \"run\": \"" + Hex4(words->Run) + "\"";
            }
            out += ", \"body_length\": " + std::to_string(file.Body.size());
            out += ", \"bytes\": " + std::to_string(file.LvtSize());
            out += ", \"kc\": \"" + MachineKcText(file) + "\"";
            if (file.IsBasic()) {
                const formats::BasicProgram program = formats::ReadBasicProgram(file.Body);
                out += ", \"lines\": " + std::to_string(program.Lines.size());
                // front() and back() need at least one line, so a program without lines has
                // "lines": 0 and no first or last number.
                if (!program.Lines.empty())
                    out += ", \"first_line\": " + std::to_string(program.Lines.front().Number) +
                           ", \"last_line\": " + std::to_string(program.Lines.back().Number);
            }
            // For these types the array is written even when empty, which tells "nothing marked"
            // apart from a type where marks do not apply.
            if (file.IsBasic() || file.Type == kTextType)
                out += ", \"marked_lines\": " + console::JsonStringArray(MarkedLines(file));
            out += std::string(", \"status\": \"") + (file.Complete ? "complete" : "incomplete") + "\"";
            out += ", \"framing_errors\": [";
            for (std::size_t k = 0; k < file.FramingErrors.size(); ++k)
                out += (k == 0 ? "" : ", ") + std::to_string(file.FramingErrors[k]);
            out += "], \"doubtful\": [";
            for (std::size_t k = 0; k < file.Doubtful.size(); ++k)
                out += (k == 0 ? "" : ", ") + std::to_string(file.Doubtful[k]);
            out += "]";
            out += ", \"pilot_hz\": " + (file.ShortHalf16 != 0 ? PilotText(file, result.Info.Rate) : "null");
            out += std::string(", \"polarity\": \"") + (file.Inverted ? "inverse" : "normal") + "\"";
            if (i < report.LvtNames.size())
                out += ", \"file\": " + JsonString(report.LvtNames[i]);
            // An empty name means no listing for this file, so the member is left out; the write
            // error below follows the same rule.
            if (i < report.ListingNames.size() && !report.ListingNames[i].empty())
                out += ", \"listing\": " + JsonString(report.ListingNames[i]);
            if (i < report.WriteErrors.size() && !report.WriteErrors[i].empty())
                out += ", \"write_error\": " + JsonString(report.WriteErrors[i]);
            if (i < report.Unchanged.size() && report.Unchanged[i]) out += ", \"unchanged\": true";
            out += "}";
        }
        // A recording without files closes its array on the same line; the outer array does
        // likewise when there are no recordings.
        out += result.Files.empty() ? "]}" : "\n  ]}";
    }
    out += reports.empty() ? "]" : "\n]";
    return out + std::string(more) + "}\n";
}

}  // namespace korvel::rescue
