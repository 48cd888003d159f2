/*
 * Gives tests real files to work on: temporary directories, whole-file reads and writes, and tape
 * images built in memory. Trouble with making a directory or writing a file is reported as a test
 * failure, without an exception.
 */
#include "files/test_files.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace korvel::testfiles {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string. On failure path_
    // stays empty and the destructor removes nothing.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path CorpusDir() {
    // A variable set to an empty string counts as unset.
    if (const char* dir = std::getenv("KORVEL_CORPUS_DIR"); dir != nullptr && *dir != '\0') return dir;
    return std::filesystem::path(KORVEL_SOURCE_DIR) / ".." / "shared" / "corpus" / "lvt";
}

Bytes ReadBytes(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

Bytes LvtImage(std::uint8_t type, const std::string& name, std::uint16_t start, std::uint16_t end,
               std::uint16_t run, const Bytes& data) {
    Bytes lvt = {'L', 'V', 'O', 'V', '/', '2', '.', '0', '/', type};
    // Names beyond six characters are cut.
    for (std::size_t i = 0; i < 6; ++i) lvt.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    // 0x4000 becomes 00 40. The addresses are not checked against the size of `data`.
    for (std::uint16_t word : {start, end, run}) {
        lvt.push_back(static_cast<std::uint8_t>(word));
        lvt.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    lvt.insert(lvt.end(), data.begin(), data.end());
    return lvt;
}

}  // namespace korvel::testfiles
