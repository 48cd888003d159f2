/*
 * Turns tape names and recording paths into names for files and folders. Refused characters become
 * '_' rather than vanish, and a name left empty gets a fixed word. LvtFileName puts a number
 * before the cleaned tape name, while RecordingFolders cleans each recording's stem and then makes
 * the results differ from each other.
 */
#include "rescue/output/file_naming.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "console/utf8_character.h"

namespace korvel::rescue {
namespace {

bool AsciiKept(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
}

// Whether a code point is kept in a folder name: from U+00C0 on (the letters of other
// scripts), but no invisible format character (spaces, joiners, direction marks) and no
// noncharacter.
bool WideKept(char32_t point) {
    return point >= 0xC0 && !(point >= 0x2000 && point <= 0x206F) &&
           !(point >= 0xFE00 && point <= 0xFE0F) && point != 0xFEFF &&
           !(point >= 0xFFF0 && point <= 0xFFFF);
}

}  // namespace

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
    // Room for the longest 64-bit index: 20 digits, the hyphen and the closing zero take 22.
    char number[24];
    std::snprintf(number, sizeof number, "%02zu-", index);
    return number + SafeTapeName(file.Name) + ".lvt";
}

std::string SafeFolderName(std::string_view stem) {
    std::string safe;
    for (std::size_t at = 0; at < stem.size();) {
        const auto c = static_cast<unsigned char>(stem[at]);
        char32_t point = 0;
        const std::size_t length = console::DecodeUtf8(stem, at, point);
        if (AsciiKept(c)) {
            // '.' and '-' are refused only in first place, while '~' is not in AsciiKept and is
            // replaced anywhere: "-a~b" gives "_a_b".
            safe += safe.empty() && (c == '.' || c == '-') ? '_' : static_cast<char>(c);
        } else if (length > 1 && WideKept(point)) {
            safe.append(stem.substr(at, length));
        } else {
            safe += '_';
        }
        at += length > 0 ? length : 1;  // one mark for a whole character refused
    }
    return safe.empty() ? "recording" : safe;
}

std::vector<std::string> RecordingFolders(std::span<const std::string> recordings) {
    std::vector<std::string> folders;
    std::set<std::string> taken;
    for (const std::string& recording : recordings) {
        const std::string stem =
            recording == "-" ? "stdin" : SafeFolderName(std::filesystem::path(recording).stem().string());
        std::string folder = stem;
        // Each candidate is tested against the names already given: for the stems side, side-2 and
        // side again, the third gets side-3. The first recording to claim a plain name keeps it.
        for (int n = 2; taken.count(folder) != 0; ++n) folder = stem + "-" + std::to_string(n);
        taken.insert(folder);
        folders.push_back(folder);
    }
    return folders;
}

}  // namespace korvel::rescue
