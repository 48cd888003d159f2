#include "tools/test_signal_side.h"

#include <cstring>

namespace korvel::testsignal {

namespace {
bool AllTapeImages(const Side& side, std::string& error) {
    for (const auto& file : side.Files) {
        if (file.size() < 16 || std::memcmp(file.data(), "LVOV/2.0/", 9) != 0) {
            error = "not an LVT tape image";
            return false;
        }
    }
    return true;
}
}  // namespace

bool RenderSide(const Side& side, const SignalRenderer::Sink& sink, std::string& error) {
    if (!AllTapeImages(side, error)) return false;
    // The two stages draw from seeds of their own, so jitter does not move the dropouts.
    HalfPeriodWriter halves(side.Timing, side.Layout, side.GapLevel, side.Worn, side.Seed);
    SignalRenderer renderer(side.Format.Rate, side.Format.Channels, side.Other, side.Worn,
                            side.Seed + 1, sink);
    for (std::size_t i = 0; i < side.Files.size(); ++i) {
        if (i > 0) halves.Gap(side.FileGapSeconds);
        halves.TapeFile(side.Files[i]);
        // One file at a time: a whole side's half periods need not be held at once.
        if (!renderer.Render(halves.Halves())) break;
        halves.Halves().clear();
    }
    if (!renderer.Finish()) {
        error = "the samples could not be written";
        return false;
    }
    return true;
}

bool WriteSide(const std::string& path, const Side& side, std::string& error) {
    if (!AllTapeImages(side, error)) return false;
    AudioFileWriter out;
    if (!out.Open(path, side.Format)) {
        error = out.Error();
        return false;
    }
    const bool rendered = RenderSide(
        side, [&](std::span<const float> s, std::size_t frames) { return out.Write(s, frames); },
        error);
    if (!rendered) {
        if (!out.Error().empty()) error = out.Error();
        out.Close();
        return false;
    }
    if (!out.Close()) {
        error = out.Error();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> SideSamples8(const Side& side) {
    std::vector<std::uint8_t> samples;
    const auto channels = static_cast<std::size_t>(side.Format.Channels == 2 ? 2 : 1);
    std::string error;
    RenderSide(
        side,
        [&](std::span<const float> s, std::size_t frames) {
            for (std::size_t i = 0; i < frames; ++i)
                samples.push_back(static_cast<std::uint8_t>(Quantise(s[i * channels], 8) + 128));
            return true;
        },
        error);
    return samples;
}

}  // namespace korvel::testsignal
