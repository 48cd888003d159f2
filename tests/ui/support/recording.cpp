#include "recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace korvel::testing {

Bytes MakeLvt(std::uint8_t type, const std::string& name, std::uint16_t start, std::uint16_t end,
              std::uint16_t run) {
    Bytes b = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', type};
    for (std::size_t i = 0; i < 6; ++i) b.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    for (std::uint16_t w : {start, end, run}) {
        b.push_back(static_cast<std::uint8_t>(w & 0xFF));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    for (std::uint32_t a = start; a <= end; ++a) b.push_back(static_cast<std::uint8_t>(a * 37u + 11u));
    return b;
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WriteRecording(const Bytes& lvt, const std::filesystem::path& wav) {
    const std::filesystem::path lvtPath = wav.string() + ".src.lvt";
    const std::filesystem::path wide = wav.string() + ".castool.wav";
    WriteFileBytes(lvtPath, lvt);
    const std::string command = "castool convert lviv '" + lvtPath.string() + "' '" + wide.string() +
                                "' >/dev/null 2>&1 && sox -D '" + wide.string() +
                                "' -b 8 -e unsigned-integer -c 1 '" + wav.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::filesystem::remove(lvtPath);
    std::filesystem::remove(wide);
    EXPECT_EQ(status, 0) << command;
    return status == 0 && std::filesystem::exists(wav);
}

WorkDir::WorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-ui-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    previous_ = std::filesystem::current_path();
    if (made == nullptr) return;
    path_ = made;
    std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
    std::filesystem::current_path(previous_);
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvel::testing
