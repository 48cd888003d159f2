/*
 * Reads a stored BASIC body into line records, judges its structure and computes checksums.
 * ReadBasicProgram walks the lines once, noting flaws on each record, then tallies what follows
 * the end link; Sound and LinesSummary work from that result alone. The two sums go back to the
 * raw bytes and need no earlier read, and KcText formats such a sum.
 */
#include "formats/basic_program.h"

#include <cstdio>

#include "formats/lvt.h"

namespace korvel::formats {

bool BasicProgram::Sound() const {
    // A body holding just the end link is sound with no lines at all, while an empty body is not,
    // since Ended stays false.
    if (!Ended || NonZeroAfter != 0) return false;
    for (const BasicLineRecord& line : Lines)
        if (line.Flawed()) return false;
    return true;
}

BasicProgram ReadBasicProgram(std::span<const std::uint8_t> body) {
    BasicProgram program;
    std::size_t at = 0;
    bool first = true;
    std::uint16_t previous = 0;
    while (at < body.size()) {
        // A link of one byte, or a link without its number word: the line's header is cut.
        const bool link_whole = at + 2 <= body.size();
        // The 0 set for a lone last byte is not an end link; link_whole keeps the two apart, and
        // that byte becomes a line with HeaderCut.
        const std::uint16_t link = link_whole ? ReadWord(body, at) : 0;
        if (link_whole && link == 0) {
            program.Ended = true;
            at += 2;
            break;
        }
        BasicLineRecord line;
        line.Offset = at;
        line.Link = link;
        if (at + 4 > body.size()) {
            line.HeaderCut = true;
            line.Terminated = false;
            line.LinkRight = false;
            program.Lines.push_back(line);
            at = body.size();
            break;
        }
        line.Number = ReadWord(body, at + 2);
        line.NumberAscends = first || line.Number > previous;
        std::size_t end = line.TextOffset();
        while (end < body.size() && body[end] != 0) ++end;
        line.TextLength = end - line.TextOffset();
        line.Terminated = end < body.size();
        // With five text bytes in a line at offset 0, the zero byte is at 9 and EndOffset is 10,
        // so the right link is 1723h + 10 = 172Dh.
        line.LinkRight = line.Terminated && link == line.EndOffset() + kBasicTextAddress;
        program.Lines.push_back(line);
        // Updated even after a number that fell back: in 10, 30, 20, 25 only 20 is flagged,
        // because 25 is compared with 20.
        previous = line.Number;
        first = false;
        // EndOffset lies at least four bytes past Offset, so every pass advances.
        at = line.EndOffset();
    }
    program.TextEnd = at;
    program.BytesAfter = body.size() - at;
    for (std::size_t i = at; i < body.size(); ++i)
        if (body[i] != 0) ++program.NonZeroAfter;
    return program;
}

std::string LinesSummary(const BasicProgram& program) {
    std::string text = std::to_string(program.Lines.size());
    if (!program.Lines.empty())
        text += " (" + std::to_string(program.Lines.front().Number) + "-" +
                std::to_string(program.Lines.back().Number) + ")";
    return text;
}

std::uint32_t BasicKc(std::span<const std::uint8_t> body) {
    std::uint32_t sum = 0;
    int zeros = 0;
    for (std::uint8_t byte : body) {
        sum += byte;
        zeros = byte == 0 ? zeros + 1 : 0;
        if (zeros == 3) break;
    }
    return sum;
}

std::uint32_t BinaryKc(std::span<const std::uint8_t> body) {
    if (body.size() < kAddressBytes) return 0;
    const std::uint16_t start = ReadWord(body, 0), end = ReadWord(body, 2);
    // The difference wraps at 16 bits but the 1 is added outside the cast, so an end just below
    // start announces 65536 bytes, not 0.
    const std::size_t announced = static_cast<std::uint16_t>(end - start) + std::size_t{1};
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < announced && kAddressBytes + i < body.size(); ++i)
        sum += body[kAddressBytes + i];
    return sum;
}

std::string KcText(std::uint32_t sum) {
    char text[16];
    // Above FFFFh the low 24 bits are kept: 12345h gives "012345".
    if (sum > 0xFFFF) std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(sum & 0xFFFFFF));
    else std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
    return text;
}

}  // namespace korvel::formats
