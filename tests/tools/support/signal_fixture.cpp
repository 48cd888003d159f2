/*
 * Turns recordings and sides into plain sample vectors and numbers that tests can compare. Files
 * are read twice through libsndfile, as doubles and as integers, into one interleaved buffer each.
 * The crossing and level helpers work on a single channel, so stereo samples need splitting first.
 */
#include "signal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "files/test_files.h"

namespace korvel::testing {

// A failed read leaves Samples empty, so the loop ends before a channel count of 0 could matter as
// its step.
std::vector<double> ReadBack::Channel(int channel) const {
    std::vector<double> out;
    const auto channels = static_cast<std::size_t>(Info.channels);
    for (std::size_t i = static_cast<std::size_t>(channel); i < Samples.size(); i += channels)
        out.push_back(Samples[i]);
    return out;
}

ReadBack ReadAudio(const std::filesystem::path& path) {
    ReadBack r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.Info);
    EXPECT_NE(f, nullptr) << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    // EXPECT_NE lets the test run on, so the null handle must stop here.
    if (f == nullptr) return r;
    const auto n = static_cast<std::size_t>(r.Info.frames * r.Info.channels);
    r.Samples.resize(n);
    r.Ints.resize(n);
    EXPECT_EQ(sf_readf_double(f, r.Samples.data(), r.Info.frames), r.Info.frames);
    // The first read left the position at the end; without rewinding, the integer read would get
    // no frames.
    sf_seek(f, 0, SEEK_SET);
    EXPECT_EQ(sf_readf_int(f, r.Ints.data(), r.Info.frames), r.Info.frames);
    sf_close(f);
    return r;
}

std::vector<std::uint8_t> SmallImage(const std::string& name) {
    // The end address is inclusive: 8000h to 8007h spans the eight bytes.
    return testfiles::LvtImage(0xD0, name, 0x8000, 0x8007, 0x8000,
                               {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x80, 0x7E, 0x3C});
}

testsignal::Side SmallSide() {
    testsignal::Side side;
    side.Files = {SmallImage()};
    side.Layout = {0.0, 300, 0.05, 200, 0.0};
    return side;
}

std::vector<double> Crossings(const std::vector<double>& x, double level) {
    std::vector<double> out;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double a = x[i - 1] - level, b = x[i] - level;
        // A sample exactly on the level counts as above it, so -1, 0, 1 crosses once. With -1 at
        // index 4 and 3 at index 5, the crossing is 4 + -1 / -4 = 4.25.
        if ((a < 0) != (b < 0) && a != b) out.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return out;
}

std::vector<double> RisingCrossings(const std::vector<double>& x, double level) {
    std::vector<double> out;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double a = x[i - 1] - level, b = x[i] - level;
        if (a < 0 && b >= 0 && a != b) out.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return out;
}

// The range excludes `to` and must not be empty, or this divides by zero.
double Mean(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += x[i];
    return sum / static_cast<double>(to - from);
}

// Divides by the count, not the count less one: 1 and 3 give 1.
double Sigma(const std::vector<double>& x, std::size_t from, std::size_t to) {
    const double m = Mean(x, from, to);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += (x[i] - m) * (x[i] - m);
    return std::sqrt(sum / static_cast<double>(to - from));
}

}  // namespace korvel::testing
