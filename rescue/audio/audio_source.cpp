#include "rescue/audio/audio_source.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sndfile.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvel::rescue {

struct AudioSource::Handle {
    SNDFILE* File = nullptr;
    ~Handle() {
        if (File != nullptr) sf_close(File);
    }
};

namespace {

std::string ErrnoText(int code) { return std::generic_category().message(code); }

// libsndfile keeps the reason an open failed in one place for the whole process, so opens
// are taken one at a time: the reason read after a failed open is that open's own.
std::mutex& LibraryOpenLock() {
    static std::mutex lock;
    return lock;
}

// The layout of the data chunk when it is plain PCM that can be read raw; nothing when
// libsndfile has to decode it. RIFF is little-endian and RIFX big; AIFF is big-endian and
// AIFC 'sowt' little; libsndfile reports the exceptions in the endian bits.
std::optional<PcmLayout> RawLayout(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    const int endian = format & SF_FORMAT_ENDMASK;
    const bool riff_family = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ||
                             major == SF_FORMAT_W64 || major == SF_FORMAT_RF64;
    const bool aiff = major == SF_FORMAT_AIFF;
    if (!riff_family && !aiff) return std::nullopt;
    bool little = false;
    if (endian == SF_ENDIAN_LITTLE) little = true;
    else if (endian == SF_ENDIAN_BIG) little = false;
    else if (endian == SF_ENDIAN_FILE) little = riff_family;
    else return std::nullopt;
    switch (subtype) {
    case SF_FORMAT_PCM_U8: return PcmLayout::U8;
    case SF_FORMAT_PCM_S8: return PcmLayout::S8;
    case SF_FORMAT_PCM_16: return little ? PcmLayout::S16LE : PcmLayout::S16BE;
    case SF_FORMAT_PCM_24: return little ? PcmLayout::S24LE : PcmLayout::S24BE;
    case SF_FORMAT_PCM_32: return little ? PcmLayout::S32LE : PcmLayout::S32BE;
    default: return std::nullopt;
    }
}

// Integer PCM, which libsndfile turns into 16-bit samples without loss of range.
bool IntegerPcm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: return true;
    default: return false;
    }
}

constexpr const char* kStreamNote =
    " (read from a stream: a pipe carries WAV, AIFF, W64, AU and Ogg; FLAC, MP3, CAF and RF64 "
    "need the file itself, or decode them into the pipe first, as with flac -dc)";

