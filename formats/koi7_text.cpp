/*
 * Converts single bytes and whole strings between the machine's set and Unicode through one
 * 31-entry table, filled from iconv on first use and only read afterwards. Koi7Char and Koi7Byte
 * report a character without an answer as nullopt; the string functions built on them turn that
 * into an escape towards UTF-8 and into "?" towards the machine. TapeNameText cuts the name at its
 * zero byte and then takes the same path as any other text.
 */
#include "formats/koi7_text.h"

#include <array>
#include <cstdio>
#include <iconv.h>

#include "common/cp866.h"

namespace korvel::formats {
namespace {

constexpr std::uint8_t kFirstCyrillic = 0x60;
constexpr std::uint8_t kLastCyrillic = 0x7E;

// 60h-7Eh in Unicode as iconv reads them; 0 where iconv has no answer, which leaves the byte
// escaped rather than shown as something it is not.
using CyrillicTable = std::array<char32_t, kLastCyrillic - kFirstCyrillic + 1>;

CyrillicTable ReadCyrillicTable() {
    CyrillicTable table{};
    iconv_t cd = iconv_open("UTF-32LE", "KOI-7");
    // Without this converter the table stays all zero: bytes 60h-7Eh are then escaped and Cyrillic
    // input becomes "?", while 20h-5Fh still work.
    if (cd == reinterpret_cast<iconv_t>(-1)) return table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        char in = static_cast<char>(kFirstCyrillic + i);
        unsigned char out[4] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        std::size_t in_left = 1, out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // One UTF-32 character fills all four bytes, so out_left is 0 only when a whole character
        // came out; a call that succeeds without output leaves the entry at 0.
        if (iconv(cd, &inp, &in_left, &outp, &out_left) == static_cast<std::size_t>(-1) || out_left != 0)
            continue;
        const char32_t ch = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
        // Only capitals belong here; anything else from the table is not the machine's.
        if (ch >= U'А' && ch <= U'Я') table[i] = ch;
    }
    iconv_close(cd);
    return table;
}

const CyrillicTable& Cyrillic() {
    static const CyrillicTable table = ReadCyrillicTable();
    return table;
}

void AppendEscape(std::string& out, std::uint8_t byte, Koi7Escape escape) {
    char text[8];
    std::snprintf(text, sizeof text, escape == Koi7Escape::Braces ? "{%02X}" : "\\x%02X", byte);
    out += text;
}

}  // namespace

std::optional<char32_t> Koi7Char(std::uint8_t byte) {
    if (byte >= 0x20 && byte < kFirstCyrillic) return char32_t{byte};
    if (byte >= kFirstCyrillic && byte <= kLastCyrillic) {
        const char32_t ch = Cyrillic()[byte - kFirstCyrillic];
        if (ch != 0) return ch;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> Koi7Byte(char32_t ch) {
    if (ch >= 0x20 && ch < kFirstCyrillic) return static_cast<std::uint8_t>(ch);
    const CyrillicTable& table = Cyrillic();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] != 0 && table[i] == ch) return static_cast<std::uint8_t>(kFirstCyrillic + i);
    return std::nullopt;
}

std::string Koi7ToUtf8(std::span<const std::uint8_t> bytes, Koi7Escape escape) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        const std::optional<char32_t> ch = Koi7Char(byte);
        // A real backslash is doubled only in the Backslash form, where the text "\xEE" could
        // otherwise not be told from an escaped byte EEh.
        if (!ch) AppendEscape(out, byte, escape);
        else if (*ch == U'\\' && escape == Koi7Escape::Backslash) out += "\\\\";
        else cp866::AppendUtf8(out, *ch);
    }
    return out;
}

std::string Utf8ToKoi7(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Decode one character; a malformed sequence counts as one unknown character.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t ch = 0;
        if (length == 0 || i + length > utf8.size()) {
            length = 1;
        } else {
            // The mask keeps the payload bits of the lead byte: D0h 90h gives D0h & 1Fh = 10h,
            // then (10h << 6) | 10h = 410h, the first Cyrillic capital.
            ch = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80) {
                    ch = 0;
                    // Only the bytes before the wrong one are consumed, so that one is decoded
                    // afresh: D0h 41h gives "?" and then "A".
                    length = k;
                    break;
                }
                ch = (ch << 6) | (next & 0x3F);
            }
        }
        const std::optional<std::uint8_t> byte = ch != 0 ? Koi7Byte(ch) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : '?';
        i += length;
    }
    return out;
}

std::string TapeNameText(std::span<const std::uint8_t, 6> name) {
    std::size_t length = 0;
    while (length < name.size() && name[length] != 0) ++length;
    return Koi7ToUtf8(name.first(length), Koi7Escape::Backslash);
}

}  // namespace korvel::formats
