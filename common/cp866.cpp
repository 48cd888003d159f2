/*
 * Converts between code page 866 bytes and Unicode through two tables that are filled together on
 * first use and only read afterwards. The forward table is asked of iconv one byte at a time, with
 * the control bytes and 127 then overridden by their screen glyphs, and the reverse map is that
 * table inverted. Whole texts go through character by character: ToUtf8 looks a byte up and
 * encodes the result, while FromUtf8 decodes a sequence and looks it up in the reverse map.
 */
#include "cp866.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace cp866 {
namespace {

// The PC's glyphs for the control bytes: iconv maps those bytes to control characters, which
// must never reach a terminal.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouseGlyph = 0x2302;  // byte 127

struct Tables {
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// call_once makes concurrent first callers wait until both tables are complete, so later reads
// need no lock.
const Tables& BuildTables() {
    static Tables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        iconv_t cd = iconv_open("UTF-32LE", "CP866");
        for (int b = 0; b < 256; ++b) {
            // This stands for a byte iconv cannot convert. If the converter does not open at all,
            // bytes below 128 still map to themselves and the upper half becomes '?'.
            char32_t ch = '?';
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char in = static_cast<char>(b);
                unsigned char out[4] = {};
                char* inp = &in;
                char* outp = reinterpret_cast<char*>(out);
                size_t inLeft = 1, outLeft = sizeof out;
                // A result counts only when it fills all four bytes of one UTF-32 unit.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
                    ch = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
                // Resets the converter, so that a byte that failed leaves no state behind for the
                // next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            } else if (b < 128) {
                ch = static_cast<char32_t>(b);
            }
            if (b < 32) ch = kControlGlyphs[b];
            if (b == 127) ch = kHouseGlyph;
            tables.toUnicode[static_cast<size_t>(b)] = ch;
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // Later bytes never replace earlier ones, so plain ASCII keeps its own bytes.
        for (int b = 255; b >= 0; --b) tables.fromUnicode[tables.toUnicode[static_cast<size_t>(b)]] = static_cast<unsigned char>(b);
        // Byte 0 has the glyph 0x0020, so the descending loop ends with the space mapped to byte
        // 0. This pass gives it back to byte 32.
        for (int b = 32; b < 127; ++b) tables.fromUnicode[static_cast<char32_t>(b)] = static_cast<unsigned char>(b);
    });
    return tables;
}

// Decodes one UTF-8 sequence at s[i]; returns false on a malformed one (i then moves by one).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& ch) {
    const auto c0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c0 < 0x80) { ch = c0; ++i; return true; }
    if ((c0 & 0xE0) == 0xC0) { ch = c0 & 0x1F; extra = 1; }
    else if ((c0 & 0xF0) == 0xE0) { ch = c0 & 0x0F; extra = 2; }
    else if ((c0 & 0xF8) == 0xF0) { ch = c0 & 0x07; extra = 3; }
    else { ++i; return false; }
    // The last continuation byte would sit at i + extra, so a sequence cut off by the end of the
    // text is refused before anything past it is read.
    if (i + static_cast<size_t>(extra) >= s.size()) { ++i; return false; }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only the lead byte is skipped, so the byte that broke the sequence is looked at again as
        // a possible start.
        if ((c & 0xC0) != 0x80) { ++i; return false; }
        // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
        ch = (ch << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

char32_t ToUnicode(unsigned char byte) { return BuildTables().toUnicode[byte]; }

bool FromUnicode(char32_t ch, unsigned char& byte) {
    const auto& map = BuildTables().fromUnicode;
    auto it = map.find(ch);
    if (it == map.end()) return false;
    byte = it->second;
    return true;
}

void AppendUtf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Screen glyphs are in the reverse map too, so U+263A becomes byte 1 and counts as exact.
std::string FromUtf8(std::string_view utf8, bool* exact) {
    std::string out;
    out.reserve(utf8.size());
    if (exact) *exact = true;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        unsigned char byte = '?';
        // Each pass moves i forward, even on bad input. A three-byte sequence cut after E2 82
        // gives two '?', one for each byte.
        if (!DecodeUtf8(utf8, i, ch) || !FromUnicode(ch, byte) || (ch < 0x20 && ch != 0) || ch == 0x7F) {
            // Control characters in a name are kept out of the texts, like unknown ones.
            byte = '?';
            if (exact) *exact = false;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

}  // namespace cp866
