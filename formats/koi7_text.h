#pragma once
// The machine's character set, KOI-7 N2, in Unicode: 20h-5Fh are ASCII ("$" for 24h, which the
// screen draws as a currency sign: programs use it as "$"), 60h-7Eh are the Cyrillic capitals.
// Control bytes, 7Fh (rub-out) and bytes of 80h and up have no glyph; every text made here
// writes them as a visible escape, so none reaches a terminal as a control character.
// The Cyrillic half comes from iconv's "KOI-7" table; its 40h-5Fh (small Cyrillic letters) and
// its 24h are not the machine's, so those follow the machine.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::formats {

// The character the machine shows for `byte`; nothing for a byte without a glyph.
std::optional<char32_t> Koi7Char(std::uint8_t byte);

// The byte the machine uses for `ch` (ASCII 20h-5Fh or a Cyrillic capital); nothing otherwise.
std::optional<std::uint8_t> Koi7Byte(char32_t ch);

// How a byte without a glyph is written.
enum class Koi7Escape : std::uint8_t {
    Braces,     // "{EE}": "{" and "}" are Cyrillic letters in the machine's set, so this
                // cannot stand for real text
    Backslash,  // "\xEE", and "\" itself as "\\", like the names in korvel-extract's report
};

// `bytes` as UTF-8, every byte without a glyph escaped.
std::string Koi7ToUtf8(std::span<const std::uint8_t> bytes, Koi7Escape escape);

// UTF-8 text of characters the machine has in the machine's bytes; any other character
// becomes "?".
std::string Utf8ToKoi7(std::string_view utf8);

// A tape name as the machine shows it: up to its first zero byte, backslash escapes.
std::string TapeNameText(std::span<const std::uint8_t, 6> name);

}  // namespace korvel::formats
