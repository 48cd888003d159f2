#pragma once
// BASIC programs as LVT images of type D3, for recordings of BASIC files of any length.
// The body is the program as the machine keeps it in memory: each line a link word (the
// address of the next line), the line number word, the tokenised text and a zero byte; a zero
// link ends the program; then the zero bytes the machine writes after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testsignal {

struct BasicLine {
    std::uint16_t Number;
    std::vector<std::uint8_t> Text;  // tokenised already; no zero byte inside
};

// Where BASIC keeps the first line of a program: the links count from here.
inline constexpr std::uint16_t kBasicProgramStart = 0x1723;
// The zero bytes written after the program's closing zero link.
inline constexpr std::size_t kBasicTrailingZeros = 7;

// The LVT image of a D3 file named `name` (cut or padded with spaces to six bytes).
std::vector<std::uint8_t> BasicImage(const std::string& name, const std::vector<BasicLine>& lines,
                                     std::uint16_t start = kBasicProgramStart);

// A D3 image whose body is exactly `body_bytes` long: a program as the machine's tokeniser
// would have stored it, lines numbered 10, 20, ... of seeded statements (PRINT, FOR ... TO,
// NEXT, IF ... THEN, GOTO, GOSUB, POKE, assignments with functions and operators, REM),
// keywords and operators as their tokens, quoted text and the rest of a REM line left as
// typed (letters, digits, blanks and KOI-7 Cyrillic), no line empty. The shortest bodies are
// 9 bytes (no line) and 15 (one line of one character); a length below 9 gives 9, one of 10
// to 14 gives 15.
std::vector<std::uint8_t> BasicImageOfLength(const std::string& name, std::size_t body_bytes,
                                             std::uint64_t seed = 1);

}  // namespace korvel::testsignal
