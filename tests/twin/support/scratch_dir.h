#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it
// when the test ends; files are made in it by UTF-8 relative names.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace twin_test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-twin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch directory";
        // The real path, as the current directory reads back when the test moves into it.
        std::error_code ec;
        path_ = std::filesystem::canonical(pattern, ec).string();
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void file(const std::string& name, std::size_t bytes = 0) const {
        std::ofstream out(*this / name, std::ios::binary);
        out << std::string(bytes, 'x');
        ASSERT_TRUE(out.good()) << name;
    }
    void dir(const std::string& name) const {
        ASSERT_TRUE(std::filesystem::create_directories(*this / name)) << name;
    }

private:
    std::string path_;
};

// Runs in another current directory for its lifetime.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InDirectory() { std::filesystem::current_path(previous_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace twin_test
