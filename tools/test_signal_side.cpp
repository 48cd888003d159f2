#include "tools/test_signal_side.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korvel::testsignal {

namespace {
bool AllTapeImages(const Side& side, std::string& error) {
    for (const auto* files : {&side.Files, &side.OtherFiles}) {
        for (const auto& file : *files) {
            if (file.size() < 16 || std::memcmp(file.data(), "LVOV/2.0/", 9) != 0) {
                error = "not an LVT tape image";
                return false;
            }
        }
    }
    return true;
}
}  // namespace

namespace {
using Images = std::vector<std::vector<std::uint8_t>>;

// The signal of a side, rendered a piece at a time: what comes before the files and the
// first file, then a file a call, then the end.
class SidePieces {
public:
    SidePieces(const Side& side, const Images& files, std::uint64_t seed, int channels,
               OtherChannel other, SignalRenderer::Sink sink)
        : files_(files),
          gap_seconds_(side.FileGapSeconds),
          // Whole samples as played: the renderer divides every half by the speed.
          lead_seconds_(static_cast<double>(side.LeadSamples) / side.Format.Rate * side.Worn.Speed),
          // The two stages draw from seeds of their own, so jitter does not move the dropouts.
          halves_(side.Timing, side.Layout, side.GapLevel, side.Worn, seed),
          renderer_(side.Format.Rate, channels, other, side.Worn, seed + 1, std::move(sink)) {}

    // False once the side is done; Ok() then says whether every sample was taken.
    bool Step() {
        if (done_) return false;
        if (next_ == 0 && !renderer_.Prelude()) return Stop(false);
        if (next_ == files_.size()) return Stop(renderer_.Finish());
        halves_.Gap(next_ > 0 ? gap_seconds_ : lead_seconds_);
        halves_.TapeFile(files_[next_++]);
        // One file at a time: a whole side's half periods need not be held at once.
        const bool taken = renderer_.Render(halves_.Halves());
        halves_.Halves().clear();
        return taken || Stop(false);
    }
    bool Ok() const { return ok_; }

private:
    bool Stop(bool ok) {
        ok_ = ok;
        done_ = true;
        return false;
    }
    const Images& files_;
    double gap_seconds_, lead_seconds_;
    HalfPeriodWriter halves_;
    SignalRenderer renderer_;
    std::size_t next_ = 0;
    bool done_ = false, ok_ = true;
};

// Frames of one mono side, kept until the other channel has as many.
struct Pending {
    std::vector<float> Samples;
    std::size_t At = 0;
    bool More = true;
    std::size_t Left() const { return Samples.size() - At; }
};

// Two mono sides side by side: each rendered a file ahead as needed, the frames handed on as
// soon as both channels have them; the channel that ends first goes on in silence.
bool RenderTwoSides(const Side& side, const SignalRenderer::Sink& sink) {
    constexpr std::size_t kBlock = 8192;
    Pending left, right;
    auto keep = [](Pending& p) {
        return [&p](std::span<const float> s, std::size_t frames) {
            p.Samples.insert(p.Samples.end(), s.begin(), s.begin() + static_cast<long>(frames));
            return true;
        };
    };
    const Images& other_files = side.OtherFiles.empty() ? side.Files : side.OtherFiles;
    SidePieces first(side, side.Files, side.Seed, 1, OtherChannel::Same, keep(left));
    Side other = side;
    if (side.OtherHissSigma >= 0) other.Worn.HissSigma = side.OtherHissSigma;
    SidePieces second(other, other_files, side.OtherSeed, 1, OtherChannel::Same, keep(right));
    std::vector<float> frames;
    frames.reserve(2 * kBlock);
    for (;;) {
        while (left.More && left.Left() < kBlock) left.More = first.Step();
        while (right.More && right.Left() < kBlock) right.More = second.Step();
        std::size_t n = std::min(left.More ? left.Left() : SIZE_MAX,
                                 right.More ? right.Left() : SIZE_MAX);
        if (n == SIZE_MAX) n = std::max(left.Left(), right.Left());
        n = std::min(n, kBlock);
        if (n == 0) break;
        frames.clear();
        for (std::size_t i = 0; i < n; ++i) {
            frames.push_back(i < left.Left() ? left.Samples[left.At + i] : 0.0f);
            frames.push_back(i < right.Left() ? right.Samples[right.At + i] : 0.0f);
        }
        if (!sink(frames, n)) return false;
        for (Pending* p : {&left, &right}) {
            p->At = std::min(p->Samples.size(), p->At + n);
            if (p->At > kBlock * 16) {
                p->Samples.erase(p->Samples.begin(), p->Samples.begin() + static_cast<long>(p->At));
                p->At = 0;
            }
        }
    }
    return first.Ok() && second.Ok();
}
}  // namespace

bool RenderSide(const Side& side, const SignalRenderer::Sink& sink, std::string& error) {
    if (!AllTapeImages(side, error)) return false;
    const bool two_sides = side.Format.Channels == 2 && side.Other == OtherChannel::Own;
    bool ok = true;
    if (two_sides) {
        ok = RenderTwoSides(side, sink);
    } else {
        SidePieces pieces(side, side.Files, side.Seed, side.Format.Channels, side.Other, sink);
        while (pieces.Step()) {
        }
        ok = pieces.Ok();
    }
    if (!ok) {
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
