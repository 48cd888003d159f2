#include "rescue/output/file_naming.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace korvel::rescue {

std::string SafeTapeName(const std::uint8_t (&name)[6]) {
    std::string safe;
    for (std::uint8_t byte : name) {
        if (byte == 0) break;
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
        safe += kept ? static_cast<char>(byte) : '_';
    }
    return safe.empty() ? "NONAME" : safe;
}

std::string LvtFileName(std::size_t index, const TapeFile& file) {
    char number[24];
    std::snprintf(number, sizeof number, "%02zu-", index);
    return number + SafeTapeName(file.Name) + ".lvt";
}

std::vector<std::string> RecordingFolders(std::span<const std::string> recordings) {
    std::vector<std::string> folders;
    std::set<std::string> taken;
    for (const std::string& recording : recordings) {
        std::string stem = std::filesystem::path(recording).stem().string();
        if (stem.empty() || stem == "." || stem == "..") stem = "recording";
        std::string folder = stem;
        for (int n = 2; taken.count(folder) != 0; ++n) folder = stem + "-" + std::to_string(n);
        taken.insert(folder);
        folders.push_back(folder);
    }
    return folders;
}

}  // namespace korvel::rescue
