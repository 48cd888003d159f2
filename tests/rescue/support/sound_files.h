#pragma once
// Recordings for the audio stages' tests, written by libsndfile itself.
#include <cstddef>
#include <string>
#include <vector>

#include "rescue/audio/pcm_samples.h"

namespace korvel::rescue::testing {

// `frames` frames of a ramp across the whole 16-bit range, interleaved; a second channel is
// the first one negated.
std::vector<Sample> Ramp(std::size_t frames, int channels);

// Writes `samples` (interleaved) at 48 kHz in libsndfile's `format`; float formats get full
// scale as +-1.0, as sound programs write them. A file that cannot be written fails the test.
void WriteSound(const std::string& path, int format, int channels, const std::vector<Sample>& samples);

}  // namespace korvel::rescue::testing
