#include "rescue/extraction.h"

#include <memory>

#include "rescue/channel_decoder.h"
#include "rescue/threshold_front_end.h"

namespace korvel::rescue {
namespace {

constexpr std::size_t kBlockFrames = 16384;

std::unique_ptr<ChannelDecoder> MakeDecoder(const ExtractOptions& options, const AudioInfo& info) {
    return std::make_unique<ChannelDecoder>(std::make_unique<ThresholdFrontEnd>(options.Inverse),
                                            kMaxPauseSeconds *
                                                static_cast<std::uint64_t>(info.Rate));
}

}  // namespace

Extraction ExtractRecording(const std::string& path, const ExtractOptions& options,
                            std::atomic<std::uint64_t>* frames_done) {
    Extraction result;
    std::unique_ptr<AudioSource> source = AudioSource::Open(path, result.Error);
    if (!source) {
        result.Result = Extraction::Outcome::CannotOpen;
        return result;
    }
    result.Info = source->Info();
    const auto channels = static_cast<std::size_t>(result.Info.Channels);
    const bool stereo = channels >= 2;
    ChannelMode mode = stereo ? options.Channel : ChannelMode::Left;

    // Decoders by the channel they read: the first two of a stereo file (both when the better
    // one is to be chosen), or the mix of the two.
    std::unique_ptr<ChannelDecoder> left, right, mix;
    if (mode == ChannelMode::Left || mode == ChannelMode::Best) left = MakeDecoder(options, result.Info);
    if (mode == ChannelMode::Right || mode == ChannelMode::Best) right = MakeDecoder(options, result.Info);
    if (mode == ChannelMode::Mix) mix = MakeDecoder(options, result.Info);

    std::vector<Sample> block(kBlockFrames * channels);
    std::vector<Sample> mixed(mix ? kBlockFrames : 0);
    for (;;) {
        const std::optional<std::size_t> got = source->Read(block);
        if (!got) {
            result.Result = Extraction::Outcome::ReadFailed;
            result.Error = "read error";
            break;
        }
        if (*got == 0) break;
        if (left) left->Feed(block.data(), *got, channels);
        if (right) right->Feed(block.data() + 1, *got, channels);
        if (mix) {
            for (std::size_t i = 0; i < *got; ++i)
                mixed[i] = static_cast<Sample>((block[i * channels] + block[i * channels + 1]) / 2);
            mix->Feed(mixed.data(), *got, 1);
        }
        if (frames_done) frames_done->fetch_add(*got, std::memory_order_relaxed);
    }

    for (ChannelDecoder* decoder : {left.get(), right.get(), mix.get()})
        if (decoder) decoder->Finish();
    if (mix) {
        result.Channel = ChannelUsed::Mix;
        result.Files = mix->TakeFiles();
    } else if (!stereo) {
        result.Channel = ChannelUsed::Mono;
        result.Files = left->TakeFiles();
    } else if (!right || (left && !Better(ScoreFiles(right->Files()), ScoreFiles(left->Files())))) {
        result.Channel = ChannelUsed::Left;
        result.Files = left->TakeFiles();
    } else {
        result.Channel = ChannelUsed::Right;
        result.Files = right->TakeFiles();
    }
    return result;
}

}  // namespace korvel::rescue
