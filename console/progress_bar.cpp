/*
 * Lays out the progress line by first fixing the width of the brackets and percentage, then
 * sharing what is left between the bar and the phase.
 */
#include "console/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "console/terminal_text.h"

namespace korvel::console {

std::string ProgressLine(std::int32_t pos, std::int32_t count, std::string_view operation,
                         std::size_t width) {
    int percent = 0;
    // The product is taken in 64 bits because pos * 100 overflows 32 bits above 21,474,836. A pos
    // beyond count stays at 100.
    if (count > 0 && pos > 0)
        percent = static_cast<int>(std::min<std::int64_t>(100, std::int64_t{pos} * 100 / count));

    const std::size_t room = width > 1 ? width - 1 : 0;
    const std::size_t fixed = 2 + 5;  // the brackets and " NNN%"
    if (room < fixed + 1) return {};   // no room for even a one-cell bar
    const std::size_t operation_length = Utf8Length(operation);
    constexpr std::size_t kMinBar = 10, kMaxBar = 40;
    // The phase is kept only if the bar still gets ten cells. With width 40 and a phase of 12
    // characters, room is 39 and the bar gets 32 - 1 - 12 = 19.
    const bool with_operation = room >= fixed + kMinBar + 1 + operation_length;
    const std::size_t free = room > fixed ? room - fixed : 0;
    const std::size_t bar = std::min(kMaxBar, with_operation ? free - 1 - operation_length : free);

    // Rounds down, so the bar is full only at 100 percent.
    const std::size_t filled = bar * static_cast<std::size_t>(percent) / 100;
    std::string line = "[";
    line.append(filled, '#');
    line.append(bar - filled, '-');
    line += "]";
    char number[8];
    const int n = std::snprintf(number, sizeof number, " %3d%%", percent);
    line.append(number, static_cast<std::size_t>(n));
    if (with_operation) {
        line += ' ';
        line.append(operation);
    }
    return line;
}

}  // namespace korvel::console
