/*
 * Compares the text ProgressLine builds from a count, a total, a phase and a terminal width, first
 * whole at width 80, then by share and length at the extremes.
 */
#include "console/progress_bar.h"

#include <gtest/gtest.h>

#include "console/terminal_text.h"

namespace korvel::console {
namespace {

TEST(ProgressLine, ShowsShareAndPhase) {
    EXPECT_EQ(ProgressLine(0, 1000, "Синхронизация...", 80),
              "[----------------------------------------]   0% Синхронизация...");
    // 500 of 1000 fills 20 of the 40 cells, and the share is padded to three places so that the
    // phase keeps its column.
    EXPECT_EQ(ProgressLine(500, 1000, "X", 80),
              "[####################--------------------]  50% X");
    EXPECT_EQ(ProgressLine(1000, 1000, "X", 80),
              "[########################################] 100% X");
}

TEST(ProgressLine, SharesNeverLeaveZeroToHundred) {
    // The count times 100 would not fit in 32 bits.
    EXPECT_NE(ProgressLine(2147483647, 2147483647, "", 80).find(" 100%"), std::string::npos)
        << "no overflow on the largest counts";
    EXPECT_NE(ProgressLine(5, 0, "", 80).find("   0%"), std::string::npos);
    EXPECT_NE(ProgressLine(-5, 100, "", 80).find("   0%"), std::string::npos);
}

TEST(ProgressLine, NeverWiderThanTheTerminalLessOne) {
    for (std::size_t width = 0; width <= 90; ++width) {
        SCOPED_TRACE(width);
        const std::string line = ProgressLine(300, 1000, "Загрузка файла...", width);
        // The width is unsigned, so width - 1 would wrap to a huge limit at 0.
        EXPECT_LE(Utf8Length(line), width > 0 ? width - 1 : 0);
        // 7 for the brackets and the share, 10 for the shortest bar, 18 for the phase.
        if (width >= 36) {
            EXPECT_NE(line.find("Загрузка"), std::string::npos);
        }
        if (width >= 9) {
            EXPECT_NE(line.find("30%"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace korvel::console
