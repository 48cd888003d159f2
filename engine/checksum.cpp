#include "checksum.h"

namespace korvel {

namespace {
constexpr std::int64_t kFirstDataByte = 22;  // offset of the data in an LVT file

char Nibble(unsigned n) { return static_cast<char>(n <= 9 ? 0x30 + n : 0x30 + n + 7); }
}  // namespace

std::string Hex2(std::uint8_t value) {
    return {Nibble(value >> 4u), Nibble(value & 0x0Fu)};
}

std::string Hex4(std::uint16_t value) {
    return Hex2(static_cast<std::uint8_t>(value >> 8)) + Hex2(static_cast<std::uint8_t>(value));
}

PText HeaderSummary(std::uint8_t file_type, std::uint16_t start_addr, std::uint16_t end_addr,
                    std::uint16_t run_addr) {
    const char letter = file_type == 0xD0 ? 'B' : file_type == 0xD3 ? 'C' : '?';
    std::string text(1, letter);
    text += ':' + Hex4(start_addr) + ',' + Hex4(end_addr) + ',' + Hex4(run_addr);
    PText result;
    result.assign(text);
    return result;
}

PText DataChecksum(FileAccess& files, FileAccess::Handle target, std::uint16_t last_index) {
    files.Seek(target, kFirstDataByte);
    std::uint16_t sum = 0;
    std::uint8_t carries = 0;
    // The passes read their bytes a chunk at a time; once the file has ended (or a read
    // failed) every pass left brings nothing.
    std::uint32_t passes_left = static_cast<std::uint32_t>(last_index) + 1;
    std::uint8_t chunk[4096];
    while (passes_left > 0) {
        const std::size_t wanted = passes_left < sizeof chunk ? passes_left : sizeof chunk;
        const std::ptrdiff_t got = files.Read(target, chunk, wanted);
        if (got <= 0) break;
        for (std::ptrdiff_t i = 0; i < got; ++i) {
            sum = static_cast<std::uint16_t>(sum + chunk[i]);
            if (sum < chunk[i]) ++carries;
        }
        passes_left -= static_cast<std::uint32_t>(got);
    }
    std::string text = carries != 0 ? Hex2(carries) : std::string();
    text += Hex4(sum);
    PText result;
    result.assign(text);
    return result;
}

}  // namespace korvel
