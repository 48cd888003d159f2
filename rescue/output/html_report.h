#pragma once
// The report of one recording as one self-contained HTML page: nothing is fetched (no network,
// no file beside it; the page forbids it itself), readable and printable in any current browser,
// a few hundred kilobytes for a whole side. It shows:
//   - the recording at a glance: the signal's envelope and where each tape file lies (pilot,
//     header, pause, body), coloured by status, each file a link to its card;
//   - a card per tape file: the report row, a histogram of the half periods in its body with
//     the short/long decision point, and a timeline of the body marking every doubtful byte,
//     framing error and damaged byte;
//   - the signal around each trouble spot (up to kSpotsPerFile a file and kSpotsPerPage in
//     all, so that a whole worn side stays a page of a few megabytes; the rest counted): the
//     smoothed, centred samples over the byte and a byte on either side, the bit grid with each
//     bit's value, the start and stop bits, the byte's value, its LVT offset and its place in
//     the recording in mm:ss.mmm and in samples.
// It is built from the same records as the table and the JSON, with the sketches of the
// channels decoded (ExtractOptions::Sketch); without a sketch the plots are left out.
#include <cstddef>
#include <string>

#include "rescue/output/report.h"

namespace korvel::rescue {

inline constexpr std::size_t kSpotsPerFile = 16;
inline constexpr std::size_t kSpotsPerPage = 200;

std::string ReportHtml(const RecordingReport& report);

}  // namespace korvel::rescue
