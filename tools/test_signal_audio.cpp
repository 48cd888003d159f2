/*
 * Writes float samples to audio files through libsndfile, turning them into integers first unless
 * the file itself holds floats. Open translates the chosen container and sample format, refuses
 * combinations it cannot write, and leaves the handle in file_ and the bit depth in bits_. Write
 * relies on both for each block, and Close ends the file and reports the result. The order is
 * Open, then Write as often as needed, then Close before another Open.
 */
#include "tools/test_signal_audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvel::testsignal {

std::int64_t Quantise(float sample, int bits) {
    const double steps = std::ldexp(1.0, bits);
    const double x = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    // The top of the range would land one step too high, so min pulls it back: at 8 bits 1.0 gives
    // 256, cut to 255, and taking off 128 leaves 127. In the same way 0.5 gives 192 and so 64, and
    // -1.0 gives -128.
    const double step = std::min(std::floor((x + 1.0) / 2.0 * steps), steps - 1.0);
    return static_cast<std::int64_t>(step) - static_cast<std::int64_t>(steps / 2);
}

namespace {

int Bits(SampleFormat f) {
    switch (f) {
        case SampleFormat::Int8: return 8;
        case SampleFormat::Int16: return 16;
        case SampleFormat::Int24: return 24;
        case SampleFormat::Int32: return 32;
        // Zero marks samples that are not quantised; Write tests for it.
        case SampleFormat::Float32: return 0;
    }
    return 0;
}

int SndfileFormat(const AudioFormat& f) {
    int major = SF_FORMAT_WAV;
    switch (f.Kind) {
        case Container::Wav: major = SF_FORMAT_WAV; break;
        case Container::WavExtensible: major = SF_FORMAT_WAVEX; break;
        case Container::W64: major = SF_FORMAT_W64; break;
        case Container::Aiff: major = SF_FORMAT_AIFF; break;
        case Container::Flac: major = SF_FORMAT_FLAC; break;
    }
    const bool unsigned8 = f.Kind == Container::Wav || f.Kind == Container::WavExtensible ||
                           f.Kind == Container::W64;
    int minor = SF_FORMAT_PCM_16;
    switch (f.Samples) {
        case SampleFormat::Int8: minor = unsigned8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8; break;
        case SampleFormat::Int16: minor = SF_FORMAT_PCM_16; break;
        case SampleFormat::Int24: minor = SF_FORMAT_PCM_24; break;
        case SampleFormat::Int32: minor = SF_FORMAT_PCM_32; break;
        case SampleFormat::Float32: minor = SF_FORMAT_FLOAT; break;
    }
    return major | minor;
}

// Fixed fields of the broadcast chunk: not necessarily terminated.
void CopyText(char* to, std::size_t size, const char* text) {
    // Bytes past the text keep what the caller put there, here the zeros of bext{}; text longer
    // than the field is cut.
    std::memcpy(to, text, std::min(size, std::strlen(text)));
}

}  // namespace

AudioFileWriter::~AudioFileWriter() {
    if (file_ != nullptr) sf_close(file_);
}

bool AudioFileWriter::Open(const std::string& path, const AudioFormat& format) {
    format_ = format;
    bits_ = Bits(format.Samples);
    SF_INFO info{};
    info.samplerate = format.Rate;
    info.channels = format.Channels;
    info.format = SndfileFormat(format);
    if (format.Rate <= 0 || (format.Channels != 1 && format.Channels != 2) ||
        !sf_format_check(&info)) {
        error_ = "this container cannot hold these samples";
        return false;
    }
    // Checked ahead of sf_open, because opening for writing already creates or truncates the file.
    if (format.ExtraChunks && (format.Kind == Container::W64 || format.Kind == Container::Flac)) {
        error_ = "no extra chunks can be written into this container";
        return false;
    }
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        // A failed open leaves no handle to ask; libsndfile keeps that error under the null
        // handle.
        error_ = sf_strerror(nullptr);
        return false;
    }
    if (format.ExtraChunks) {
        // Set before the first sample, so that they go into the header, ahead of the samples.
        sf_set_string(file_, SF_STR_TITLE, "KORVEL test signal");
        sf_set_string(file_, SF_STR_COMMENT, "a chunk to step over before the samples");
        if (format.Kind == Container::Wav) {
            SF_BROADCAST_INFO bext{};
            CopyText(bext.description, sizeof bext.description, "KORVEL test signal");
            CopyText(bext.originator, sizeof bext.originator, "korvel-signal");
            CopyText(bext.origination_date, sizeof bext.origination_date, "2026-01-01");
            CopyText(bext.origination_time, sizeof bext.origination_time, "00-00-00");
            sf_command(file_, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
        }
    }
    return true;
}

bool AudioFileWriter::Write(std::span<const float> interleaved, std::size_t frames) {
    if (file_ == nullptr) return false;
    const auto count = static_cast<sf_count_t>(frames);
    if (bits_ == 0) {
        // The count is in frames, so libsndfile reads frames * channels values and `interleaved`
        // must hold at least that many.
        if (sf_writef_float(file_, interleaved.data(), count) != count) {
            error_ = sf_strerror(file_);
            return false;
        }
        return true;
    }
    // libsndfile takes integers left-justified in 32 bits and keeps their top `bits_` bits.
    ints_.resize(interleaved.size());
    // At 8 bits the shift is 24: 64 becomes 0x40000000 and -128 becomes 0x80000000. The cast to
    // unsigned lets the copies of the sign bit fall off the top.
    const int shift = 32 - bits_;
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        ints_[i] = static_cast<int>(static_cast<std::uint32_t>(Quantise(interleaved[i], bits_))
                                    << shift);
    if (sf_writef_int(file_, ints_.data(), count) != count) {
        error_ = sf_strerror(file_);
        return false;
    }
    return true;
}

bool AudioFileWriter::Close() {
    if (file_ == nullptr) return false;
    const int rc = sf_close(file_);
    // Cleared so that the destructor does not close the handle a second time. sf_close has freed
    // it, so the error text is looked up by the returned number.
    file_ = nullptr;
    if (rc != 0) error_ = sf_error_number(rc);
    return rc == 0;
}

}  // namespace korvel::testsignal
