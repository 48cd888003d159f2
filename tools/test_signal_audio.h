#pragma once
// Audio files of the test-signal writer, through libsndfile: the container, the sample format,
// the rate and the channels chosen freely; quantisation of full-scale float samples is done
// here, the same way for every container, so that a level comes out exactly as asked.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace korvel::testsignal {

enum class Container { Wav, WavExtensible, W64, Aiff, Flac };
enum class SampleFormat { Int8, Int16, Int24, Int32, Float32 };

struct AudioFormat {
    Container Kind = Container::Wav;
    SampleFormat Samples = SampleFormat::Int8;  // 8 bits: unsigned in WAV and W64, else signed
    int Rate = 44100;
    int Channels = 1;
    // Chunks a reader must step over before the samples: a title and a comment (a LIST/INFO
    // chunk in WAV and WAVE_FORMAT_EXTENSIBLE, NAME and ANNO chunks in AIFF), and in WAV a
    // `bext` chunk. W64 and FLAC files cannot have them here: Open refuses.
    bool ExtraChunks = false;
};

// The integer a full-scale sample in [-1, 1] becomes at `bits` bits, as a signed value
// (an unsigned 8-bit file stores it plus 128): the range split into 2^bits equal steps.
std::int64_t Quantise(float sample, int bits);

class AudioFileWriter {
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // False, with the reason in Error(), when the format cannot be had or the file not made.
    bool Open(const std::string& path, const AudioFormat& format);
    // Interleaved frames of full-scale samples, clipped to [-1, 1] by the caller.
    bool Write(std::span<const float> interleaved, std::size_t frames);
    bool Close();
    const std::string& Error() const { return error_; }

private:
    SNDFILE* file_ = nullptr;
    AudioFormat format_;
    int bits_ = 8;
    std::vector<int> ints_;
    std::string error_;
};

}  // namespace korvel::testsignal
