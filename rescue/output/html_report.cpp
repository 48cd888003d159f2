/*
 * Builds a recording's page by appending HTML to one string, top to bottom. ReportHtml writes the
 * head and the parts about the whole recording, then calls Card for each tape file in order. Card
 * writes the table, gathers the file's troubles, asks SpotOf for the signal kept around each one,
 * and ends with the listing. The cards share one count of plots left, passed by reference, so
 * earlier files draw on it first. Without a sketch the tables and listings still appear and only
 * the plots drop out.
 */
#include "rescue/output/html_report.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "console/terminal_text.h"
#include "rescue/output/html_page.h"
#include "rescue/output/html_plots.h"
#include "rescue/output/listing_output.h"

namespace korvel::rescue {
namespace {

using namespace page;

// A channel without a sketch of its own falls back to the first one kept, and null comes back when
// there are none. The pointer is borrowed from `result`.
const SignalSketch* SketchOf(const Extraction& result, ChannelUsed channel) {
    for (const ChannelSketch& sketch : result.Sketches)
        if (sketch.Channel == channel) return sketch.Sketch.get();
    return result.Sketches.empty() ? nullptr : result.Sketches.front().Sketch.get();
}

// A header byte's margin is not kept: the plot's caption says so.
constexpr float kMarginUnknown = -1.0f;

// Where the byte at LVT offset `offset` began in the recording and the spot of the signal
// there, with its margin; nothing where no spot was kept. A body byte's place is its mark; a
// header byte's is reckoned from where the header began (the type at offset 9 by its first
// copy), and the spot nearest it within half a byte is its own.
std::optional<std::pair<ByteMark, const SignalSketch::Spot*>> SpotOf(const TapeFile& file,
                                                                     std::uint32_t offset,
                                                                     const SignalSketch& sketch) {
    if (offset >= kBodyOffset) {
        const std::size_t at = offset - kBodyOffset;
        // Marks may be shorter than the body offsets asked for, so a byte without a mark gets no
        // plot.
        if (at >= file.Marks.size()) return std::nullopt;
        const SignalSketch::Spot* spot = sketch.SpotAt(file.Marks[at].Position);
        if (!spot) return std::nullopt;
        return std::pair{file.Marks[at], spot};
    }
    // A header position before the file's own start cannot be reckoned from, so header bytes then
    // get no plot.
    if (file.HeaderPosition < file.Position) return std::nullopt;
    const double byte = ByteSamples(file);
    // Offset 9 is looked for at the header's start itself, any other header offset that many byte
    // lengths after it.
    const std::size_t copy = offset == 9 ? 0 : offset;
    const auto guess = file.HeaderPosition + static_cast<std::uint64_t>(static_cast<double>(copy) * byte);
    // The reach is half a byte, so that a neighbour's spot is not taken: with a byte of 396
    // samples, up to 198 from the guess.
    const SignalSketch::Spot* spot = sketch.SpotNear(guess, static_cast<std::uint64_t>(byte / 2));
    if (!spot) return std::nullopt;
    ByteMark mark;
    mark.Position = spot->BytePosition;
    // A framing error gets margin 0; any other header byte gets the negative value that SpotPlot
    // takes as not known.
    mark.Margin = spot->FramingError ? 0.0f : kMarginUnknown;
    return std::pair{mark, spot};
}

// Merges both lists in offset order, so when the plots run out it is the file's lowest offsets
// that have them.
std::vector<Trouble> TroublesOf(const TapeFile& file) {
    std::vector<Trouble> all;
    for (std::uint32_t offset : file.FramingErrors) all.push_back({offset, true});
    for (std::uint32_t offset : file.Doubtful) all.push_back({offset, false});
    std::sort(all.begin(), all.end(),
              [](const Trouble& a, const Trouble& b) { return a.Offset < b.Offset; });
    return all;
}

// `value` goes in as it stands, so callers must pass text through Html first where it can hold
// markup.
std::string Row(const char* label, const std::string& value) {
    return std::string("<tr><th>") + label + "</th><td>" + value + "</td></tr>";
}

// The listing of a BASIC program or a SAVE text, as the listing beside the file holds it: each
// note the listing makes ('! ...) and the line it is about marked.
std::string ListingBlock(const TapeFile& file) {
    const std::optional<formats::Listing> listing = ListingOf(file, formats::ListingForm::Unicode);
    if (!listing) return {};
    std::vector<std::string> lines;
    std::string_view text = listing->Text;
    while (!text.empty()) {
        // A last line without a newline is kept whole, and a closing newline adds no empty line:
        // "A\nB\n" and "A\nB" both give two lines.
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    std::string out = "<details class=\"listing\" open><summary>Листинг (" +
                      std::to_string(lines.size()) + " строк)</summary><pre>";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The tests read the raw line, before Html can change its characters. With two notes in a
        // row both are notes, and only the line before the first is marked as noted.
        const bool note = lines[i].starts_with("'!");
        const bool noted = !note && i + 1 < lines.size() && lines[i + 1].starts_with("'!");
        const std::string line = Html(lines[i]);
        out += note ? "<span class=\"note\">" + line + "</span>\n"
               : noted ? "<span class=\"noted\">" + line + "</span>\n"
                       : line + "\n";
    }
    return out + "</pre></details>";
}

// `budget` is the number of plots left for the whole page; each spot plotted here lowers it for
// the cards that follow.
std::string Card(const RecordingReport& report, std::size_t index, std::size_t& budget) {
    const Extraction& result = report.Result;
    const TapeFile& file = result.Files[index];
    const int rate = result.Info.Rate;
    const SignalSketch* sketch = SketchOf(result, file.Channel);
    std::string card = "<section class=\"card " + std::string(StatusClass(file)) + "\" id=\"" +
                       FileId(index) + "\" data-index=\"" + std::to_string(index + 1) + "\">";
    card += Format("<h2>%02zu ", index + 1) + Html(EscapedName(file)) + " <small>" +
            Html(StatusText(file)) + "</small></h2>";
    card += "<table class=\"row\">";
    card += Row("Место", PositionText(file.Position, rate) + " (сэмпл " + std::to_string(file.Position) + ")");
    // ShortHalf16 counts sixteenths of a sample: 144 is shown as 9.00.
    card += Row("Пилот", PilotText(file, rate) + " Гц, короткий полупериод " +
                             Format("%.2f", file.ShortHalf16 / 16.0) + " сэмпла");
    card += Row("Полярность", PolarityText(file));
    card += Row("Канал", ChannelNameRu(file.Channel));
    card += Row("Имя", Html(EscapedName(file)));
    card += Row("Тип", Format("%02Xh (%c)", file.Type, TypeLetter(file.Type)));
    card += Row("Адреса/длина", AddressesText(file));
    card += Row("Байт", std::to_string(file.LvtSize()));
    card += Row("KC", MachineKcText(file));
    card += Row("Состояние", Html(StatusText(file)));
    if (index < report.LvtNames.size())
        card += Row("Файл", Html(console::EscapeUtf8(report.LvtNames[index])));
    card += "</table>";

    const std::vector<Trouble> troubles = TroublesOf(file);
    // Runs parallel to `troubles`; Timeline uses it to link only the spots that have a plot on the
    // page.
    std::vector<bool> plotted(troubles.size(), false);
    std::string spots;
    std::size_t shown = 0;
    // With no sketch the loop does not run, `shown` stays 0 and every trouble is counted as left
    // without a plot.
    for (std::size_t t = 0; t < troubles.size() && sketch; ++t) {
        if (shown == kSpotsPerFile || budget == 0) continue;
        const auto found = SpotOf(file, troubles[t].Offset, *sketch);
        if (!found) continue;
        spots += SpotPlot(index, file, troubles[t], found->first, *found->second, rate);
        plotted[t] = true;
        ++shown;
        --budget;
    }
    if (sketch) {
        card += "<div class=\"plots\"><figure><figcaption>Полупериоды тела (в сэмплах; подсчёт в каждом восьмом отрезке)</figcaption>" +
                Histogram(file, *sketch) + "</figure>";
        card += "<figure><figcaption>Тело: " + std::to_string(file.Body.size()) +
                " байт; красное - ошибки кадра, оранжевое - сомнительные, серое - повреждение</figcaption>" +
                Timeline(index, file, troubles, plotted) + "</figure></div>";
    }
    // The plots were collected apart because the timeline, which stands above them, needs
    // `plotted` filled in first.
    card += spots;
    card += ListingBlock(file);
    // Counts troubles past either limit as well as those with no signal kept: 20 troubles with 16
    // plotted leave 4.
    if (shown < troubles.size())
        card += "<p class=\"more\">Ещё мест без графика: " + std::to_string(troubles.size() - shown) + "</p>";
    return card + "<p><a href=\"#top\">к началу</a></p></section>";
}

}  // namespace

std::string ReportHtml(const RecordingReport& report) {
    const Extraction& result = report.Result;
    const std::string path = Html(console::EscapeUtf8(report.Path));
    std::string page = PageHead("korvel-extract: " + path);
    page += "<h1>Запись: " + path + "</h1>";
    // Nothing was decoded, so the page ends here with the error alone.
    if (result.Result == Extraction::Outcome::CannotOpen)
        return page + "<p>Не открывается: " + Html(console::EscapeUtf8(result.Error)) + "</p>" + PageTail();
    page += Format("<p>%d Гц, каналов: %d, канал: %s; файлов: %zu</p>", result.Info.Rate,
                   result.Info.Channels, ChannelNameRu(result.Channel), result.Files.size());
    // A read failure does not end the page: the files found are still shown below the message.
    if (result.Result == Extraction::Outcome::ReadFailed)
        page += "<p class=\"error\">Ошибка чтения записи: " + Html(console::EscapeUtf8(result.Error)) + "</p>";
    page += Strip(report, SketchOf(result, result.Channel)) + "\n";
    // One count for all cards: 200 plots at 16 a file serve twelve full files and 8 spots of a
    // thirteenth.
    std::size_t budget = kSpotsPerPage;
    for (std::size_t i = 0; i < result.Files.size(); ++i) page += Card(report, i, budget) + "\n";
    if (result.Files.empty()) page += "<p>Файлов на ленте не найдено.</p>";
    return page + PageTail();
}

}  // namespace korvel::rescue
