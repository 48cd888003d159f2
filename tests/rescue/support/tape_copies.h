#pragma once
// Hand-made copies of a tape file for the tests of combining: a record as the assembler fills
// it, with its marks, and the damage a worn tape leaves on a copy put in by hand.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rescue/tape/tape_file.h"

namespace korvel::rescue::testing {

// A copy read cleanly to its end: every byte clear, one mark per byte.
TapeFile CleanCopy(std::uint8_t type, std::string_view name, std::vector<std::uint8_t> body);

// The body of a binary file from `start` to `end` with a pattern of data.
std::vector<std::uint8_t> BinaryBody(std::uint16_t start, std::uint16_t end, std::uint16_t run);

// Body byte `index` doubtful at `margin` (below the doubtful line), as the decoder lists it.
void Doubt(TapeFile& file, std::size_t index, float margin = 0.1f);
// Body byte `index` read with a framing error and the value `value`.
void Misframe(TapeFile& file, std::size_t index, std::uint8_t value);
// Name byte `index` (0-5) read as `value`, doubtful.
void DoubtName(TapeFile& file, std::size_t index, std::uint8_t value);
// The copy cut after `length` body bytes, as where the signal gave out: incomplete.
void Cut(TapeFile& file, std::size_t length);

}  // namespace korvel::rescue::testing
