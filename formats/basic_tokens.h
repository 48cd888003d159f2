#pragma once
// The keywords of the machine's BASIC: a byte of 80h or more in a stored line is the keyword at
// index byte - 80h of the ROM's one table. The table ends at EDh; EEh-FFh are no keywords.
#include <cstdint>
#include <string_view>

namespace korvel::formats {

inline constexpr std::uint8_t kFirstToken = 0x80;
inline constexpr std::uint8_t kLastToken = 0xED;

// The keyword of a token byte as LIST prints it; empty for bytes below 80h and for EEh-FFh.
std::string_view BasicKeyword(std::uint8_t byte);

}  // namespace korvel::formats
