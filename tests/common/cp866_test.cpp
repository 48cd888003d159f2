#include "common/cp866.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTrip {
    const char* utf8;
    std::string cp866;
};

// The program's own Russian texts and the code page's box and block characters, both ways.
TEST(Cp866, ConvertsRussianTextsAndBoxCharactersBothWays) {
    const RoundTrip cases[] = {
        {"Прочитать", "\x8F\xE0\xAE\xE7\xA8\xE2\xA0\xE2\xEC"},
        {"Всё!", "\x82\xE1\xF1!"},
        {"ЖЁ", "\x86\xF0"},
        {"KORVEL 0.11", "KORVEL 0.11"},
        {"░▒▓│┤╗═", "\xB0\xB1\xB2\xB3\xB4\xBB\xCD"},
        {"■", "\xFE"},
    };
    for (const auto& c : cases) {
        bool exact = false;
        EXPECT_EQ(cp866::FromUtf8(c.utf8, &exact), c.cp866) << c.utf8;
        EXPECT_TRUE(exact) << c.utf8;
        EXPECT_EQ(cp866::ToUtf8(c.cp866), c.utf8) << c.utf8;
    }
}

// No byte of a file or a tape may reach the terminal as a control character.
TEST(Cp866, ControlBytesBecomeVisibleGlyphs) {
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = cp866::ToUnicode(static_cast<unsigned char>(b));
        EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << "byte " << b;
    }
    EXPECT_EQ(cp866::ToUnicode(0x01), U'☺');
    EXPECT_EQ(cp866::ToUnicode(0x1B), U'←');
    EXPECT_EQ(cp866::ToUnicode(0x7F), U'⌂');
    EXPECT_EQ(cp866::ToUtf8(std::string("\x1B[2J", 4)), "←[2J");
}

TEST(Cp866, CharactersTheCodePageLacksBecomeQuestionMarks) {
    const struct { const char* utf8; const char* cp866; } cases[] = {
        {"日本", "??"},
        {"caf\xC3\xA9", "caf?"},   // é is not in the code page
        {"a\xFF" "b", "a?b"},      // malformed UTF-8
        {"a\xD0", "a?"},           // a sequence cut short at the end
        {"tab\there", "tab?here"}, // control characters stay out of the texts
    };
    for (const auto& c : cases) {
        bool exact = true;
        EXPECT_EQ(cp866::FromUtf8(c.utf8, &exact), c.cp866) << c.utf8;
        EXPECT_FALSE(exact) << c.utf8;
    }
}

TEST(Cp866, FromUnicodeKeepsAsciiBytes) {
    unsigned char byte = 0;
    ASSERT_TRUE(cp866::FromUnicode(U' ', byte));
    EXPECT_EQ(byte, 0x20);
    ASSERT_TRUE(cp866::FromUnicode(U'A', byte));
    EXPECT_EQ(byte, 'A');
    EXPECT_FALSE(cp866::FromUnicode(U'€', byte));
}

}  // namespace