// Whether a pipe begins as an MP3 does (an ID3 tag, or a frame's sync bits), looked at
// without taking its bytes: tee copies them into a pipe of our own. libsndfile's MP3 reader
// reads outside its buffer when it looks for the format on a pipe, so an MP3 stream is
// refused before it gets that far. A pipe whose first bytes have not come yet, or that is
// none, is taken as no MP3.
bool PipeHoldsMp3(int fd) {
    int ours[2];
    if (::pipe2(ours, O_CLOEXEC) != 0) return false;
    std::uint8_t head[3] = {};
    ssize_t got = ::tee(fd, ours[1], sizeof head, 0);
    if (got > 0) got = ::read(ours[0], head, static_cast<std::size_t>(got));
    ::close(ours[0]);
    ::close(ours[1]);
    if (got >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    return got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

// Containers that libsndfile opens from a stream but cannot read there: it has to seek to
// the samples (CAF reads none, RF64 reads them from the wrong place).
bool NeedsSeeking(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_CAF || major == SF_FORMAT_RF64;
}

}  // namespace

void ConvertFloat(const float* in, std::size_t count, Sample* out) {
    for (std::size_t i = 0; i < count; ++i) {
        float v = in[i] * 32767.0f;
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        out[i] = static_cast<Sample>(v == v ? v : 0.0f);  // NaN fails every comparison
    }
}

AudioSource::AudioSource(std::unique_ptr<Handle> handle, const AudioInfo& info, Path path,
                         std::optional<PcmLayout> raw, std::int64_t declared)
    : handle_(std::move(handle)), info_(info), path_(path), raw_(raw), declared_(declared),
      frames_left_(info.LengthKnown ? info.Frames : -1) {}

AudioSource::~AudioSource() = default;

std::unique_ptr<AudioSource> AudioSource::Open(const std::string& path, std::string& error) {
    // libsndfile is handed a descriptor of its own, which it closes however the open ends
    // (also when it fails): standard input itself stays open.
    const int fd = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return nullptr;
    }
    struct stat st {};
    int refused = 0;
    if (::fstat(fd, &st) != 0) refused = errno;
    else if (S_ISDIR(st.st_mode)) refused = EISDIR;
    if (refused != 0 || (S_ISREG(st.st_mode) && st.st_size == 0)) {
        ::close(fd);
        error = refused != 0 ? ErrnoText(refused) : "the file is empty";
        return nullptr;
    }
    // A pipe, a FIFO or a terminal: read once from front to back, its length unknown.
    const bool stream = ::lseek(fd, 0, SEEK_CUR) < 0;
    if (stream && S_ISFIFO(st.st_mode) && PipeHoldsMp3(fd)) {
        ::close(fd);
        error = std::string("MP3 cannot be read from a stream") + kStreamNote;
        return nullptr;
    }

    auto handle = std::make_unique<Handle>();
    SF_INFO sf_info{};
    {
        std::lock_guard<std::mutex> hold(LibraryOpenLock());
        handle->File = sf_open_fd(fd, SFM_READ, &sf_info, SF_TRUE);
        if (handle->File == nullptr) {
            error = sf_strerror(nullptr);
            if (stream) error += kStreamNote;
            return nullptr;
        }
    }
    if (sf_info.channels < 1 || sf_info.samplerate < 1 || sf_info.frames < 0) {
        error = "no audio channels";
        return nullptr;
    }
    if (stream && NeedsSeeking(sf_info.format)) {
        error = std::string("this format cannot be read from a stream") + kStreamNote;
        return nullptr;
    }
    sf_command(handle->File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    AudioInfo info;
    info.LengthKnown = !stream && sf_info.frames != SF_COUNT_MAX;
    info.Frames = info.LengthKnown ? sf_info.frames : 0;
    info.Rate = sf_info.samplerate;
    info.Channels = sf_info.channels;
    const std::optional<PcmLayout> raw = RawLayout(sf_info.format);
    info.RawPcm = raw.has_value();
    const Path read_path = raw                         ? Path::Raw
                           : IntegerPcm(sf_info.format) ? Path::Shorts
                                                        : Path::Floats;
    return std::unique_ptr<AudioSource>(
        new AudioSource(std::move(handle), info, read_path, raw, sf_info.frames));
}

std::optional<std::size_t> AudioSource::Fail(std::string why) {
    failed_ = true;
    read_error_ = std::move(why);
    return std::nullopt;
}

std::optional<std::size_t> AudioSource::ReadFrames(std::size_t frames, std::span<Sample> out) {
    const auto channels = static_cast<std::size_t>(info_.Channels);
    SNDFILE* file = handle_->File;
    switch (path_) {
    case Path::Raw: {
        const std::size_t frame_bytes = channels * PcmBytes(*raw_);
        // Samples already in the pipeline's form are read straight into place.
        const bool in_place =
            *raw_ == PcmLayout::S16LE && std::endian::native == std::endian::little;
        if (!in_place && raw_block_.size() < frames * frame_bytes)
            raw_block_.resize(frames * frame_bytes);
        void* target = in_place ? static_cast<void*>(out.data()) : raw_block_.data();
        const sf_count_t bytes =
            sf_read_raw(file, target, static_cast<sf_count_t>(frames * frame_bytes));
        if (bytes < 0) return std::nullopt;
        const std::size_t got = static_cast<std::size_t>(bytes) / frame_bytes;
        if (!in_place) ConvertPcm(*raw_, raw_block_.data(), got * channels, out.data());
        return got;
    }
    case Path::Floats: {
        // Decoded as floats and clamped here: a lossy codec's overshoot past full scale wraps
        // around in libsndfile's conversion to integers, and for float files that conversion
        // first reads the whole file to find its peak.
        if (float_block_.size() < frames * channels) float_block_.resize(frames * channels);
        const sf_count_t n =
            sf_readf_float(file, float_block_.data(), static_cast<sf_count_t>(frames));
        if (n < 0) return std::nullopt;
        const auto got = static_cast<std::size_t>(n);
        ConvertFloat(float_block_.data(), got * channels, out.data());
        return got;
    }
    case Path::Shorts: {
        const sf_count_t n = sf_readf_short(file, out.data(), static_cast<sf_count_t>(frames));
        if (n < 0) return std::nullopt;
        return static_cast<std::size_t>(n);
    }
    }
    return std::nullopt;
}

bool AudioSource::SeekTo(std::int64_t frame) {
    if (!Seekable() || frame < 0 || frame > info_.Frames) return false;
    if (sf_seek(handle_->File, static_cast<sf_count_t>(frame), SEEK_SET) != frame) return false;
    frames_left_ = info_.Frames - frame;
    frames_read_ = frame;
    return true;
}

std::optional<std::size_t> AudioSource::Read(std::span<Sample> out) {
    if (failed_) return std::nullopt;
    const auto channels = static_cast<std::size_t>(info_.Channels);
    std::size_t frames = out.size() / channels;
    if (frames_left_ >= 0) frames = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(frames), frames_left_));
    if (frames == 0) return 0;
    const std::optional<std::size_t> got = ReadFrames(frames, out);
    // libsndfile clears a handle's error at the start of every read, so it is looked at after
    // each one; the frames read before an error still go out, the failure on the next call.
    if (sf_error(handle_->File) != SF_ERR_NO_ERROR) {
        Fail(sf_strerror(handle_->File));
        if (!got || *got == 0) return std::nullopt;
    }
    if (!got) return Fail("read error");
    if (*got == 0) {
        if (frames_left_ > 0)
            return Fail("the recording ends after " + std::to_string(frames_read_) + " of its " +
                        std::to_string(info_.Frames) + " frames");
        if (!info_.LengthKnown && frames_read_ == 0 && declared_ > 0)
            return Fail(std::string("nothing of its samples could be read") + kStreamNote);
        return 0;
    }
    frames_left_ = frames_left_ >= 0 ? frames_left_ - static_cast<std::int64_t>(*got) : -1;
    frames_read_ += static_cast<std::int64_t>(*got);
    return got;
}

}  // namespace korvel::rescue
