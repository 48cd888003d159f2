/*
 * Reads a file into memory with a size limit, splits it into header and body, and judges whether
 * the body is whole. ReadLvt hands its bytes to ParseLvt, which stores the message from ClaimError
 * beside the view. A result can therefore hold a view and an error together, and callers must test
 * both.
 */
#include "list/lvt_view.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/basic_program.h"
#include "formats/lvt.h"

namespace korvel::list {
namespace {

using namespace formats;

// The data bytes a binary body announces.
std::size_t AnnouncedData(const LvtView& file) {
    return AnnouncedDataBytes(ReadWord(file.Body, 0), ReadWord(file.Body, 2));
}

}  // namespace

LvtRead ParseLvt(std::span<const std::uint8_t> bytes) {
    LvtRead read;
    // Compares only as many bytes as there are, so a file that stops within a correct signature is
    // reported as cut in its header. An empty file would match trivially, hence its own test.
    const std::size_t signed_part = std::min(bytes.size(), kLvtSignature.size());
    if (bytes.empty() || !std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(signed_part),
                                     kLvtSignature.begin())) {
        read.Error = "не образ LVT: нет подписи LVOV/2.0/";
        return read;
    }
    if (bytes.size() < kBodyOffset) {
        read.Error = "образ оборван в заголовке: " + std::to_string(bytes.size()) + " байт из " +
                     std::to_string(kBodyOffset);
        return read;
    }
    LvtView file;
    file.Type = bytes[kTypeOffset];
    std::copy_n(bytes.begin() + kNameOffset, kNameBytes, file.Name);
    file.Body.assign(bytes.begin() + kBodyOffset, bytes.end());
    read.Error = ClaimError(file);
    read.File = std::move(file);
    return read;
}

LvtRead ReadLvt(const std::string& path) {
    // With an error code the directory test does not throw; if it fails, the open below reports
    // the problem.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        LvtRead read;
        read.Error = "это папка, а не файл";
        return read;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LvtRead read;
        read.Error = std::string("не читается: ") + std::strerror(errno);
        return read;
    }
    std::vector<std::uint8_t> bytes;
    char block[65536];
    // The last, shorter block sets the stream's fail state but still has a count, so the loop
    // tests the count and not the stream. The size is checked before each block, so at most one
    // block beyond the limit is held.
    while (bytes.size() <= kLargestImage && in.read(block, sizeof block).gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    if (bytes.size() > kLargestImage) {
        LvtRead read;
        read.Error = "не образ LVT: длиннее " + std::to_string(kLargestImage >> 20) + " МиБ";
        return read;
    }
    if (in.bad()) {
        LvtRead read;
        read.Error = "ошибка чтения";
        return read;
    }
    return ParseLvt(bytes);
}

std::optional<bool> Complete(const LvtView& file) {
    switch (file.Type) {
    case kBinaryType: return ClaimError(file).empty();
    case kBasicType: return ReadBasicProgram(file.Body).Ended;
    case kTextType: return std::find(file.Body.begin(), file.Body.end(), kTextEnd) != file.Body.end();
    default: return std::nullopt;
    }
}

std::string ClaimError(const LvtView& file) {
    if (file.Type != kBinaryType) return {};
    if (file.Body.size() < kAddressBytes)
        return "двоичный файл оборван в адресах: " + std::to_string(file.Body.size()) + " байт из " +
               std::to_string(kAddressBytes);
    // The size check above keeps this unsigned subtraction from wrapping. Surplus data is
    // accepted; only a shortage is an error.
    const std::size_t announced = AnnouncedData(file), held = file.Body.size() - kAddressBytes;
    if (held < announced)
        return "адреса обещают " + std::to_string(announced) + " байт данных, а в файле " +
               std::to_string(held);
    return {};
}

}  // namespace korvel::list
