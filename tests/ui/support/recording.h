#pragma once
// Tape files and their recordings for the application's tests: LVT images made here, turned
// into 8-bit mono WAV recordings by MAME's castool and sox, independent of our own decoder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/test_files.h"

namespace korvel::testing {

using testfiles::Bytes;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

// An LVT image: signature, type, six name bytes, the three addresses and the data, which
// holds EndAddr - StartAddr + 1 bytes of a fixed pattern.
Bytes MakeLvt(std::uint8_t type, const std::string& name, std::uint16_t start, std::uint16_t end,
              std::uint16_t run);

// Writes the recording of an LVT image to `wav`. Fails the test (and returns false) when
// castool or sox does not succeed.
bool WriteRecording(const Bytes& lvt, const std::filesystem::path& wav);

// A fresh temporary directory that is the process's current directory while the object
// lives; removed with everything in it afterwards.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    testfiles::TempDir dir_;  // removed after the current directory is given back
    std::filesystem::path previous_;
};

}  // namespace korvel::testing
