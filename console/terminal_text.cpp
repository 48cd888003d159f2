/*
 * Rewrites text for a terminal so that control characters appear as \xNN instead of taking effect.
 * One escaper takes code page 866 and converts it to UTF-8 on the way; the other takes bytes that
 * should be UTF-8 and also escapes whatever is malformed. Both double the backslash, so an escape
 * cannot be confused with the same characters in the original text.
 */
#include "console/terminal_text.h"

#include <cstdint>

#include "common/cp866.h"

namespace korvel::console {
namespace {

void AppendHexEscape(std::string& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// The length of the well-formed UTF-8 character at the start of `s` and its code point; 0
// when `s` does not start with one (overlong forms and surrogates are not well formed).
std::size_t DecodeOne(std::string_view s, char32_t& ch) {
    // Reads the first byte unchecked, so s must not be empty; EscapeUtf8 loops only while bytes
    // remain.
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length;
    char32_t min;
    if (b0 < 0x80) {
        ch = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, ch = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, ch = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, ch = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return 0;
        ch = (ch << 6) | (b & 0x3F);
    }
    // The minimum for each length rejects overlong forms: C0 AF decodes to 0x2F, which is below
    // 0x80 and so is refused.
    if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string EscapeCp866(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) {
        const auto byte = static_cast<unsigned char>(c);
        // This test must come before ToUnicode, which would turn these bytes into visible glyphs
        // and hide that they were control bytes.
        if (byte < 0x20 || byte == 0x7F) {
            AppendHexEscape(out, byte);
        } else if (byte == '\\') {
            out += "\\\\";
        } else {
            cp866::AppendUtf8(out, cp866::ToUnicode(byte));
        }
    }
    return out;
}

std::string EscapeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t ch = 0;
        const std::size_t length = DecodeOne(bytes, ch);
        if (length == 0 || IsControl(ch)) {
            // A malformed start gives up one byte and decoding resumes at the next. A well-formed
            // control character is escaped whole, so U+009B becomes \xC2\x9B.
            const std::size_t bad = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < bad; ++i)
                AppendHexEscape(out, static_cast<unsigned char>(bytes[i]));
            bytes.remove_prefix(bad);
            continue;
        }
        if (ch == '\\') {
            out += "\\\\";
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

// Counts the bytes that are not continuation bytes, which is one per character in well-formed
// text: D0 96 counts as 1.
std::size_t Utf8Length(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace korvel::console
