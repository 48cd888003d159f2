// korvel-extract's per-sample stages alone, in CPU time: the front end (with each version of
// its vector loops this machine runs) over one channel of stereo frames, and the channel
// decoder over what the front end handed on, with no hiss (as the 45-minute side holds), light
// hiss and hiss heavy enough that a bit's end is placed with its middle. The signal is a tape
// file of random bytes on castool's timing at 48 kHz; bytes processed are samples of the
// channel, so the rates compare with reading a file. And the samples reader's edge search
// alone, each version, over windows as wide as a clean line, light and heavy hiss ask for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rescue/decode/channel_decoder.h"
#include "rescue/decode/edge_search.h"
#include "rescue/signal/adaptive_front_end.h"
#include "tools/test_signal.h"

namespace {

using korvel::rescue::AdaptiveFrontEnd;
using korvel::rescue::ChannelDecoder;
using korvel::rescue::EdgeSearch;
using korvel::rescue::EdgeShape;
using korvel::rescue::FrontEndBlock;
using korvel::rescue::FrontEndKernels;
using korvel::rescue::Sample;

constexpr int kRate = 48000;
constexpr std::size_t kBlockFrames = 32768;

// Stereo frames: the tape on both channels, 16-bit, under hiss of `sigma` (2500: a tenth of
// the swing).
std::vector<Sample> MakeFrames(double sigma) {
    {
        korvel::testsignal::Timing timing;
        timing.ShortHigh = timing.ShortLow = 9;  // about 2.7 kHz halves at 48 kHz
        timing.LongHigh = timing.LongLow = 18;
        korvel::testsignal::SampleWriter writer({}, timing);
        std::mt19937 random(1);
        std::vector<std::uint8_t> lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', 0xD0,
                                         'B', 'E', 'N', 'C', 'H', ' ', 0x00, 0x40, 0xFF, 0x7F,
                                         0x00, 0x40};
        for (int i = 0; i < 0x4000; ++i) lvt.push_back(static_cast<std::uint8_t>(random()));
        writer.TapeFile(lvt);
        std::normal_distribution<double> hiss(0.0, sigma > 0 ? sigma : 1.0);
        std::vector<Sample> out;
        for (std::uint8_t s : writer.Samples()) {
            const double v = (s - 128) * 100.0;
            for (int channel = 0; channel < 2; ++channel) {
                const double h = sigma > 0 ? hiss(random) : 0.0;
                out.push_back(static_cast<Sample>(std::clamp(v + h, -32767.0, 32767.0)));
            }
        }
        return out;
    }
}

const std::vector<Sample>& Frames() {
    static const std::vector<Sample> frames = MakeFrames(2500.0);
    return frames;
}

void BM_FrontEnd(benchmark::State& state) {
    const std::vector<Sample>& frames = Frames();
    const std::size_t count = frames.size() / 2;
    FrontEndKernels kernels[4];
    const std::size_t have = std::min<std::size_t>(FrontEndKernels::Available(kernels, 4), 4);
    const auto version = static_cast<std::size_t>(state.range(0));
    if (version >= have) {
        state.SkipWithError("this machine lacks that version");
        return;
    }
    FrontEndBlock block;
    for (auto _ : state) {
        AdaptiveFrontEnd front(kRate, false, kernels[version]);
        for (std::size_t at = 0; at < count; at += kBlockFrames) {
            front.Process(frames.data() + 2 * at, std::min(kBlockFrames, count - at), 2, block);
            benchmark::DoNotOptimize(block.Halves.data());
        }
        front.Finish(block);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count));
    const char* const widths[] = {"plain loops", "128-bit", "256-bit", "512-bit"};
    state.SetLabel(widths[have - 1 - version]);
}
BENCHMARK(BM_FrontEnd)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ChannelDecoder(benchmark::State& state) {
    static const std::vector<Sample> clean = MakeFrames(0.0);
    static const std::vector<Sample> heavy = MakeFrames(5000.0);
    const std::vector<Sample>& frames = state.range(0) == 0 ? clean : state.range(0) == 1 ? Frames() : heavy;
    const std::size_t count = frames.size() / 2;
    // What the front end hands on, made once.
    std::vector<FrontEndBlock> blocks;
    AdaptiveFrontEnd front(kRate);
    for (std::size_t at = 0; at < count; at += kBlockFrames) {
        blocks.emplace_back();
        front.Process(frames.data() + 2 * at, std::min(kBlockFrames, count - at), 2, blocks.back());
    }
    blocks.emplace_back();
    front.Finish(blocks.back());
    std::size_t files = 0;
    for (auto _ : state) {
        ChannelDecoder decoder(5 * kRate, kRate);
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) decoder.Decode(blocks[i]);
        decoder.Finish(blocks.back());
        files = decoder.Files().size();
    }
    if (files != 1) state.SkipWithError("the file did not come back");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetLabel(state.range(0) == 0 ? "no hiss" : state.range(0) == 1 ? "light hiss" : "heavy hiss");
}
BENCHMARK(BM_ChannelDecoder)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One search after another over a line of random samples, each where the last one found its
// edge and a bit on, as a bit's end is sought; the reach (3 on a clean line, 6 to 12 in hiss,
// the widest a tone's edges ask for) and the version as given. Items are searches.
void BM_EdgeSearch(benchmark::State& state) {
    EdgeSearch versions[4];
    const std::size_t have = EdgeSearch::Available(versions, 4);
    const auto version = static_cast<std::size_t>(state.range(0));
    const auto reach = static_cast<std::size_t>(state.range(1));
    const bool paired = state.range(2) != 0;
    if (version >= have) {
        state.SkipWithError("this machine lacks that version");
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(-20000, 20000);
    std::vector<Sample> line(1 << 16);
    for (Sample& s : line) s = static_cast<Sample>(any(random));
    const EdgeShape shape{16, 8, 0};
    const EdgeSearch search = versions[version];
    constexpr std::size_t kMargin = 256;
    std::size_t at = kMargin;
    for (auto _ : state) {
        std::ptrdiff_t found = 0;
        if (paired) found = search.Paired(line.data() + at, reach, 32, shape, 1).WithRisingMiddle;
        else found = search.Clearest(line.data() + at, reach, shape, 1).Offset;
        at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + found) + 64;
        if (at + kMargin > line.size()) at = kMargin;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel(version + 1 == have ? "plain" : version + 2 == have ? "256-bit" : "512-bit");
}
BENCHMARK(BM_EdgeSearch)->ArgsProduct({{0, 1, 2}, {3, 6, 12, 48}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
