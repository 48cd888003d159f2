// BASIC tape images: the chain of line links the machine would follow, the closing zero link
// and trailing zeros, bodies of exactly the length asked, and programs the machine's
// tokeniser could have stored: real tokens, text as typed, ascending numbers, no empty line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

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
    for (const Case& c : {Case{0, 9}, Case{9, 9}, Case{10, 15}, Case{13, 15}, Case{14, 15},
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

// The bytes the tokeniser makes of keywords: 80h-EDh, less the table's placeholders that a
// typed "@@" or "@" never becomes (B6h-BAh, CDh-CFh).
bool IsToken(std::uint8_t b) {
    return b >= 0x80 && b <= 0xED && !(b >= 0xB6 && b <= 0xBA) && !(b >= 0xCD && b <= 0xCF);
}
bool IsTyped(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

TEST(BasicImage, AProgramOfAnyLengthIsOneTheMachineCouldHaveStored) {
    constexpr std::uint8_t kRem = 0x8E;
    for (std::size_t length : {15u, 16u, 40u, 333u, 2000u, 20000u}) {
        for (std::uint64_t seed : {1u, 2u, 9u}) {
            const auto lvt = BasicImageOfLength("PROG", length, seed);
            const std::string where = std::to_string(length) + " bytes, seed " + std::to_string(seed);
            ASSERT_EQ(lvt.size() - 16, length) << where;
            std::size_t at = 16;
            int last_number = -1;
            std::set<std::uint8_t> tokens;
            while (lvt[at] != 0 || lvt[at + 1] != 0) {
                const int number = lvt[at + 2] | lvt[at + 3] << 8;
                EXPECT_GT(number, last_number) << where;
                last_number = number;
                std::size_t end = at + 4;
                while (lvt[end] != 0) ++end;
                ASSERT_GT(end, at + 4) << "an empty line " << number << ", " << where;
                EXPECT_NE(lvt[at + 4], ' ') << "a line starting with a blank, " << where;
                bool quoted = false, remark = false;
                for (std::size_t i = at + 4; i < end; ++i) {
                    const std::uint8_t b = lvt[i];
                    if (quoted || remark) {
                        EXPECT_TRUE(IsTyped(b)) << std::hex << int(b) << " in text, " << where;
                    } else {
                        EXPECT_TRUE(IsTyped(b) || IsToken(b)) << std::hex << int(b) << ", " << where;
                        if (IsToken(b)) tokens.insert(b);
                    }
                    if (b == '"' && !remark) quoted = !quoted;
                    if (b == kRem && !quoted) remark = true;
                }
                at = end + 1;
            }
            EXPECT_NE(WalkLinks(lvt, kBasicProgramStart), 0u) << where;
            // The end: the last line's zero, the zero link, then the seven pad zeros, and no more.
            EXPECT_EQ(lvt.size(), at + 2 + kBasicTrailingZeros) << where;
            if (length >= 333) {
                EXPECT_GE(tokens.size(), 10u) << where;
            }
        }
    }
}

}  // namespace
}  // namespace korvel::testsignal
