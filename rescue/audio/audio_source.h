#pragma once
// Audio in: a recording in any format libsndfile reads, from a file or from a stream (a pipe,
// a FIFO, standard input as "-"), handed out block by block as interleaved 16-bit samples.
// libsndfile parses the header and decodes every compressed or float encoding; plain PCM in
// WAV (RIFF or RIFX), W64, RF64 and AIFF (AIFF or AIFC 'sowt') is read raw and converted
// here, which costs a fraction of libsndfile's own conversion. Everything that is not integer
// PCM (float, Vorbis, Opus, MP3, ADPCM...) is decoded to floats and clamped here, since a
// lossy codec overshoots full scale and libsndfile's own conversion to integers wraps it.
// A file that ends short of the frames it held when opened (libsndfile measures WAV and AIFF
// by the file's size, FLAC by its header), or a read that fails, is a read failure, told
// once the frames read before it are out. From a stream FLAC, CAF and RF64 cannot be read
// (libsndfile seeks in them): they are refused with a message that says what to do. Memory
// is one block, whatever the length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue {

struct AudioInfo {
    std::int64_t Frames = 0;   // sample frames in the recording (one sample per channel); 0
                               // when the length is not known
    bool LengthKnown = true;   // false for a stream: what a header says of the length of a
                               // stream is not checked (writers to a pipe cannot fill it in)
    int Rate = 0;              // frames per second
    int Channels = 0;
    bool RawPcm = false;       // read raw and converted here, not through libsndfile
};

// Float samples (full scale +-1.0) on the 16-bit scale, clipped beyond full scale; NaN
// gives 0.
void ConvertFloat(const float* in, std::size_t count, Sample* out);

class AudioSource {
public:
    // Opens `path` ("-" is standard input); nothing, and `error` set to why (UTF-8), when
    // it cannot be opened or libsndfile cannot read it as audio. Safe on many threads at once.
    static std::unique_ptr<AudioSource> Open(const std::string& path, std::string& error);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const AudioInfo& Info() const { return info_; }

    // Fills `out` with up to out.size() / channels whole frames, interleaved. The number of
    // frames delivered: 0 at the end of the recording, nothing when a read failed or the
    // recording ended short of its length (and on every call after that).
    std::optional<std::size_t> Read(std::span<Sample> out);

    // Why the last Read gave nothing (UTF-8); empty before that.
    const std::string& ReadError() const { return read_error_; }

    // Whether SeekTo can place the reading anywhere: a file of known length read raw.
    bool Seekable() const { return path_ == Path::Raw && info_.LengthKnown; }
    // Places the next Read at frame `frame` (at most the recording's length), as if the frames
    // before it had been read; false when the source is not Seekable or libsndfile cannot
    // seek there. A failure before stays a failure.
    bool SeekTo(std::int64_t frame);

private:
    struct Handle;
    enum class Path : std::uint8_t { Raw, Floats, Shorts };

    AudioSource(std::unique_ptr<Handle> handle, const AudioInfo& info, Path path,
                std::optional<PcmLayout> raw, std::int64_t declared);
    std::optional<std::size_t> ReadFrames(std::size_t frames, std::span<Sample> out);
    std::optional<std::size_t> Fail(std::string why);

    std::unique_ptr<Handle> handle_;
    AudioInfo info_;
    Path path_;
    std::optional<PcmLayout> raw_;
    std::int64_t declared_ = 0;     // frames the header declares, also for a stream
    std::vector<std::uint8_t> raw_block_;
    std::vector<float> float_block_;
    std::int64_t frames_left_ = 0;  // -1 when the length is not known
    std::int64_t frames_read_ = 0;
    bool failed_ = false;
    std::string read_error_;
};

}  // namespace korvel::rescue
