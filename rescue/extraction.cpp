#include "rescue/extraction.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "rescue/audio/block_reader.h"
#include "rescue/decode/channel_decoder.h"
#include "rescue/signal/adaptive_front_end.h"
#include "rescue/signal/channel_front_end.h"

namespace korvel::rescue {
namespace {

constexpr std::size_t kBlockFrames = 32768;
// A channel decoder gives a block's events as late as the next block, and a pilot tone's lock
// (dated where the tone began) a few hundred periods into it: every event still to come lies
// past this many frames before what the decoder has been fed. So the other channel must have
// read this far past a file before a copy it has not begun is ruled out.
constexpr std::uint64_t kEventsSettled = 4 * kBlockFrames;

std::unique_ptr<ChannelDecoder> MakeDecoder(const AudioInfo& info) {
    return std::make_unique<ChannelDecoder>(kMaxPauseSeconds * static_cast<std::uint64_t>(info.Rate),
                                            info.Rate);
}

unsigned CoresOf(const ExtractOptions& options) {
    return options.Cores > 0 ? options.Cores : std::thread::hardware_concurrency();
}

// A sketch of the channel `decoder` reads, when the options ask for one, one of `passes` whose
// front ends run on `threads` (see SpareCores): what the front end's blocks are to be shown
// to, if anything. On the decoder's thread the envelope would cost it, the slowest step of a
// pass, about a sixth more time: it is made of the blocks on the front end's walk, where that
// has a thread of its own and time to spare, or else on a thread of its own, from copies,
// where a core is left for that.
BlockWatch SketchChannel(const ExtractOptions& options, unsigned passes, FrontEndThreads threads,
                         ChannelUsed channel, ChannelDecoder& decoder, Extraction& result) {
    if (!options.Sketch) return {};
    using From = SignalSketch::EnvelopeFrom;
    const From from = threads == FrontEndThreads::Three           ? From::Elsewhere
                      : CoresOf(options) >= 4 * passes + 1 ? From::OwnThread
                                                           : From::Decoder;
    auto sketch = std::make_shared<SignalSketch>(from);
    decoder.Observe(sketch.get());
    SignalSketch* fed = sketch.get();
    result.Sketches.push_back({channel, std::move(sketch)});
    if (from != From::Elsewhere) return {};
    return [fed](const FrontEndBlock& block) { fed->EnvelopeSamples(block.View()); };
}

}  // namespace

namespace {

// The polarity is found from the start bits; --inverse says what it is instead. Either way
// the reading is the same, since the decoder goes by the lengths of the halves alone.
void ForcePolarity(const ExtractOptions& options, std::vector<TapeFile>& files) {
    if (!options.Inverse) return;
    for (TapeFile& file : files) file.Inverted = true;
}

// Files a channel's decoder has just finished, with what the run knows of them.
std::vector<TapeFile> TakeFresh(ChannelDecoder& decoder, ChannelUsed channel,
                                const ExtractOptions& options) {
    std::vector<TapeFile> files = decoder.TakeFiles();
    for (TapeFile& file : files) file.Channel = channel;
    ForcePolarity(options, files);
    return files;
}

// The threads each of `passes` passes may run its front end on: a core each for the block
// reader, every pass and every thread of every front end. The stages apart first, since
// together they are the slowest step of a pass; with a core for a second reading thread
// too (see SecondReading), all three apart.
FrontEndThreads SpareCores(const ExtractOptions& options, unsigned passes) {
    const unsigned cores = CoresOf(options);
    if (cores >= 4 * passes + 2) return FrontEndThreads::Three;
    if (cores >= 3 * passes + 1) return FrontEndThreads::Two;
    if (cores >= 2 * passes + 1) return FrontEndThreads::One;
    return FrontEndThreads::None;
}

// The recording opened a second time, for a second thread that reads every other block, when
// a core is left for it beside the passes' front ends and decoders: one thread's copies out of
// the file would be as slow as a stage of a pass. Standard input is not opened again: a copy of
// its descriptor would share its place in the file.
std::unique_ptr<AudioSource> SecondReading(const std::string& path, const AudioSource& source,
                                           const ExtractOptions& options, unsigned passes) {
    if (path == "-" || !source.Seekable() || CoresOf(options) < 3 * passes + 2) return nullptr;
    std::string error;
    std::unique_ptr<AudioSource> second = AudioSource::Open(path, error);
    if (!second || !second->Seekable() || second->Info().Frames != source.Info().Frames ||
        second->Info().Channels != source.Info().Channels)
        return nullptr;
    return second;
}

bool StopAsked(const ExtractHooks& hooks) {
    return hooks.Stop && hooks.Stop->load(std::memory_order_relaxed);
}

// Called after each block a pass has fed its decoder, with the frames read so far, and once
// more after the decoder is finished.
using AfterBlock = std::function<void(std::uint64_t read_to, bool ended)>;

// Takes the blocks of `reader` meant for `consumer` to their end through a front end into
// `decoder` and finishes it. False when a read failed.
bool DecodeChannel(BlockReader& reader, std::size_t consumer, std::size_t channels,
                   ChannelPick pick, FrontEndThreads threads, int rate, ChannelDecoder& decoder,
                   const ExtractHooks& hooks, std::atomic<std::uint64_t>* frames_done,
                   const AfterBlock& after_block, BlockWatch watch) {
    ChannelFrontEnd front(reader, consumer, channels, pick, std::make_unique<AdaptiveFrontEnd>(rate),
                          threads, std::move(watch));
    std::uint64_t read_to = 0;
    for (;;) {
        const ChannelFrontEnd::Output block = front.Next();
        if (block.Frames == 0 || StopAsked(hooks)) {
            if (block.Frames == 0) {
                decoder.Finish(*block.Block);
            } else {
                // A pass stopped before the end leaves the reader, which would otherwise wait
                // for it while the other pass reads on; the file being read ends here.
                front.Leave();
                decoder.Finish(FrontEndBlock{});
            }
            after_block(read_to, true);
            return !block.Failed;
        }
        decoder.Decode(*block.Block);
        read_to += block.Frames;
        if (read_to > kEventsSettled) decoder.SettleTo(read_to - kEventsSettled);
        if (frames_done) frames_done->fetch_add(block.Frames, std::memory_order_relaxed);
        after_block(read_to, false);
    }
}

// A file into the result, and to the hook.
void Keep(Extraction& result, const ExtractHooks& hooks, TapeFile file) {
    if (hooks.FileDone) hooks.FileDone(file);
    result.Files.push_back(std::move(file));
}

// The channel most of the files were kept from; the first on a tie.
ChannelUsed MostKept(const std::vector<TapeFile>& files) {
    std::size_t right = 0;
    for (const TapeFile& file : files) right += file.Channel == ChannelUsed::Right ? 1 : 0;
    return right * 2 > files.size() ? ChannelUsed::Right : ChannelUsed::Left;
}

// What the second channel's pass has finished and how far it is, handed over to the first
// channel's thread, which pairs the copies and gives the files out.
struct SecondChannel {
    std::mutex Mutex;
    std::vector<TapeFile> Files;
    std::uint64_t ReadTo = 0;
    std::optional<std::uint64_t> OpenSince;
    bool Ended = false;
};

}  // namespace

Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            std::atomic<std::uint64_t>* frames_done) {
    ExtractHooks hooks;
    hooks.FramesDone = frames_done;
    return ExtractRecording(path, options, hooks);
}

Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            const ExtractHooks& hooks) {
    std::atomic<std::uint64_t>* frames_done = hooks.FramesDone;
    Extraction result;
    std::unique_ptr<AudioSource> source = AudioSource::Open(path, result.Error);
    if (!source) {
        result.Result = Extraction::Outcome::CannotOpen;
        return result;
    }
    result.Info = source->Info();
    if (hooks.Opened) hooks.Opened(result.Info);
    const bool stereo = result.Info.Channels >= 2;
    const auto channels = static_cast<std::size_t>(result.Info.Channels);
    const ChannelMode mode = stereo ? options.Channel : ChannelMode::Left;
    const auto fail_read = [&result](const BlockReader& reader) {
        result.Result = Extraction::Outcome::ReadFailed;
        result.Error = reader.ReadError();
    };

    if (mode != ChannelMode::Best) {
        const ChannelPick pick = !stereo || mode == ChannelMode::Left ? ChannelPick::First
                                 : mode == ChannelMode::Right         ? ChannelPick::Second
                                                                      : ChannelPick::Mix;
        result.Channel = !stereo ? ChannelUsed::Mono
                         : pick == ChannelPick::First ? ChannelUsed::Left
                         : pick == ChannelPick::Second ? ChannelUsed::Right
                                                       : ChannelUsed::Mix;
        auto decoder = MakeDecoder(result.Info);
        const FrontEndThreads threads = SpareCores(options, 1);
        BlockWatch watch = SketchChannel(options, 1, threads, result.Channel, *decoder, result);
        const std::unique_ptr<AudioSource> twin = SecondReading(path, *source, options, 1);
        BlockReader reader(*source, kBlockFrames, 1, twin.get());
        const AfterBlock hand_on = [&](std::uint64_t, bool) {
            for (TapeFile& file : TakeFresh(*decoder, result.Channel, options))
                Keep(result, hooks, std::move(file));
        };
        if (!DecodeChannel(reader, 0, channels, pick, threads, result.Info.Rate, *decoder, hooks,
                           frames_done, hand_on, std::move(watch)))
            fail_read(reader);
        result.Stopped = StopAsked(hooks);
        return result;
    }

    // Both channels, each in a pass of its own on a thread of its own, over blocks read once
    // for both. The left pass's thread pairs the copies after each of its blocks.
    auto left = MakeDecoder(result.Info);
    auto right = MakeDecoder(result.Info);
    const FrontEndThreads overlap = SpareCores(options, 2);
    BlockWatch left_watch = SketchChannel(options, 2, overlap, ChannelUsed::Left, *left, result);
    BlockWatch right_watch = SketchChannel(options, 2, overlap, ChannelUsed::Right, *right, result);
    const std::unique_ptr<AudioSource> twin = SecondReading(path, *source, options, 2);
    BlockReader reader(*source, kBlockFrames, 2, twin.get());
    SecondChannel second;
    const AfterBlock right_done = [&](std::uint64_t read_to, bool ended) {
        std::vector<TapeFile> fresh = TakeFresh(*right, ChannelUsed::Right, options);
        const std::lock_guard<std::mutex> lock(second.Mutex);
        for (TapeFile& file : fresh) second.Files.push_back(std::move(file));
        second.ReadTo = read_to;
        second.OpenSince = right->OpenFileSince(read_to);
        second.Ended = ended;
    };
    CopyPairing pairing(kEventsSettled);
    std::vector<ChosenCopy> chosen;
    const auto pair = [&](std::uint64_t read_to, bool ended) {
        {
            const std::lock_guard<std::mutex> lock(second.Mutex);
            pairing.Add(1, std::move(second.Files));
            second.Files.clear();
            pairing.Progress(1, second.ReadTo, second.OpenSince);
            if (second.Ended) pairing.Finish(1);
        }
        pairing.Add(0, TakeFresh(*left, ChannelUsed::Left, options));
        pairing.Progress(0, read_to, left->OpenFileSince(read_to));
        if (ended) pairing.Finish(0);
        pairing.TakeFinal(chosen);
        for (ChosenCopy& copy : chosen) {
            if (copy.Other) result.OtherCopies.push_back({result.Files.size(), std::move(*copy.Other)});
            Keep(result, hooks, std::move(copy.Kept));
        }
        chosen.clear();
    };
    bool right_ok = false;
    std::thread right_pass([&] {
        right_ok = DecodeChannel(reader, 1, channels, ChannelPick::Second, overlap,
                                 result.Info.Rate, *right, hooks, nullptr, right_done,
                                 std::move(right_watch));
    });
    std::uint64_t left_read = 0;
    const AfterBlock left_done = [&](std::uint64_t read_to, bool ended) {
        left_read = read_to;
        // At its end the left pass waits for the right one below, then pairs the rest.
        if (!ended) pair(read_to, false);
    };
    const bool left_ok = DecodeChannel(reader, 0, channels, ChannelPick::First, overlap,
                                       result.Info.Rate, *left, hooks, frames_done, left_done,
                                       std::move(left_watch));
    right_pass.join();
    pair(left_read, true);
    if (!left_ok || !right_ok) fail_read(reader);
    result.Channel = MostKept(result.Files);
    result.Stopped = StopAsked(hooks);
    return result;
}

}  // namespace korvel::rescue
