#include "rescue/extraction.h"

#include <memory>
#include <optional>
#include <thread>

#include "rescue/audio/block_reader.h"
#include "rescue/decode/channel_decoder.h"
#include "rescue/signal/adaptive_front_end.h"

namespace korvel::rescue {
namespace {

constexpr std::size_t kBlockFrames = 32768;

std::unique_ptr<ChannelDecoder> MakeDecoder(const AudioInfo& info) {
    return std::make_unique<ChannelDecoder>(std::make_unique<AdaptiveFrontEnd>(info.Rate),
                                            kMaxPauseSeconds *
                                                static_cast<std::uint64_t>(info.Rate), info.Rate);
}

}  // namespace

void SplitChannels(const Sample* frames, std::size_t count, std::size_t channels, Sample* first,
                   Sample* second) {
    if (channels == 2) {
        // The common case in a loop of its own, which the compiler turns into shuffles.
        for (std::size_t i = 0; i < count; ++i) {
            first[i] = frames[2 * i];
            second[i] = frames[2 * i + 1];
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        first[i] = frames[i * channels];
        second[i] = frames[i * channels + 1];
    }
}

void TakeChannel(const Sample* frames, std::size_t count, std::size_t channels,
                 std::size_t which, Sample* out) {
    const Sample* from = frames + which;
    if (channels == 2) {
        // The common case with a fixed stride, which the compiler turns into shuffles.
        for (std::size_t i = 0; i < count; ++i) out[i] = from[2 * i];
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = from[i * channels];
}

namespace {

// What one pass over the recording reads: the channel picked, or the mix of the first two.
enum class Pass : std::uint8_t { First, Second, Mix };

// The polarity is found from the start bits; --inverse says what it is instead. Either way
// the reading is the same, since the decoder goes by the lengths of the halves alone.
void ForcePolarity(const ExtractOptions& options, std::vector<TapeFile>& files) {
    if (!options.Inverse) return;
    for (TapeFile& file : files) file.Inverted = true;
}

void MarkChannel(ChannelUsed channel, std::vector<TapeFile>& files) {
    for (TapeFile& file : files) file.Channel = channel;
}

// The files are final: each goes to the hook, in order.
void Deliver(const ExtractHooks& hooks, const std::vector<TapeFile>& files) {
    if (!hooks.FileDone) return;
    for (const TapeFile& file : files) hooks.FileDone(file);
}

bool StopAsked(const ExtractHooks& hooks) {
    return hooks.Stop && hooks.Stop->load(std::memory_order_relaxed);
}

// Takes the blocks of `reader` meant for `consumer` to their end into `decoder` and finishes
// it. False when a read failed.
bool DecodeChannel(BlockReader& reader, std::size_t consumer, std::size_t channels, Pass pass,
                   ChannelDecoder& decoder, const ExtractHooks& hooks,
                   std::atomic<std::uint64_t>* frames_done) {
    std::vector<Sample> first(channels > 1 ? kBlockFrames : 0);
    std::vector<Sample> second(channels > 1 && pass == Pass::Mix ? kBlockFrames : 0);
    for (;;) {
        const BlockReader::Block block = reader.Next(consumer);
        if (block.Frames == 0 || StopAsked(hooks)) {
            decoder.Finish();
            return !block.Failed;
        }
        const std::size_t got = block.Frames;
        if (channels == 1) {
            decoder.Feed(block.Samples, got, 1);
        } else if (pass == Pass::Mix) {
            SplitChannels(block.Samples, got, channels, first.data(), second.data());
            for (std::size_t i = 0; i < got; ++i)
                first[i] = static_cast<Sample>((first[i] + second[i]) / 2);
            decoder.Feed(first.data(), got, 1);
        } else if (channels == 2) {
            // The front end takes its channel out of the frames itself, in its first pass.
            decoder.Feed(block.Samples + (pass == Pass::Second ? 1 : 0), got, 2);
        } else {
            // A pass reads one channel: only that one is copied out of the frames.
            TakeChannel(block.Samples, got, channels, pass == Pass::Second ? 1 : 0, first.data());
            decoder.Feed(first.data(), got, 1);
        }
        if (frames_done) frames_done->fetch_add(got, std::memory_order_relaxed);
    }
}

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
    const auto fail_read = [&result] {
        result.Result = Extraction::Outcome::ReadFailed;
        result.Error = "read error";
    };

    if (mode != ChannelMode::Best) {
        const Pass pass = !stereo || mode == ChannelMode::Left ? Pass::First
                          : mode == ChannelMode::Right         ? Pass::Second
                                                               : Pass::Mix;
        auto decoder = MakeDecoder(result.Info);
        BlockReader reader(*source, kBlockFrames);
        if (!DecodeChannel(reader, 0, channels, pass, *decoder, hooks, frames_done)) fail_read();
        result.Channel = !stereo ? ChannelUsed::Mono
                         : pass == Pass::First ? ChannelUsed::Left
                         : pass == Pass::Second ? ChannelUsed::Right
                                                : ChannelUsed::Mix;
        result.Files = decoder->TakeFiles();
        result.Stopped = StopAsked(hooks);
        ForcePolarity(options, result.Files);
        MarkChannel(result.Channel, result.Files);
        Deliver(hooks, result.Files);
        return result;
    }

    // Both channels, each in a pass of its own on a thread of its own, over blocks read once
    // for both.
    auto left = MakeDecoder(result.Info);
    auto right = MakeDecoder(result.Info);
    BlockReader reader(*source, kBlockFrames, 2);
    bool right_ok = false;
    std::thread right_pass([&] {
        right_ok = DecodeChannel(reader, 1, channels, Pass::Second, *right, hooks, nullptr);
    });
    const bool left_ok =
        DecodeChannel(reader, 0, channels, Pass::First, *left, hooks, frames_done);
    right_pass.join();
    if (!left_ok || !right_ok) fail_read();
    if (!Better(ScoreFiles(right->Files()), ScoreFiles(left->Files()))) {
        result.Channel = ChannelUsed::Left;
        result.Files = left->TakeFiles();
    } else {
        result.Channel = ChannelUsed::Right;
        result.Files = right->TakeFiles();
    }
    result.Stopped = StopAsked(hooks);
    ForcePolarity(options, result.Files);
    MarkChannel(result.Channel, result.Files);
    Deliver(hooks, result.Files);
    return result;
}

}  // namespace korvel::rescue
