// BASIC tape images: the chain of line links the machine would follow, the closing zero link
// and trailing zeros, and bodies of exactly the length asked.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/test_signal_basic.h"

namespace korvel::testsignal {
namespace {

// Follows the links from the program's start; returns the body offset of the zero link, or
// 0 when a link does not point at the line after its own.
std::size_t WalkLinks(const std::vector<std::uint8_t>& lvt, std::uint16_t start) {
    std::size_t at = 16;
    std::uint32_t address = start;
    while (at + 1 < lvt.size()) {
        const std::uint16_t link = static_cast<std::uint16_t>(lvt[at] | lvt[at + 1] << 8);
        if (link == 0) return at;
        std::size_t end = at + 4;  // past link and line number
        while (end < lvt.size() && lvt[end] != 0) ++end;
        address += static_cast<std::uint32_t>(end + 1 - at);
        if (link != address) return 0;
        at = end + 1;
    }
    return 0;
}

TEST(BasicImage, LinesChainFromTheProgramStartAndEndInAZeroLinkAndSevenZeros) {
    const auto lvt = BasicImage("HELLO", {{10, {0x8E, ' ', 'A'}}, {20, {0x80}}, {30, {}}});
    ASSERT_GE(lvt.size(), 16u);
    EXPECT_EQ(std::string(lvt.begin(), lvt.begin() + 9), "LVOV/2.0/");
    EXPECT_EQ(lvt[9], 0xD3);
    EXPECT_EQ(std::string(lvt.begin() + 10, lvt.begin() + 16), "HELLO ");
    // The first line: link to the second, line number 10, the text, a zero.
    const std::vector<std::uint8_t> first = {0x2B, 0x17, 10, 0, 0x8E, ' ', 'A', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(lvt.begin() + 16, lvt.begin() + 24), first);
    const std::size_t zero_link = WalkLinks(lvt, kBasicProgramStart);
    ASSERT_NE(zero_link, 0u);
    EXPECT_EQ(lvt.size(), zero_link + 2 + kBasicTrailingZeros);
    EXPECT_TRUE(std::all_of(lvt.begin() + static_cast<long>(zero_link), lvt.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(BasicImage, ABodyOfAnyLengthIsExactlyThatLongAndStillChains) {
    struct Case {
        std::size_t Asked, Body;
    };
    for (const Case& c : {Case{0, 9}, Case{9, 9}, Case{10, 14}, Case{13, 14}, Case{14, 14},
                          Case{15, 15}, Case{18, 18}, Case{19, 19}, Case{74, 74}, Case{75, 75},
                          Case{1000, 1000}, Case{20000, 20000}}) {
        const auto lvt = BasicImageOfLength("LONG", c.Asked, 3);
        EXPECT_EQ(lvt.size() - 16, c.Body) << c.Asked;
        const std::size_t zero_link = WalkLinks(lvt, kBasicProgramStart);
        EXPECT_NE(zero_link, 0u) << c.Asked;
        EXPECT_EQ(lvt.size(), zero_link + 2 + kBasicTrailingZeros) << c.Asked;
    }
    EXPECT_EQ(BasicImageOfLength("A", 500, 1), BasicImageOfLength("A", 500, 1));
    EXPECT_NE(BasicImageOfLength("A", 500, 1), BasicImageOfLength("A", 500, 2));
}

}  // namespace
}  // namespace korvel::testsignal
