/*
 * Builds cassette signals as 8-bit samples in memory and stores them as WAV files. The tape
 * elements are layered: a byte is made of bits, a bit of periods, a period of two runs, and the
 * runs append to the one growing vector samples_. Run applies the High, Low and Inverted levels,
 * while Raw appends bytes as given. A caller fills a SampleWriter first, then passes Samples() to
 * WriteWav, which puts the header from WavBytes in front.
 */
#include "tools/test_signal.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace korvel::testsignal {

SampleWriter::SampleWriter(Levels levels, Timing timing) : levels_(levels), timing_(timing) {}

void SampleWriter::Run(bool high, std::size_t count) {
    const bool written_high = levels_.Inverted ? !high : high;
    samples_.insert(samples_.end(), count, written_high ? levels_.High : levels_.Low);
}

void SampleWriter::Cycle(std::size_t high, std::size_t low) {
    Run(true, high);
    Run(false, low);
}

void SampleWriter::Raw(std::span<const std::uint8_t> samples) {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

void SampleWriter::Raw(std::uint8_t sample, std::size_t count) {
    samples_.insert(samples_.end(), count, sample);
}

void SampleWriter::ShortPeriod() { Cycle(timing_.ShortHigh, timing_.ShortLow); }
void SampleWriter::LongPeriod() { Cycle(timing_.LongHigh, timing_.LongLow); }

void SampleWriter::Pilot(std::size_t periods) {
    for (std::size_t i = 0; i < periods; ++i) ShortPeriod();
}

void SampleWriter::StartBit() { LongPeriod(); }

void SampleWriter::Bit(bool one) {
    if (one) {
        ShortPeriod();
        ShortPeriod();
    } else {
        LongPeriod();
    }
}

// With the default timing a 0 bit and a 1 bit both last 60 samples, so a byte takes 11 * 60 = 660.
// The value 0x41 goes out as 1, 0, 0, 0, 0, 0, 1, 0 between the start bit and the trailing bits.
void SampleWriter::Byte(std::uint8_t value) {
    StartBit();
    for (int bit = 0; bit < 8; ++bit) Bit(((value >> bit) & 1) != 0);
    Bit(timing_.TrailingOnes);
    Bit(timing_.TrailingOnes);
}

void SampleWriter::Bytes(std::span<const std::uint8_t> values) {
    for (std::uint8_t v : values) Byte(v);
}

bool SampleWriter::TapeFile(std::span<const std::uint8_t> lvt) {
    static constexpr char kSignature[] = "LVOV/2.0/";
    // Sixteen bytes are nine of signature, the type at 9 and the name at 10 to 15, so the reads
    // below stay in range. The test comes before the first append, which keeps samples_ unchanged
    // on false.
    if (lvt.size() < 16 || std::memcmp(lvt.data(), kSignature, 9) != 0) return false;
    Run(false, timing_.LeadSamples);
    Pilot(timing_.Pilot1Periods);
    for (int i = 0; i < 10; ++i) Byte(lvt[9]);
    Bytes(lvt.subspan(10, 6));
    Run(timing_.GapHigh, timing_.GapSamples);
    Pilot(timing_.Pilot2Periods);
    Bytes(lvt.subspan(16));
    Run(false, timing_.TailSamples);
    return true;
}

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}
}  // namespace

std::vector<std::uint8_t> WavBytes(std::span<const std::uint8_t> samples, std::uint32_t rate) {
    const auto data_size = static_cast<std::uint32_t>(samples.size());
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size());
    PutTag(out, "RIFF");
    // The RIFF size leaves out the eight bytes of the tag and of the size itself: 44 - 8 = 36, so
    // 1000 samples give 1036.
    Put32(out, 36 + data_size);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);    // format chunk size
    Put16(out, 1);     // PCM
    Put16(out, 1);     // one channel
    Put32(out, rate);  // samples a second
    Put32(out, rate);  // bytes a second: one byte a sample
    Put16(out, 1);     // block alignment
    Put16(out, 8);     // bits a sample
    PutTag(out, "data");
    Put32(out, data_size);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool WriteWav(const std::string& path, std::span<const std::uint8_t> samples,
              std::uint32_t rate) {
    const std::vector<std::uint8_t> bytes = WavBytes(samples, rate);
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (raw == nullptr) return false;
    File file(raw);
    if (std::fwrite(bytes.data(), 1, bytes.size(), raw) != bytes.size()) return false;
    // release() gives up ownership so that FileCloser does not close the file again. fclose writes
    // out what is still buffered, so its result decides whether the file was stored in full.
    return std::fclose(file.release()) == 0;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (raw == nullptr) return false;
    File file(raw);
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, raw)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
    return std::ferror(raw) == 0;
}

}  // namespace korvel::testsignal
