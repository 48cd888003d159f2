#pragma once
// The plots and small texts of the report's page (html_report.h), each an inline SVG or a
// piece of HTML built from the records alone: the strip of the whole recording, a body's
// histogram of half periods and its timeline, and the figure of the signal around one
// trouble spot. Sizes are in the page's units; the page scales them to its width.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rescue/output/report.h"
#include "rescue/output/signal_sketch.h"

namespace korvel::rescue::page {

// A doubtful byte or a framing error, by its LVT offset.
struct Trouble {
    std::uint32_t Offset = 0;
    bool Framing = false;
};

// The tape name as the report escapes it.
std::string EscapedName(const TapeFile& file);
// "file-01": a card's id; "spot-01-123": a trouble spot's.
std::string FileId(std::size_t index);
std::string SpotId(std::size_t index, std::uint32_t offset);
// "mm:ss.mmm", rounded to the millisecond.
std::string PreciseTime(std::uint64_t position, int rate);
// complete, doubtful, framing or incomplete: the page's colour for the file.
const char* StatusClass(const TapeFile& file);
// A byte's length in samples at the file's speed: eleven bits of four short halves.
double ByteSamples(const TapeFile& file);
// Where the name header ends, when it is known.
std::optional<std::uint64_t> HeaderEnd(const TapeFile& file);
// The end of a file in the recording: its last byte's end.
std::uint64_t FileEnd(const TapeFile& file);

// The whole recording: the envelope of `sketch` (none: no envelope) and each file's parts.
std::string Strip(const RecordingReport& report, const SignalSketch* sketch);
// The half periods in a file's body, with the short/long decision point.
std::string Histogram(const TapeFile& file, const SignalSketch& sketch);
// The body with its trouble spots (a link to each one plotted) and damaged bytes marked.
std::string Timeline(std::size_t index, const TapeFile& file, const std::vector<Trouble>& troubles,
                     const std::vector<bool>& plotted);
// The figure of one trouble spot: the samples, the bit grid, the caption; `mark` is the
// byte's place and margin (a margin below 0 is not known).
std::string SpotPlot(std::size_t index, const TapeFile& file, const Trouble& trouble,
                     const ByteMark& mark, const SignalSketch::Spot& spot, int rate);

}  // namespace korvel::rescue::page
