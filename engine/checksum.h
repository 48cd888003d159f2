#pragma once
// The two texts the run builds for the progress window from the tape header and the data
// written: the header summary and the checksum, both in upper-case hexadecimal.
#include <cstdint>
#include <string>

#include "file_access.h"
#include "text.h"

namespace korvel {

std::string Hex2(std::uint8_t value);   // 2 digits, leading zero
std::string Hex4(std::uint16_t value);  // 4 digits: Hex2 of the high byte, then of the low

// "B" for type 0xD0, "C" for 0xD3, "?" otherwise; then ":" and the start, end and run
// addresses, each Hex4, separated by ",". Always 16 characters.
PText HeaderSummary(std::uint8_t file_type, std::uint16_t start_addr, std::uint16_t end_addr,
                    std::uint16_t run_addr);

// The sum of the data bytes of an LVT file, read from byte 22 on: at most `last_index` + 1 of
// them, fewer when the file ends earlier. Four digits while the total is below 0x10000, else
// two more in front (the carries). Moves the file position; reports no failure (a read that
// brings nothing adds nothing).
PText DataChecksum(FileAccess& files, FileAccess::Handle target, std::uint16_t last_index);

}  // namespace korvel
