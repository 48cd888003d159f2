#include "convert_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "engine/progress_info.h"
#include "engine/read_tape.h"

namespace korvel::convert::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-convert.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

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
    std::fseek(file_, 0, SEEK_END);
    return text;
}

Bytes LvtImage(std::uint8_t type, const std::string& name6, std::uint16_t start,
               std::uint16_t end, std::uint16_t run, const Bytes& data) {
    Bytes lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', type};
    for (std::size_t i = 0; i < 6; ++i)
        lvt.push_back(i < name6.size() ? static_cast<std::uint8_t>(name6[i]) : 0);
    for (std::uint16_t word : {start, end, run}) {
        lvt.push_back(static_cast<std::uint8_t>(word));
        lvt.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    lvt.insert(lvt.end(), data.begin(), data.end());
    return lvt;
}

Bytes Pattern(std::size_t count) {
    Bytes data(count);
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
