#pragma once
// Shared by the converter's tests: temporary directories, whole files, captured console
// streams, LVT images and their recordings.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/test_files.h"
#include "tools/test_signal.h"

namespace korvel::convert::testing {

using testfiles::Bytes;
using testfiles::LvtImage;
using testfiles::ReadBytes;
using testfiles::TempDir;
using testfiles::WriteBytes;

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
