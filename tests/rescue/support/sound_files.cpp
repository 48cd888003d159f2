/*
 * Makes test samples and writes them to sound files through libsndfile, checking that each write
 * took all the samples.
 */
#include "sound_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace korvel::rescue::testing {

std::vector<Sample> Ramp(std::size_t frames, int channels) {
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        // 997 shares no factor with 65536, so 65536 frames meet each 16-bit value once, from
        // -32768 on.
        const auto v = static_cast<Sample>(static_cast<int>(i * 997 % 65536) - 32768);
        samples.push_back(v);
        // The negative of -32768 does not fit 16 bits, so 32767 stands in for it.
        if (channels > 1) samples.push_back(static_cast<Sample>(v == -32768 ? 32767 : -v));
    }
    return samples;
}

void WriteSound(const std::string& path, int format, int channels, const std::vector<Sample>& samples) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        // Float files hold full scale as +-1.0, which sound programs write.
        std::vector<float> floats;
        for (Sample s : samples) floats.push_back(static_cast<float>(s) / 32768.0f);
        // This call counts single samples, not frames: 100 frames of two channels are 200.
        ASSERT_EQ(sf_write_float(file, floats.data(), static_cast<sf_count_t>(floats.size())),
                  static_cast<sf_count_t>(floats.size()));
    } else {
        ASSERT_EQ(sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
    }
    sf_close(file);
}

}  // namespace korvel::rescue::testing
