/*
 * Builds the page of merged programs for one recording. MergedHtml picks the programs whose first
 * copy came from that recording and has Card write each one: a table, the list of copies with the
 * bytes each gave, and the coloured map from ByteMap. A copy's place in the program's From list is
 * its number throughout: Lenders refers to it, and both the list and the map take their colour
 * from it. CopyLink ties each copy back to its card in its own recording's report.
 */
#include "rescue/output/merged_html.h"

#include <algorithm>

#include "console/terminal_text.h"
#include "rescue/output/html_page.h"
#include "rescue/output/html_plots.h"

namespace korvel::rescue {
namespace {

constexpr int kMapWidth = 1000;
constexpr int kMapHeight = 40;
// Colours repeat after six copies, so the seventh has the colour of the first; data-copy still
// tells them apart.
constexpr std::size_t kColours = 6;  // the page's lend0 ... lend5

// The link to a copy's card, when its recording's page shows it: the page shows the channel
// whose files the recording kept.
std::string CopyLink(const CopyLabel& label, std::span<const RecordingReport> reports,
                     std::span<const std::filesystem::path> folders, std::size_t recording) {
    // An empty string means no link, and Card then shows the copy's name as plain text.
    if (label.Recording >= reports.size() || label.Recording >= folders.size()) return {};
    const std::vector<TapeFile>& files = reports[label.Recording].Result.Files;
    // Index counts from 1, so 0 names no file. The channel must match too, since the same number
    // on another channel would be a different file.
    if (label.Index == 0 || label.Index > files.size() || files[label.Index - 1].Channel != label.Channel)
        return {};
    // The paths are relative to the merged page, which lies one folder below its recording's
    // report; another recording's report is reached by going up two.
    const std::string page = label.Recording == recording
                                 ? std::string("../report.html")
                                 : "../../" + LinkPart(folders[label.Recording].filename().string()) +
                                       "/report.html";
    return page + Format("#file-%02zu", label.Index);
}

// The body as runs of bytes from one copy, each run coloured by its copy; doubtful bytes
// marked above them.
std::string ByteMap(const MergedProgram& program) {
    const TapeFile& file = program.File;
    // At least 1, so that an empty body does not divide by zero.
    const std::size_t body = std::max<std::size_t>(file.Body.size(), 1);
    // Map units per body byte: a body of 500 bytes gets 2 units a byte.
    const double scale = static_cast<double>(kMapWidth) / static_cast<double>(body);
    std::string svg = Format("<svg class=\"map\" viewBox=\"0 0 %d %d\" role=\"img\" "
                             "aria-label=\"откуда байты\">",
                             kMapWidth, kMapHeight);
    const std::vector<std::size_t>& lenders = program.Lenders;
    // Each pass takes the longest run with one lender: lenders 0, 0, 1 give bytes 0 to 1 and then
    // byte 2. `end` is one past the run and starts the next.
    for (std::size_t start = 0; start < lenders.size();) {
        std::size_t end = start + 1;
        while (end < lenders.size() && lenders[end] == lenders[start]) ++end;
        // The width has a floor of 1.5 units, as one byte of a 16000-byte body would be only
        // 0.0625 wide. data-from and data-to are LVT offsets, both inclusive, and data-copy counts
        // from 1.
        svg += Format("<rect class=\"lend%zu\" x=\"%s\" y=\"10\" width=\"%s\" height=\"%d\" data-copy=\"%zu\" "
                      "data-from=\"%zu\" data-to=\"%zu\"/>",
                      lenders[start] % kColours, Number(static_cast<double>(start) * scale).c_str(),
                      Number(std::max(static_cast<double>(end - start) * scale, 1.5)).c_str(),
                      kMapHeight - 12, lenders[start] + 1, kBodyOffset + start, kBodyOffset + end - 1);
        start = end;
    }
    for (std::uint32_t offset : file.Doubtful) {
        // Header bytes have no place on the map, and the unsigned subtraction below would wrap for
        // them.
        if (offset < kBodyOffset) continue;
        svg += Format("<rect class=\"doubtful\" x=\"%s\" y=\"0\" width=\"%s\" height=\"9\"><title>%u</title></rect>",
                      Number(static_cast<double>(offset - kBodyOffset) * scale).c_str(),
                      Number(std::max(scale, 2.0)).c_str(), offset);
    }
    return svg + "</svg>";
}

std::string Card(const MergeReport& merge, std::size_t p, std::span<const RecordingReport> reports,
                 std::span<const std::filesystem::path> folders, std::size_t recording) {
    const MergedProgram& program = merge.Programs[p];
    const TapeFile& file = program.File;
    // A file that is not complete is shown as doubtful when AllThere is set, otherwise as
    // incomplete.
    std::string card = Format("<section class=\"card merged %s\" id=\"merged-%02zu\" data-index=\"%zu\">",
                              file.Complete ? "complete" : program.AllThere ? "doubtful" : "incomplete",
                              p + 1, p + 1);
    card += Format("<h2>%02zu ", p + 1) + Html(page::EscapedName(file)) + " <small>" +
            Html(StatusText(file)) + "</small></h2><table class=\"row\">";
    const auto row = [&card](const char* label, const std::string& value) {
        card += std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>";
    };
    row("Тип", Format("%02Xh (%c)", file.Type, TypeLetter(file.Type)));
    row("Адреса/длина", AddressesText(file));
    row("Байт", std::to_string(file.LvtSize()));
    row("KC", MachineKcText(file));
    row("Состояние", Html(StatusText(file)));
    if (p < merge.LvtNames.size())
        row("Файл", Html(console::EscapeUtf8(std::filesystem::path(merge.LvtNames[p]).filename().string())));
    card += "</table><p>Копии и байты, взятые у каждой:</p><ul class=\"copies\">";
    for (std::size_t k = 0; k < program.From.size(); ++k) {
        // Lenders holds one copy number per body byte, so the count is the bytes taken from copy
        // k; a copy that gave none is still listed with 0.
        const std::size_t given = static_cast<std::size_t>(
            std::count(program.Lenders.begin(), program.Lenders.end(), k));
        // Mended may be shorter than From; a copy without an entry counts as 0.
        const std::size_t mended = k < program.Mended.size() ? program.Mended[k] : 0;
        const std::string link = CopyLink(program.From[k], reports, folders, recording);
        const std::string name = Html(CopyText(program.From[k], reports));
        // The swatch uses the same remainder as ByteMap, which makes the list serve as the map's
        // legend.
        card += Format("<li data-copy=\"%zu\"><span class=\"swatch lend%zu\"></span>", k + 1, k % kColours) +
                (link.empty() ? name : "<a href=\"" + link + "\">" + name + "</a>") +
                Format(": байт %zu, из них исправлено %zu</li>", given, mended);
    }
    card += "</ul><figure><figcaption>Тело: " + std::to_string(file.Body.size()) +
            " байт, цвет - копия, откуда взят байт; красное сверху - сомнительные</figcaption>" +
            ByteMap(program) + "</figure>";
    return card + "</section>";
}

}  // namespace

// A program goes by its first copy's recording, so it appears on one recording's page even when
// its copies come from several. Cards keep their number in the whole merge, so the numbers on a
// page may skip.
std::string MergedHtml(const MergeReport& merge, std::span<const RecordingReport> reports,
                       std::span<const std::filesystem::path> folders, std::size_t recording) {
    std::string cards;
    for (std::size_t p = 0; p < merge.Programs.size(); ++p)
        if (!merge.Programs[p].From.empty() && merge.Programs[p].From.front().Recording == recording)
            cards += Card(merge, p, reports, folders, recording) + "\n";
    // An empty result tells the caller that this recording has no merged programs to show.
    if (cards.empty()) return {};
    const std::string path = recording < reports.size() ? Html(console::EscapeUtf8(reports[recording].Path)) : "";
    return PageHead("korvel-extract: объединённые копии, " + path) +
           "<h1>Объединённые копии: " + path + "</h1><p><a href=\"../report.html\">отчёт записи</a></p>\n" +
           cards + PageTail();
}

}  // namespace korvel::rescue
