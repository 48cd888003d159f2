#pragma once
// Code page 866, the one-byte Cyrillic code page of every text inside the program, and its
// conversion to and from UTF-8 at the program's edges (terminal, file names, console).
// Conversion goes through iconv; the 256-entry table is built once, on first use.
#include <string>
#include <string_view>

namespace cp866 {

// The Unicode character of a code-page-866 byte. Bytes 0 to 31 and 127 map to the visible
// glyphs the PC screen shows for them (☺ ☻ ♥ ... ⌂), never to control characters.
char32_t ToUnicode(unsigned char byte);

// The code-page-866 byte of a Unicode character; false when the code page has none.
bool FromUnicode(char32_t ch, unsigned char& byte);

// Whole texts. ToUtf8 turns every byte into its visible glyph (see ToUnicode).
std::string ToUtf8(std::string_view text);

// Converts UTF-8 to code page 866. Characters the code page lacks, and malformed UTF-8,
// become '?' and clear *exact when given.
std::string FromUtf8(std::string_view utf8, bool* exact = nullptr);

// Appends the UTF-8 form of one Unicode character.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace cp866
