/*
 * Turns tape files and a sketch of their signal into SVG text, from the whole recording down to a
 * single byte. Each plot derives a scale from the data to its fixed drawing size, keeping the
 * divisor above zero, and then appends shapes, later ones covering earlier ones. Positions are
 * samples in the recording, offsets are places in the file. Ids join the parts: the strip links to
 * files and the timeline to spots. Nothing is kept between calls.
 */
#include "rescue/output/html_plots.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "console/terminal_text.h"
#include "rescue/output/html_page.h"

namespace korvel::rescue::page {
namespace {

// The plots' sizes in the page's units (the page scales them to its width).
constexpr int kStripWidth = 1000;
// The files' lane takes what the envelope leaves: it starts at 82 and is 110 - 80 - 4 = 26 high,
// with 2 units free above and below.
constexpr int kStripHeight = 110;
constexpr int kEnvelopeHeight = 80;  // the files' lane lies under the envelope
constexpr int kTimelineWidth = 1000;
constexpr int kTimelineHeight = 36;
constexpr int kHistogramWidth = 480;
constexpr int kHistogramHeight = 130;
constexpr int kSpotWidth = 760;
constexpr int kSpotHeight = 140;
// A byte's length in short halves: eleven bits of four (the machine's start bits run a little
// longer, which a header's sixteen bytes add up to less than half a byte).
constexpr double kByteHalves = 44;

}  // namespace

// Not yet HTML text: Strip still passes the result through Html.
std::string EscapedName(const TapeFile& file) { return console::EscapeCp866(ShownName(file)); }

// `index` counts from 0 and the id from 1, so index 0 gives "file-01".
std::string FileId(std::size_t index) { return Format("file-%02zu", index + 1); }

// Timeline's links and SpotPlot's figure both take the id from here, so they agree: index 0 and
// offset 300 give "spot-01-300".
std::string SpotId(std::size_t index, std::uint32_t offset) {
    return Format("spot-%02zu-%" PRIu32, index + 1, offset);
}

std::string PreciseTime(std::uint64_t position, int rate) {
    if (rate <= 0) return "-";
    // Adding half the rate rounds to the nearest millisecond: position 100000 at rate 44100 gives
    // 100022050 / 44100 = 2268, shown as "00:02.268". Minutes run on past 59.
    const std::uint64_t ms = (position * 1000 + static_cast<std::uint64_t>(rate) / 2) /
                             static_cast<std::uint64_t>(rate);
    return Format("%02" PRIu64 ":%02" PRIu64 ".%03" PRIu64, ms / 60000, ms / 1000 % 60, ms % 1000);
}

// The first test that holds wins, so an incomplete file with framing errors is only "incomplete".
// The page's style colours by these words.
const char* StatusClass(const TapeFile& file) {
    if (!file.Complete) return "incomplete";
    if (!file.FramingErrors.empty()) return "framing";
    if (!file.Doubtful.empty()) return "doubtful";
    return "complete";
}

// ShortHalf16 counts sixteenths of a sample: 160 means a short half of 10 samples and a byte of
// 440. The floor of 16 keeps a byte at 44 samples or more, even where ShortHalf16 is 0.
double ByteSamples(const TapeFile& file) {
    return kByteHalves * std::max<std::uint32_t>(file.ShortHalf16, 16) / 16.0;
}

// A header position before the file's start counts as no header. Otherwise the end is reckoned
// from the byte length, not read from the signal.
std::optional<std::uint64_t> HeaderEnd(const TapeFile& file) {
    if (file.HeaderPosition < file.Position) return std::nullopt;
    return file.HeaderPosition + static_cast<std::uint64_t>(kHeaderBytes * ByteSamples(file));
}

// One byte past the last mark, else the header's end, else the start itself, which makes a file of
// no length.
std::uint64_t FileEnd(const TapeFile& file) {
    const double byte = ByteSamples(file);
    std::uint64_t end = HeaderEnd(file).value_or(file.Position);
    if (!file.Marks.empty()) end = file.Marks.back().Position + static_cast<std::uint64_t>(byte);
    return end;
}

std::string Strip(const RecordingReport& report, const SignalSketch* sketch) {
    const Extraction& result = report.Result;
    std::uint64_t length = sketch ? sketch->Length() : 0;
    if (result.Info.Frames > 0) length = std::max<std::uint64_t>(length, static_cast<std::uint64_t>(result.Info.Frames));
    // A file may reach past the sketch and the frame count. The largest of them all sets the
    // scale, so no file runs off the right edge.
    for (const TapeFile& file : result.Files) length = std::max(length, FileEnd(file));
    if (length == 0) length = 1;
    const double scale = kStripWidth / static_cast<double>(length);
    const double middle = kEnvelopeHeight / 2.0;
    std::string svg = Format("<svg class=\"strip\" viewBox=\"0 0 %d %d\" role=\"img\" "
                             "aria-label=\"запись целиком\">",
                             kStripWidth, kStripHeight);
    if (sketch && !sketch->Envelope().empty()) {
        const auto points = sketch->Envelope();
        // Starting at 1 keeps silence from causing a division by zero. The loudest point lands 40
        // - 2 = 38 units from the middle, 2 short of the edge.
        int peak = 1;
        for (const auto& point : points) peak = std::max({peak, std::abs(int{point.Low}), std::abs(int{point.High})});
        const double y_scale = (kEnvelopeHeight / 2.0 - 2) / peak;
        const double step = static_cast<double>(sketch->EnvelopeStretch()) * scale;
        // Along the highs, then back along the lows.
        std::string outline;
        // The outline is concatenated because Format cuts its text at 255 bytes.
        for (std::size_t i = 0; i < points.size(); ++i) {
            outline += i == 0 ? 'M' : 'L';
            outline += Number(static_cast<double>(i) * step) + ' ' + Number(middle - points[i].High * y_scale);
        }
        for (std::size_t i = points.size(); i-- > 0;) {
            outline += 'L';
            outline += Number(static_cast<double>(i) * step) + ' ' + Number(middle - points[i].Low * y_scale);
        }
        svg += "<path class=\"envelope\" d=\"" + outline + "Z\"/>";
    }
    for (std::size_t i = 0; i < result.Files.size(); ++i) {
        const TapeFile& file = result.Files[i];
        const auto x = [scale](std::uint64_t position) { return static_cast<double>(position) * scale; };
        const auto part = [&](const char* kind, std::uint64_t from, std::uint64_t to) {
            // An empty or backward stretch is left out. Any other is drawn at least 0.6 wide, so a
            // short part of a long recording still shows.
            if (to <= from) return;
            svg += Format("<rect class=\"%s\" x=\"%s\" y=\"%d\" width=\"%s\" height=\"%d\"/>", kind,
                          Number(x(from)).c_str(), kEnvelopeHeight + 2,
                          Number(std::max(x(to) - x(from), 0.6)).c_str(),
                          kStripHeight - kEnvelopeHeight - 4);
        };
        svg += "<a href=\"#" + FileId(i) + "\" class=\"file " + StatusClass(file) + "\"><title>" +
               Format("%02zu ", i + 1) + Html(EscapedName(file)) + " " +
               PositionText(file.Position, result.Info.Rate) + "</title>";
        // The pilot tone, the name header, the pause with the body's tone, the body.
        const std::optional<std::uint64_t> header_end = HeaderEnd(file);
        // Without a header the pilot reaches to the file's end, and the body, drawn later, covers
        // its share.
        part("pilot", file.Position, header_end ? file.HeaderPosition : FileEnd(file));
        if (header_end) {
            part("header", file.HeaderPosition, *header_end);
            if (!file.Marks.empty()) part("pause", *header_end, file.Marks.front().Position);
        }
        if (!file.Marks.empty()) part("body", file.Marks.front().Position, FileEnd(file));
        svg += "</a>";
    }
    return svg + "</svg>";
}

std::string Histogram(const TapeFile& file, const SignalSketch& sketch) {
    // Without marks there is no stretch to count, and without a short half no place for the
    // decision line.
    if (file.Marks.empty() || file.ShortHalf16 == 0) return {};
    const SignalSketch::Histogram bins =
        sketch.HalvesBetween(file.Marks.front().Position, FileEnd(file));
    const double half = file.ShortHalf16 / 16.0;
    // Reaches a little past three short halves, limited to the last bin. A short half of 10
    // samples asks for bins 1 to 34, each 480 / 35 = 13.7 units wide.
    const std::size_t shown = std::min<std::size_t>(SignalSketch::kHalfBins - 1,
                                                     static_cast<std::size_t>(half * 3.2) + 2);
    std::uint64_t top = 1;
    for (std::size_t bin = 1; bin <= shown; ++bin) top = std::max(top, bins[bin]);
    const double bar = static_cast<double>(kHistogramWidth) / static_cast<double>(shown + 1);
    const double height = kHistogramHeight - 18;
    std::string svg = Format("<svg class=\"histogram\" viewBox=\"0 0 %d %d\" role=\"img\" "
                             "aria-label=\"полупериоды тела\">",
                             kHistogramWidth, kHistogramHeight);
    for (std::size_t bin = 1; bin <= shown; ++bin) {
        const double h = height * static_cast<double>(bins[bin]) / static_cast<double>(top);
        svg += Format("<rect class=\"bar\" x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\"><title>%zu: %" PRIu64 "</title></rect>",
                      Number(static_cast<double>(bin) * bar).c_str(), Number(height - h).c_str(),
                      Number(std::max(bar - 1, 0.5)).c_str(), Number(h).c_str(), bin, bins[bin]);
    }
    // Short halves lie about one unit long, long ones about two: the decision between them.
    const double decision = 1.5 * half * bar;
    // A length in samples times `bar` gives x. For a short half of 10 the line stands at 15 *
    // 13.7, about 206, between the axis marks at 137 and 274.
    svg += Format("<line class=\"decision\" x1=\"%s\" x2=\"%s\" y1=\"0\" y2=\"%s\"/>",
                  Number(decision).c_str(), Number(decision).c_str(), Number(height).c_str());
    svg += Format("<text x=\"%s\" y=\"%d\" class=\"label\">граница %.1f</text>",
                  Number(decision + 3).c_str(), 12, 1.5 * half);
    for (double mark : {half, 2 * half})
        svg += Format("<text x=\"%s\" y=\"%d\" class=\"axis\">%.1f</text>", Number(mark * bar).c_str(),
                      kHistogramHeight - 3, mark);
    return svg + "</svg>";
}

std::string Timeline(std::size_t index, const TapeFile& file, const std::vector<Trouble>& troubles,
                     const std::vector<bool>& plotted) {
    // An empty body counts as 1 to keep the division valid. At 2000 bytes each gets 0.5 units, so
    // the marks below are widened to at least 1 or 2.
    const std::size_t body = std::max<std::size_t>(file.Body.size(), 1);
    const double scale = static_cast<double>(kTimelineWidth) / static_cast<double>(body);
    std::string svg = Format("<svg class=\"timeline\" viewBox=\"0 0 %d %d\" role=\"img\" "
                             "aria-label=\"тело файла\"><rect class=\"track\" x=\"0\" y=\"8\" "
                             "width=\"%d\" height=\"%d\"/>",
                             kTimelineWidth, kTimelineHeight, kTimelineWidth, kTimelineHeight - 16);
    // Bytes read over damage: a margin of nothing without a framing error of their own.
    for (std::size_t i = 0; i < file.Marks.size(); ++i) {
        if (file.Marks[i].Margin > 0) continue;
        svg += Format("<rect class=\"damage\" x=\"%s\" y=\"8\" width=\"%s\" height=\"%d\"/>",
                      Number(static_cast<double>(i) * scale).c_str(), Number(std::max(scale, 1.0)).c_str(),
                      kTimelineHeight - 16);
    }
    for (std::size_t t = 0; t < troubles.size(); ++t) {
        const Trouble& trouble = troubles[t];
        // An offset in the header has no place on the body's track and is put at 0. The test also
        // keeps the unsigned subtraction from wrapping.
        const double x = trouble.Offset >= kBodyOffset
                             ? static_cast<double>(trouble.Offset - kBodyOffset) * scale
                             : 0;
        const std::string mark = Format("<rect class=\"%s\" x=\"%s\" y=\"2\" width=\"%s\" height=\"%d\"><title>%" PRIu32 "</title></rect>",
                                        trouble.Framing ? "framing" : "doubtful", Number(x).c_str(),
                                        Number(std::max(scale, 2.0)).c_str(), kTimelineHeight - 4,
                                        trouble.Offset);
        // `plotted` runs parallel to `troubles` and must be as long. A trouble without a plot gets
        // no link, as it has no figure to lead to.
        svg += plotted[t] ? "<a href=\"#" + SpotId(index, trouble.Offset) + "\">" + mark + "</a>" : mark;
    }
    return svg + "</svg>";
}

std::string SpotPlot(std::size_t index, const TapeFile& file, const Trouble& trouble,
                     const ByteMark& mark, const SignalSketch::Spot& spot, int rate) {
    // The spot's own short half goes before the file's unless it is 0, and the result is at least
    // one sample.
    const double half = std::max<std::uint32_t>(spot.ShortHalf16 ? spot.ShortHalf16 : file.ShortHalf16, 16) / 16.0;
    const double from = static_cast<double>(spot.First);
    const double span = std::max(static_cast<double>(spot.Samples.size()) * spot.Step, 1.0);
    const double x_scale = kSpotWidth / span;
    int peak = 1;
    for (Sample s : spot.Samples) peak = std::max(peak, std::abs(int{s}));
    const double middle = kSpotHeight / 2.0 + 6;
    // The middle lies at 76 and the swing is at most 70 - 22 = 48, so the trace stays between 28
    // and 124, clear of the bit labels.
    const double y_scale = (kSpotHeight / 2.0 - 22) / peak;
    const auto x = [&](double position) { return (position - from) * x_scale; };

    std::string svg = Format("<svg viewBox=\"0 0 %d %d\" role=\"img\" aria-label=\"сигнал у байта\">",
                             kSpotWidth, kSpotHeight);
    // The byte itself, its start and stop bits shaded.
    const double start = static_cast<double>(mark.Position);
    // With a short half of 10 samples a bit takes 40, and the eleven bits of a byte 440.
    const double bit = 4 * half;
    svg += Format("<rect class=\"byte\" x=\"%s\" y=\"14\" width=\"%s\" height=\"%d\"/>",
                  Number(x(start)).c_str(), Number(11 * bit * x_scale).c_str(), kSpotHeight - 14);
    for (int b = 0; b < 11; ++b) {
        const double left = start + b * bit;
        const bool framing_bit = b == 0 || b >= 9;
        if (framing_bit)
            svg += Format("<rect class=\"frame-bit\" x=\"%s\" y=\"14\" width=\"%s\" height=\"%d\"/>",
                          Number(x(left)).c_str(), Number(bit * x_scale).c_str(), kSpotHeight - 14);
        svg += Format("<line class=\"grid\" x1=\"%s\" x2=\"%s\" y1=\"14\" y2=\"%d\"/>",
                      Number(x(left)).c_str(), Number(x(left)).c_str(), kSpotHeight);
        // The data bits follow the start bit least significant first: 41h is labelled S 1 0 0 0 0
        // 0 1 0 P P.
        const char* label = b == 0 ? "S" : b >= 9 ? "P" : ((spot.Value >> (b - 1)) & 1) ? "1" : "0";
        svg += Format("<text class=\"bit\" x=\"%s\" y=\"11\">%s</text>",
                      Number(x(left + bit / 2) - 3).c_str(), label);
    }
    svg += Format("<line class=\"grid\" x1=\"%s\" x2=\"%s\" y1=\"14\" y2=\"%d\"/>",
                  Number(x(start + 11 * bit)).c_str(), Number(x(start + 11 * bit)).c_str(), kSpotHeight);
    svg += Format("<line class=\"middle\" x1=\"0\" x2=\"%d\" y1=\"%s\" y2=\"%s\"/>", kSpotWidth,
                  Number(middle).c_str(), Number(middle).c_str());
    std::string points;
    for (std::size_t i = 0; i < spot.Samples.size(); ++i) {
        points += Number(static_cast<double>(i) * spot.Step * x_scale) + ',' +
                  std::to_string(static_cast<int>(middle - spot.Samples[i] * y_scale)) + ' ';
    }
    svg += "<polyline class=\"signal\" points=\"" + points + "\"/></svg>";

    const std::size_t body_at = trouble.Offset >= kBodyOffset ? trouble.Offset - kBodyOffset : 0;
    // The caption gives the value in the file's body, while the bit labels come from spot.Value.
    // An offset outside the body falls back to spot.Value here too.
    const std::uint8_t value = trouble.Offset >= kBodyOffset && body_at < file.Body.size()
                                   ? file.Body[body_at]
                                   : spot.Value;
    const std::string margin = mark.Margin < 0 ? std::string("-") : Format("%.2f", static_cast<double>(mark.Margin));
    // Format keeps at most 255 bytes and a Cyrillic letter takes two, so a longer caption has to
    // be measured against that.
    std::string caption = Format("смещение %" PRIu32 " (%04" PRIX32 "h): байт %02Xh, %s, запас %s; "
                                 "место %s, сэмпл %" PRIu64,
                                 trouble.Offset, trouble.Offset, value,
                                 trouble.Framing ? "ошибка кадра" : "сомнительный", margin.c_str(),
                                 PreciseTime(mark.Position, rate).c_str(), mark.Position);
    // The page's script finds its stops by the class `spot` and jumps to their ids. The plot and
    // caption are joined on outside Format because of its limit.
    return Format("<figure class=\"spot\" id=\"%s\" data-offset=\"%" PRIu32 "\" data-sample=\"%" PRIu64 "\">",
                  SpotId(index, trouble.Offset).c_str(), trouble.Offset, mark.Position) +
           svg + "<figcaption>" + caption + "</figcaption></figure>";
}

}  // namespace korvel::rescue::page
