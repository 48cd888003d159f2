/*
 * Turns LVT images into the WAV bytes a conversion reads and the checksum text to compare with,
 * and captures stream output in a temporary file that can be read between writes.
 */
#include "convert_support.h"

#include <stdexcept>

#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace korvel::convert::testing {

CapturedStream::CapturedStream() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
}

CapturedStream::~CapturedStream() { std::fclose(file_); }

std::string CapturedStream::Text() const {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text.append(chunk, got);
    // Back to the end, so the next write appends and a later call still returns everything.
    std::fseek(file_, 0, SEEK_END);
    return text;
}

Bytes Pattern(std::size_t count) {
    Bytes data(count);
    // The odd factor makes any 256 bytes in a row differ: 11, 48, 85, repeating from index 256.
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return data;
}

Bytes Recording(const Bytes& lvt, testsignal::Levels levels, testsignal::Timing timing) {
    testsignal::SampleWriter writer(levels, timing);
    if (!writer.TapeFile(lvt)) throw std::runtime_error("not an LVT image");
    return testsignal::WavBytes(writer.Samples());
}

std::string ChecksumText(const Bytes& lvt) {
    std::uint32_t sum = 0;
    for (std::size_t i = 22; i < lvt.size(); ++i) sum += lvt[i];
    char text[16];
    // 0xFFFF still prints as FFFF, 0x10000 as 010000; an image without data bytes gives 0000.
    if (sum >= 0x10000)
        std::snprintf(text, sizeof text, "%02X%04X", sum >> 16, sum & 0xFFFF);
    else
        std::snprintf(text, sizeof text, "%04X", sum);
    return text;
}

void PrepareEngine() {
    BindProgressTexts();
    if (!AllocateSampleBuffer()) throw std::runtime_error("no sample buffer");
}

}  // namespace korvel::convert::testing
