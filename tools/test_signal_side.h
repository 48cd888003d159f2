#pragma once
// A whole cassette side as one recording: whatever comes before the files, then several tape
// files one after another, a gap between each two, written through the signal model in any
// audio format and condition; in stereo, the second channel made from the first or a side of
// its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/test_signal_audio.h"
#include "tools/test_signal_model.h"

namespace korvel::testsignal {

struct Side {
    std::vector<std::vector<std::uint8_t>> Files;  // LVT images, in order
    double FileGapSeconds = 2.0;   // between the end of one file and the start of the next
    std::size_t LeadSamples = 0;   // at the gap level before the first file (after what the
                                   // conditions put before the files), at the output rate
    float GapLevel = 1.0f;         // the level of every gap: +1 the first halves' level (as
                                   // castool and the machine hold it), -1 the other, 0 the
                                   // middle (where only hiss is left)
    HalfTiming Timing = HalfTiming::Castool();
    FileLayout Layout = FileLayout::Castool();
    Conditions Worn;
    AudioFormat Format;
    OtherChannel Other = OtherChannel::Same;  // when Format.Channels is 2
    std::uint64_t Seed = 1;
    // OtherChannel::Own: the second channel is a side of its own, in the same conditions,
    // holding OtherFiles (none: the same files) with its random choices drawn from OtherSeed,
    // so its damage falls at other moments. The shorter channel ends in silence.
    std::vector<std::vector<std::uint8_t>> OtherFiles;
    std::uint64_t OtherSeed = 2;
    double OtherHissSigma = -1;  // the second channel's hiss (below 0: the first's)
};

// Renders the side into frames of full-scale floats handed to `sink` in blocks. False, with
// the reason, when a file is not an LVT image (nothing rendered) or the sink refused.
bool RenderSide(const Side& side, const SignalRenderer::Sink& sink, std::string& error);

// Renders the side into an audio file at `path`.
bool WriteSide(const std::string& path, const Side& side, std::string& error);

// The side rendered at 8-bit resolution into memory, the samples of the first channel as an
// unsigned 8-bit file would hold them: for checks against the 8-bit readers. Empty when a
// file is not an LVT image.
std::vector<std::uint8_t> SideSamples8(const Side& side);

}  // namespace korvel::testsignal
