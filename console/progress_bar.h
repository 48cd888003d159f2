#pragma once
// The console's form of the progress window: one line, redrawn in place on a terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::console {

// "[#####-----]  42% <operation>": the share of the samples consumed and the phase (UTF-8),
// at most `width` - 1 characters, so that the line never wraps on a terminal that wide. The
// phase is dropped, then the bar shortened, when the width is too small for all of it; empty
// when not even a one-cell bar fits.
std::string ProgressLine(std::int32_t pos, std::int32_t count, std::string_view operation,
                         std::size_t width);

}  // namespace korvel::console
