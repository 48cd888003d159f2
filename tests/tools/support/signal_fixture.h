#pragma once
// Reading a written recording back through libsndfile, and small sides quick to render.
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/test_signal_side.h"

namespace korvel::testing {

struct ReadBack {
    SF_INFO Info{};
    std::vector<double> Samples;  // interleaved, full scale [-1, 1]
    std::vector<int> Ints;        // the same, left-justified integers
    // The samples of one channel.
    std::vector<double> Channel(int channel) const;
};

// Fails the test when the file cannot be opened.
ReadBack ReadAudio(const std::filesystem::path& path);

// A binary tape file of a few bytes.
std::vector<std::uint8_t> SmallImage(const std::string& name = "SMALL");

// A side of one small file with short pilots and pause, castool's half periods: quick to
// render and long enough to measure.
testsignal::Side SmallSide();

// Times (in samples, between samples) where the signal crosses `level` going up, found by
// linear interpolation.
std::vector<double> RisingCrossings(const std::vector<double>& x, double level = 0.0);
// The same for both directions, alternating as the signal does.
std::vector<double> Crossings(const std::vector<double>& x, double level = 0.0);

double Mean(const std::vector<double>& x, std::size_t from, std::size_t to);
double Sigma(const std::vector<double>& x, std::size_t from, std::size_t to);

}  // namespace korvel::testing
