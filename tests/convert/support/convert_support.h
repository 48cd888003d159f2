#pragma once
// Shared by the converter's tests: temporary directories, whole files, captured console
// streams, LVT images and their recordings.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/test_signal.h"

namespace korvel::convert::testing {

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// A console stream backed by a temporary file; Text() is everything written so far.
class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* file() const { return file_; }
    std::string Text() const;

private:
    std::FILE* file_;
};

// An LVT image: signature, type, the six name bytes, the three addresses, then `data`.
Bytes LvtImage(std::uint8_t type, const std::string& name6, std::uint16_t start,
               std::uint16_t end, std::uint16_t run, const Bytes& data);

// `count` data bytes of a fixed, varied pattern.
Bytes Pattern(std::size_t count);

// The WAV file of an LVT image as the test-signal writer records it.
Bytes Recording(const Bytes& lvt, testsignal::Levels levels = {},
                testsignal::Timing timing = {});

// The sum of the data bytes of an LVT image as the progress window shows it.
std::string ChecksumText(const Bytes& lvt);

// Sets up what the program sets up at start-up: the progress texts and the sample buffer.
void PrepareEngine();

}  // namespace korvel::convert::testing
