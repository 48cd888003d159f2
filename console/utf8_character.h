#pragma once
// One character of bytes that should be UTF-8, for the names and reports the batch programs
// write: the well-formed ones only (no overlong form, no surrogate, nothing past U+10FFFF).
#include <cstddef>
#include <string_view>

namespace korvel::console {

// The length of the well-formed UTF-8 character at `text[at]`, its code point in `point`;
// 0 when the bytes there are not one.
inline std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead < 0x80) length = 1, point = lead;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07u;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        point = (point << 6) | (next & 0x3Fu);
    }
    const char32_t least = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

}  // namespace korvel::console
