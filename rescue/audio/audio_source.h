#pragma once
// Audio in: a recording in any format libsndfile reads, handed out block by block as
// interleaved 16-bit samples. libsndfile parses the header and decodes every compressed or
// float encoding; plain PCM in WAV, W64, RF64 and AIFF is read raw and converted here, which
// costs a fraction of libsndfile's own conversion. Memory is one block, whatever the length.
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
    std::int64_t Frames = 0;   // sample frames in the recording (one sample per channel)
    bool LengthKnown = true;   // false for a stream whose length nothing tells beforehand
    int Rate = 0;              // frames per second
    int Channels = 0;
    bool RawPcm = false;       // read raw and converted here, not through libsndfile
};

// Float samples (full scale +-1.0) on the 16-bit scale, clipped beyond full scale; NaN
// gives 0.
void ConvertFloat(const float* in, std::size_t count, Sample* out);

class AudioSource {
public:
    // Opens `path`; nothing (and `error` set, UTF-8) when libsndfile cannot read it as audio.
    static std::unique_ptr<AudioSource> Open(const std::string& path, std::string& error);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const AudioInfo& Info() const { return info_; }

    // Fills `out` with up to out.size() / channels whole frames, interleaved. The number of
    // frames delivered: 0 at the end of the recording, nothing when a read failed.
    std::optional<std::size_t> Read(std::span<Sample> out);

private:
    struct Handle;
    AudioSource(std::unique_ptr<Handle> handle, const AudioInfo& info,
                std::optional<PcmLayout> raw);

    std::unique_ptr<Handle> handle_;
    AudioInfo info_;
    std::optional<PcmLayout> raw_;
    bool floats_ = false;  // float or double samples, scaled here
    std::vector<std::uint8_t> raw_block_;
    std::vector<float> float_block_;
    std::int64_t frames_left_ = 0;
};

}  // namespace korvel::rescue
