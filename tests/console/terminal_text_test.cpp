#include "console/terminal_text.h"

#include <gtest/gtest.h>

namespace korvel::console {
namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(EscapeCp866, ControlBytesAndBackslashBecomeEscapes) {
    const Case cases[] = {
        {"GAME01", "GAME01"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
        {"a\\b", "a\\\\b"},
        {"\x8f\xe0\xae", "Про"},      // Cyrillic of the code page
        {"\xff\xb0", "\u00a0░"},      // the top half is all printable
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeCp866(c.in), c.out) << c.in;
}

TEST(EscapeUtf8, KeepsCharactersEscapesControlsAndMalformedBytes) {
    const Case cases[] = {
        {"лента-日本.lvt", "лента-日本.lvt"},
        {"a\nb\tc", "a\\x0Ab\\x09c"},
        {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},  // C1 control (CSI) in UTF-8
        {"\xff" "x\xd0", "\\xFFx\\xD0"},     // invalid byte, truncated sequence
        {"\xc0\xaf", "\\xC0\\xAF"},           // overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"C:\\dir", "C:\\\\dir"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace korvel::console
