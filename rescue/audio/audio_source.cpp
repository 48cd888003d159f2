#include "rescue/audio/audio_source.h"

#include <algorithm>
#include <bit>
#include <sndfile.h>

namespace korvel::rescue {

struct AudioSource::Handle {
    SNDFILE* File = nullptr;
    ~Handle() {
        if (File != nullptr) sf_close(File);
    }
};

namespace {

// The layout of the data chunk when it is plain PCM that can be read raw; nothing when
// libsndfile has to decode it.
std::optional<PcmLayout> RawLayout(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    const int endian = format & SF_FORMAT_ENDMASK;
    const bool little = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ||
                        major == SF_FORMAT_W64 || major == SF_FORMAT_RF64;
    const bool big = major == SF_FORMAT_AIFF;
    if (endian != SF_ENDIAN_FILE || (!little && !big)) return std::nullopt;
    switch (subtype) {
    case SF_FORMAT_PCM_U8:
        if (little) return PcmLayout::U8;
        return std::nullopt;
    case SF_FORMAT_PCM_S8:
        if (big) return PcmLayout::S8;
        return std::nullopt;
    case SF_FORMAT_PCM_16: return little ? PcmLayout::S16LE : PcmLayout::S16BE;
    case SF_FORMAT_PCM_24: return little ? PcmLayout::S24LE : PcmLayout::S24BE;
    case SF_FORMAT_PCM_32: return little ? PcmLayout::S32LE : PcmLayout::S32BE;
    default: return std::nullopt;
    }
}

}  // namespace

void ConvertFloat(const float* in, std::size_t count, Sample* out) {
    for (std::size_t i = 0; i < count; ++i) {
        float v = in[i] * 32767.0f;
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        out[i] = static_cast<Sample>(v == v ? v : 0.0f);  // NaN fails every comparison
    }
}

AudioSource::AudioSource(std::unique_ptr<Handle> handle, const AudioInfo& info,
                         std::optional<PcmLayout> raw)
    : handle_(std::move(handle)), info_(info), raw_(raw), frames_left_(info.Frames) {}

AudioSource::~AudioSource() = default;

std::unique_ptr<AudioSource> AudioSource::Open(const std::string& path, std::string& error) {
    SF_INFO sf_info{};
    auto handle = std::make_unique<Handle>();
    handle->File = sf_open(path.c_str(), SFM_READ, &sf_info);
    if (handle->File == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    if (sf_info.channels < 1 || sf_info.samplerate < 1 || sf_info.frames < 0) {
        error = "no audio channels";
        return nullptr;
    }
    sf_command(handle->File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    AudioInfo info;
    info.Frames = sf_info.frames;
    info.Rate = sf_info.samplerate;
    info.Channels = sf_info.channels;
    const std::optional<PcmLayout> raw = RawLayout(sf_info.format);
    info.RawPcm = raw.has_value();
    auto source = std::unique_ptr<AudioSource>(new AudioSource(std::move(handle), info, raw));
    const int subtype = sf_info.format & SF_FORMAT_SUBMASK;
    source->floats_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    return source;
}

std::optional<std::size_t> AudioSource::Read(std::span<Sample> out) {
    const auto channels = static_cast<std::size_t>(info_.Channels);
    std::size_t frames = out.size() / channels;
    if (frames_left_ >= 0) frames = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(frames), frames_left_));
    if (frames == 0) return 0;
    std::size_t got = 0;
    if (raw_) {
        const std::size_t frame_bytes = channels * PcmBytes(*raw_);
        // Samples already in the pipeline's form are read straight into place.
        const bool in_place =
            *raw_ == PcmLayout::S16LE && std::endian::native == std::endian::little;
        if (!in_place && raw_block_.size() < frames * frame_bytes)
            raw_block_.resize(frames * frame_bytes);
        void* target = in_place ? static_cast<void*>(out.data()) : raw_block_.data();
        const sf_count_t bytes =
            sf_read_raw(handle_->File, target, static_cast<sf_count_t>(frames * frame_bytes));
        if (bytes < 0) return std::nullopt;
        got = static_cast<std::size_t>(bytes) / frame_bytes;
        if (!in_place) ConvertPcm(*raw_, raw_block_.data(), got * channels, out.data());
    } else if (floats_) {
        // Read as floats and scaled here: libsndfile's own scaling to integers first reads
        // the whole file to find its peak.
        if (float_block_.size() < frames * channels) float_block_.resize(frames * channels);
        const sf_count_t n =
            sf_readf_float(handle_->File, float_block_.data(), static_cast<sf_count_t>(frames));
        if (n < 0) return std::nullopt;
        got = static_cast<std::size_t>(n);
        ConvertFloat(float_block_.data(), got * channels, out.data());
    } else {
        const sf_count_t n =
            sf_readf_short(handle_->File, out.data(), static_cast<sf_count_t>(frames));
        if (n < 0) return std::nullopt;
        got = static_cast<std::size_t>(n);
    }
    if (got == 0 && sf_error(handle_->File) != SF_ERR_NO_ERROR) return std::nullopt;
    frames_left_ -= static_cast<std::int64_t>(got);
    return got;
}

}  // namespace korvel::rescue
