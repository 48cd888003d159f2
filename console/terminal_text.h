#pragma once
// Text that goes to the console: bytes from a tape or a file name never reach the terminal as
// control characters. Whatever could be one is written as a visible escape instead.
#include <string>
#include <string_view>

namespace korvel::console {

// A code-page-866 text (the program's own form, and how tape bytes are read) in UTF-8. Control
// bytes (0x00 to 0x1F, 0x7F) become \xNN and a backslash becomes \\, so the result is
// unambiguous and holds no control character.
std::string EscapeCp866(std::string_view cp866);

// Bytes that should be UTF-8 (a name from the command line) as UTF-8 without control
// characters: C0 and C1 controls and DEL become \xNN (every byte of their encoding), as does
// every byte that is not part of a well-formed character; a backslash becomes \\.
std::string EscapeUtf8(std::string_view bytes);

// The number of characters (code points) in UTF-8 text: its width on the console for the
// texts the converter prints, which hold no wide characters of their own.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace korvel::console
