#pragma once
// Real files for the tests of every room: a fresh temporary directory, whole files read and
// written, and LVT images put together byte by byte.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvel::testfiles {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes. A directory that cannot be made fails the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The real tape images beside the project (`../shared/corpus/lvt`); KORVEL_CORPUS_DIR names
// another place (an empty one shows how the tests fare without them).
std::filesystem::path CorpusDir();

Bytes ReadBytes(const std::filesystem::path& path);
// A file that cannot be written fails the test.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

// An LVT image: signature, type, six name bytes (a shorter name padded with zeros), start,
// end and run addresses low byte first, then `data`.
Bytes LvtImage(std::uint8_t type, const std::string& name, std::uint16_t start, std::uint16_t end,
               std::uint16_t run, const Bytes& data);

}  // namespace korvel::testfiles
