/*
 * Checks the conversion between the machine's seven-bit characters and Unicode in both directions.
 * Single bytes come first: the Cyrillic half, the ASCII half and the codes without a glyph. Whole
 * strings and six-byte tape names follow, with the escapes that stand for bytes no glyph can show.
 */
#include "formats/koi7_text.h"

#include <gtest/gtest.h>

#include "common/cp866.h"

namespace korvel::formats {
namespace {

// The machine's Cyrillic capitals for 60h-7Eh, as its character table lists them.
constexpr char32_t kMachineCyrillic[] = U"ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧ";

TEST(Koi7Char, CyrillicHalfIsTheMachinesTable) {
    // The 31 letters fill 60h-7Eh exactly; an index for 7Fh would reach the literal's closing
    // zero.
    for (std::uint8_t byte = 0x60; byte <= 0x7E; ++byte) {
        const std::optional<char32_t> ch = Koi7Char(byte);
        ASSERT_TRUE(ch.has_value()) << std::hex << int{byte};
        EXPECT_EQ(*ch, kMachineCyrillic[byte - 0x60]) << std::hex << int{byte};
        EXPECT_EQ(Koi7Byte(*ch), byte);
    }
}

TEST(Koi7Char, LatinHalfIsAsciiWhereIconvsTableIsNot) {
    // iconv's KOI-7 has small Cyrillic letters at 40h-5Fh and a currency sign at 24h; the
    // machine has ASCII there and its programs read 24h as "$".
    for (std::uint8_t byte = 0x20; byte < 0x60; ++byte) EXPECT_EQ(Koi7Char(byte), char32_t{byte});
}

TEST(Koi7Char, BytesWithoutGlyphHaveNone) {
    for (int byte : {0x00, 0x0A, 0x0D, 0x1F, 0x7F, 0x80, 0xEE, 0xFF})
        EXPECT_FALSE(Koi7Char(static_cast<std::uint8_t>(byte)).has_value()) << int{byte};
    // The table has capitals only and no Ё, so neither character has a byte to go back to.
    EXPECT_FALSE(Koi7Byte(U'ю').has_value());
    EXPECT_FALSE(Koi7Byte(U'Ё').has_value());
}

TEST(Koi7ToUtf8, WritesCyrillicAndEscapesTheRest) {
    // Braces can mark an escape because 7Bh and 7Dh read as Ш and Щ, so a brace in the text is
    // part of an escape. A backslash is a character of the machine, so the Backslash form doubles
    // it to tell it from an escape.
    const struct {
        std::vector<std::uint8_t> bytes;
        Koi7Escape escape;
        const char* text;
    } cases[] = {
        {{0x66, 0x61, 0x6A, 0x6C, 0x3A}, Koi7Escape::Braces, "ФАЙЛ:"},
        {{0x6B, 0x6F, 0x6D, 0x70}, Koi7Escape::Backslash, "КОМП"},
        {{'A', '$', 0x0D, 0x7F, 0xEE}, Koi7Escape::Braces, "A${0D}{7F}{EE}"},
        {{'A', '\\', 0x01, 0x90}, Koi7Escape::Backslash, "A\\\\\\x01\\x90"},
        {{'{', '}', '|', '~'}, Koi7Escape::Braces, "ШЩЭЧ"},
        {{}, Koi7Escape::Braces, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Koi7ToUtf8(c.bytes, c.escape), c.text) << c.text;
}

TEST(Utf8ToKoi7, IsTheInverseForTheMachinesCharactersOnly) {
    EXPECT_EQ(Utf8ToKoi7("ФАЙЛ: 12"), "fajl: 12");
    // Each character outside the table gives one "?", however many UTF-8 bytes it takes. Latin
    // small a is one of them, since 61h is А here.
    EXPECT_EQ(Utf8ToKoi7("a ю Ё"), "? ? ?");
    EXPECT_EQ(Utf8ToKoi7("\xD0"), "?");  // cut sequence
    std::string every;
    for (int byte = 0x20; byte <= 0x7E; ++byte) every += static_cast<char>(byte);
    const std::vector<std::uint8_t> bytes(every.begin(), every.end());
    // Braces leaves 5Ch as it is; the doubling of the Backslash form would break the round trip.
    EXPECT_EQ(Utf8ToKoi7(Koi7ToUtf8(bytes, Koi7Escape::Braces)), every);
}

TEST(TapeNameText, StopsAtTheFirstZeroAndEscapesControls) {
    // A name of six characters has no closing zero, so the array's size ends it.
    const struct {
        std::array<std::uint8_t, 6> name;
        const char* text;
    } cases[] = {
        {{'k', 'o', 'm', 'p', 0, 0}, "КОМП"},
        {{'B', 'S', 'T', 'E', 'C', 'T'}, "BSTECT"},
        {{'A', 0, 'B', 'C', 0, 0}, "A"},
        {{0x1B, '[', '2', 'J', 0x80, 0}, "\\x1B[2J\\x80"},
        {{0, 'X', 0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TapeNameText(c.name), c.text) << c.text;
}

}  // namespace
}  // namespace korvel::formats
