#pragma once
// The stored program of a BASIC file (type D3), read off its body: the lines in the order they
// stand, and what is wrong with its structure. A line is its link word (the absolute address
// of the next line), its number word, the tokenised text and a zero byte; a zero link ends the
// program. The body's first byte lies at kBasicTextAddress, so a link that is right equals the
// body offset of the next line plus kBasicTextAddress.
//
// Lines are found by their closing zero bytes, as the machine's loader rebuilds the links: a
// wrong link is a flaw of its line and the reading goes on. Nothing here is rejected.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvel::formats {

inline constexpr std::uint16_t kBasicTextAddress = 0x1723;
// The zero bytes CSAVE sends after the end link; they are not part of the program.
inline constexpr std::size_t kBasicPadZeros = 7;

struct BasicLineRecord {
    std::size_t Offset = 0;      // body offset of its link word
    std::uint16_t Link = 0;
    std::uint16_t Number = 0;
    std::size_t TextLength = 0;  // the text from Offset + 4 on, without its zero byte
    bool Terminated = true;      // its zero byte is there (false: the body ends inside it)
    bool LinkRight = true;       // the link is the address of what follows the line
    bool NumberAscends = true;   // its number is above the number of the line before
    bool HeaderCut = false;      // the body ends inside its number word: no number, no text

    std::size_t TextOffset() const { return Offset + 4; }
    // The body offset just past the line (its zero byte included, as far as the body goes).
    std::size_t EndOffset() const { return TextOffset() + TextLength + (Terminated ? 1 : 0); }
    bool Flawed() const { return !Terminated || !LinkRight || !NumberAscends || HeaderCut; }
};

struct BasicProgram {
    std::vector<BasicLineRecord> Lines;
    bool Ended = false;            // the zero end link is there
    std::size_t TextEnd = 0;       // body offset just past the end link (or the body's size)
    std::size_t BytesAfter = 0;    // bytes after the end link
    std::size_t NonZeroAfter = 0;  // how many of them are not the pad's zeros

    // Ended, every line whole and linked right, numbers ascending, nothing but zeros after.
    bool Sound() const;
};

BasicProgram ReadBasicProgram(std::span<const std::uint8_t> body);

// "135 (10-11380)": the number of lines, then the first and last line numbers when there
// are lines.
std::string LinesSummary(const BasicProgram& program);

// The KC the machine prints after loading a BASIC body: the sum of the bytes it stores, which
// are the bytes up to and including the first three zero bytes in a row (the last line's zero
// and the end link in a sound program; the pad is never read). A body without such a run is
// summed whole.
std::uint32_t BasicKc(std::span<const std::uint8_t> body);

// The KC of a binary body (type D0): the sum of its data bytes from start to end as its
// address words give them (end - start + 1, counted in 16 bits, as the progress window of the
// interactive program counts them), as far as the body holds them; the address words are not
// counted.
std::uint32_t BinaryKc(std::span<const std::uint8_t> body);

// A KC as the machine prints it after "KC:": four hexadecimal digits, six once the sum passes
// FFFFh.
std::string KcText(std::uint32_t sum);

}  // namespace korvel::formats
