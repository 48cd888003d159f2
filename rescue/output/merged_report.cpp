/*
 * Renders a finished merge twice, as a Russian table and as a JSON member, by walking the merged
 * programs in order. Within a program, From[k] and Mended[k] describe the same copy. LvtNames and
 * WriteErrors run parallel to Programs but may be shorter, so their index is tested before use.
 * Copy labels are resolved by index, so the reports must come in the order the labels were made
 * with.
 */
#include "rescue/output/merged_report.h"

#include <algorithm>
#include <cstdio>

#include "console/terminal_text.h"
#include "engine/checksum.h"

namespace korvel::rescue {
namespace {

// Recording counts from zero; a label past the last report shows "?" instead of reading outside
// the span.
std::string RecordingPath(const CopyLabel& label, std::span<const RecordingReport> reports) {
    return label.Recording < reports.size() ? reports[label.Recording].Path : "?";
}

// Pads to two digits at least: 2 gives "02" and 100 stays "100". The buffer has room for the 20
// digits of the largest 64-bit number.
std::string NumberText(std::size_t index) {
    char text[24];
    std::snprintf(text, sizeof text, "%02zu", index);
    return text;
}

// The object is left open, without its closing brace, so that MergedJson can close it at once for
// "merged_from" or first append the byte count for "mended".
std::string CopyJson(const CopyLabel& label, std::span<const RecordingReport> reports) {
    return "{\"recording\": " + JsonString(RecordingPath(label, reports)) +
           ", \"index\": " + std::to_string(label.Index) + ", \"channel\": \"" +
           ChannelName(label.Channel) + "\"";
}

}  // namespace

// A program that is not AllThere never matches, even when it lists the copy; with no programs the
// answer is false.
bool MergeReport::StandsFor(const CopyLabel& label) const {
    return std::any_of(Programs.begin(), Programs.end(), [&](const MergedProgram& program) {
        return program.AllThere && std::find(program.From.begin(), program.From.end(), label) != program.From.end();
    });
}

std::string CopyText(const CopyLabel& label, std::span<const RecordingReport> reports) {
    return console::EscapeUtf8(RecordingPath(label, reports)) + " #" + NumberText(label.Index) +
           " " + ChannelNameRu(label.Channel);
}

std::string MergedTable(const MergeReport& merge, std::span<const RecordingReport> reports) {
    if (merge.Programs.empty()) return "Копий одной программы не найдено.\n";
    std::string out = "Объединённые копии:\n";
    out += " N  Имя     Т  Адреса/длина    Байт    KC      Состояние\n";
    for (std::size_t p = 0; p < merge.Programs.size(); ++p) {
        const MergedProgram& program = merge.Programs[p];
        const TapeFile& file = program.File;
        // A merged program goes by the number of its first copy, so From must not be empty here:
        // front() of an empty vector is undefined.
        std::string row = Padded(NumberText(program.From.front().Index), 4) +
                          Padded(console::EscapeCp866(ShownName(file)), 8) +
                          Padded(std::string(1, TypeLetter(file.Type)), 3) +
                          Padded(AddressesText(file), 16) +
                          Padded(std::to_string(file.LvtSize()), 8) +
                          Padded(ChecksumText(file), 8) + StatusText(file);
        if (p < merge.WriteErrors.size() && !merge.WriteErrors[p].empty())
            row += "; " + merge.WriteErrors[p];
        out += row + "\n    копии:";
        for (std::size_t k = 0; k < program.From.size(); ++k)
            out += (k == 0 ? " " : ", ") + CopyText(program.From[k], reports);
        std::string mended;
        for (std::size_t k = 0; k < program.From.size(); ++k) {
            // Copies that mended nothing are dropped from this line, though the line above still
            // names them and the JSON lists them with 0 bytes.
            if (program.Mended[k] == 0) continue;
            mended += (mended.empty() ? " " : ", ") + std::to_string(program.Mended[k]) + " из " +
                      CopyText(program.From[k], reports);
        }
        // For counts 0 and 5 the line names only the second copy, with 5; when every count is 0 it
        // shows a plain 0.
        out += "\n    исправлено байт:" + (mended.empty() ? std::string(" 0") : mended) + "\n";
        if (p < merge.LvtNames.size())
            out += "    файл: " + console::EscapeUtf8(merge.LvtNames[p]) + "\n";
    }
    return out;
}

std::string MergedJson(const MergeReport& merge, std::span<const RecordingReport> reports) {
    // Starts with a comma because the text continues an object that already has a member, which is
    // the form ReportJson expects in `more`.
    std::string out = ", \"merged\": [";
    for (std::size_t p = 0; p < merge.Programs.size(); ++p) {
        const MergedProgram& program = merge.Programs[p];
        const TapeFile& file = program.File;
        out += p == 0 ? "\n  {" : ",\n  {";
        out += "\"index\": " + std::to_string(program.From.front().Index);
        out += ", \"name\": " + JsonString(console::EscapeCp866(ShownName(file)));
        out += ", \"type\": \"" + Hex2(file.Type) + "\"";
        out += ", \"letter\": \"" + std::string(1, TypeLetter(file.Type)) + "\"";
        // Without addresses the three members are left out altogether, not written as null.
        if (const std::optional<BinaryAddresses> words = file.Addresses()) {
            out += ", \"start\": \"" + Hex4(words->Start) + "\", \"end\": \"" + Hex4(words->End) +
                   "\", \"run\": \"" + Hex4(words->Run) + "\"";
        }
        out += ", \"body_length\": " + std::to_string(file.Body.size());
        out += ", \"bytes\": " + std::to_string(file.LvtSize());
        out += ", \"kc\": \"" + ChecksumText(file) + "\"";
        out += std::string(", \"status\": \"") + (file.Complete ? "complete" : "incomplete") + "\"";
        out += ", \"merged_from\": [";
        for (std::size_t k = 0; k < program.From.size(); ++k)
            out += (k == 0 ? "" : ", ") + CopyJson(program.From[k], reports) + "}";
        out += "], \"mended\": [";
        for (std::size_t k = 0; k < program.From.size(); ++k)
            out += (k == 0 ? "" : ", ") + CopyJson(program.From[k], reports) +
                   ", \"bytes\": " + std::to_string(program.Mended[k]) + "}";
        out += "], \"doubtful\": [";
        for (std::size_t k = 0; k < file.Doubtful.size(); ++k)
            out += (k == 0 ? "" : ", ") + std::to_string(file.Doubtful[k]);
        out += "]";
        if (p < merge.LvtNames.size()) out += ", \"file\": " + JsonString(merge.LvtNames[p]);
        if (p < merge.WriteErrors.size() && !merge.WriteErrors[p].empty())
            out += ", \"write_error\": " + JsonString(merge.WriteErrors[p]);
        out += "}";
    }
    // An empty list closes on its own line as "[]"; otherwise the bracket goes below the last
    // program.
    return out + (merge.Programs.empty() ? "]" : "\n]");
}

}  // namespace korvel::rescue
