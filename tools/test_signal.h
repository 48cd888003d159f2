#pragma once
// The test-signal writer: turns LVT tape images, or exact sequences of tape elements and raw
// samples, into 8-bit unsigned mono WAV recordings of the cassette signal.
//
// The signal: a period is a high stretch followed by a low stretch, a rising edge at its start.
// A short period (ShortHigh + ShortLow samples) is a pilot period or half of a 1 bit; a long
// period (LongHigh + LongLow) is a start bit or a 0 bit. A byte is a start bit, eight bits
// least significant first (1 = two short periods, 0 = one long period) and two trailing bits.
//
// A tape file, as the writer lays it out (the same layout MAME's castool writes):
//   lead-in | pilot 1 | name header: the type byte ten times (bytes 0 to 9), then the six name
//   bytes | gap | pilot 2 | every LVT byte from offset 16 on (for a binary file the start, end
//   and run words, then the data; for a BASIC file the program text) | tail
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvel::testsignal {

struct Timing {
    std::size_t ShortHigh = 15;  // samples of the high half of a short period
    std::size_t ShortLow = 15;   // samples of the low half of a short period
    std::size_t LongHigh = 30;   // samples of the high half of a long period
    std::size_t LongLow = 30;    // samples of the low half of a long period
    std::size_t LeadSamples = 0;      // low samples before the first pilot tone
    std::size_t Pilot1Periods = 2000; // short periods of the pilot tone before the name header
    std::size_t GapSamples = 20000;   // samples between the name header and the second pilot
    bool GapHigh = true;              // level held during the gap
    std::size_t Pilot2Periods = 1000; // short periods of the pilot tone before the addresses
    std::size_t TailSamples = 0;      // low samples after the last byte (0: the recording ends
                                      // right after the last bit, with no closing edge)
    bool TrailingOnes = true;         // the two bits after each byte's data: 1s, or else 0s
};

struct Levels {
    std::uint8_t High = 255;  // any value above 128
    std::uint8_t Low = 0;     // any value of 128 or below
    bool Inverted = false;    // write high stretches with the low value and the reverse
};

// Appends exact sample sequences: the building blocks of every test recording.
class SampleWriter {
public:
    explicit SampleWriter(Levels levels = {}, Timing timing = {});

    void Run(bool high, std::size_t count);            // `count` samples of one level
    void Cycle(std::size_t high, std::size_t low);     // `high` high then `low` low samples
    void Raw(std::span<const std::uint8_t> samples);   // sample bytes as given
    void Raw(std::uint8_t sample, std::size_t count);  // one sample byte `count` times

    void ShortPeriod();
    void LongPeriod();
    void Pilot(std::size_t periods);  // `periods` short periods
    void StartBit();                  // one long period
    void Bit(bool one);               // 1: two short periods; 0: one long period
    void Byte(std::uint8_t value);    // start bit, 8 bits LSB first, the two trailing bits
    void Bytes(std::span<const std::uint8_t> values);

    // A whole tape file from an LVT image in the layout above. False (nothing appended) when
    // the image is shorter than 16 bytes or lacks the "LVOV/2.0/" signature.
    bool TapeFile(std::span<const std::uint8_t> lvt);

    const std::vector<std::uint8_t>& Samples() const { return samples_; }
    std::size_t Size() const { return samples_.size(); }
    const Timing& timing() const { return timing_; }

private:
    Levels levels_;
    Timing timing_;
    std::vector<std::uint8_t> samples_;
};

// The bytes of a WAV file: a 44-byte header (PCM, one channel, 8 bits, `rate` samples a
// second) followed by the samples.
std::vector<std::uint8_t> WavBytes(std::span<const std::uint8_t> samples,
                                   std::uint32_t rate = 44100);

// Writes WavBytes to `path`; false when the file cannot be written in full.
bool WriteWav(const std::string& path, std::span<const std::uint8_t> samples,
              std::uint32_t rate = 44100);

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes);

}  // namespace korvel::testsignal
