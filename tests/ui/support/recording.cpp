/*
 * Builds LVT images with a predictable data pattern and hands them to command-line tools that turn
 * them into WAV recordings, through two intermediate files next to the target that are removed
 * again. WorkDir moves the process into a temporary directory for its lifetime, so relative paths
 * resolve there meanwhile.
 */
#include "recording.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel::testing {

Bytes MakeLvt(std::uint8_t type, const std::string& name, std::uint16_t start, std::uint16_t end,
              std::uint16_t run) {
    Bytes data;
    // The counter is wider than the addresses so that an end of 0xFFFF still ends the loop.
    for (std::uint32_t a = start; a <= end; ++a) data.push_back(static_cast<std::uint8_t>(a * 37u + 11u));
    return testfiles::LvtImage(type, name, start, end, run, data);
}

bool WriteRecording(const Bytes& lvt, const std::filesystem::path& wav) {
    const std::filesystem::path lvtPath = wav.string() + ".src.lvt";
    const std::filesystem::path wide = wav.string() + ".castool.wav";
    WriteBytes(lvtPath, lvt);
    const std::string command = "castool convert lviv '" + lvtPath.string() + "' '" + wide.string() +
                                "' >/dev/null 2>&1 && sox -D '" + wide.string() +
                                "' -b 8 -e unsigned-integer -c 1 '" + wav.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::filesystem::remove(lvtPath);
    std::filesystem::remove(wide);
    EXPECT_EQ(status, 0) << command;
    return status == 0 && std::filesystem::exists(wav);
}

WorkDir::WorkDir() : previous_(std::filesystem::current_path()) {
    if (!dir_.path().empty()) std::filesystem::current_path(dir_.path());
}

WorkDir::~WorkDir() { std::filesystem::current_path(previous_); }

}  // namespace korvel::testing
