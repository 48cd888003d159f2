#pragma once
// The machine's tokeniser, as LOAD takes the lines of a SAVE text "as if typed": keywords
// become their tokens, found left to right, at each place the first keyword of the ROM's
// table that the text starts with; "?" is PRINT. Quoted text, the rest of a REM line and the
// items of a DATA statement (up to the next ":") stay as typed. Line numbers in the text stay
// digits. The blank after a line's number is not stored; every other blank is.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvel::formats {

// The stored text of one typed line's statement part (after its number): tokens and bytes.
std::vector<std::uint8_t> TokeniseLine(std::span<const std::uint8_t> text);

// The body a D3 file of the program would have after the machine LOADs `text` (SAVE's text
// up to its first 1Ah, lines ended by CR, LF or both): the lines in ascending order (a later
// line of the same number replaces an earlier one, a number alone deletes it), linked from
// 1723h, then the end link. Nothing when a line that holds text has no line number (the
// machine would run it at once), or a number is above 65529.
std::optional<std::vector<std::uint8_t>> ProgramFromText(std::span<const std::uint8_t> text);

}  // namespace korvel::formats
