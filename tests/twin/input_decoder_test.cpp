// The terminal input decoder: byte strings as terminals send them, and the events they must
// become; incomplete input at the end; and random bytes, which must never give a key word
// that reads as a small command number.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "twin/terminal/input_decoder.h"

using namespace twin;
using terminal::DecodeInput;

namespace {

std::vector<std::uint16_t> Keys(std::string_view bytes, bool final = true) {
    std::deque<Event> out;
    const std::size_t used = DecodeInput(bytes, final, out);
    EXPECT_EQ(used, bytes.size()) << "all of it decoded";
    std::vector<std::uint16_t> keys;
    for (const Event& e : out) {
        EXPECT_EQ(e.what, evKeyDown);
        keys.push_back(e.code);
    }
    return keys;
}

using K = std::vector<std::uint16_t>;

}  // namespace

TEST(InputDecoder, KeysAsAPcReportsThem) {
    const struct {
        const char* bytes;
        K keys;
    } cases[] = {
        {"\x1b", {kbEsc}},
        {"\r", {kbEnter}},
        {"\t", {kbTab}},
        {"\x1b[Z", {kbShiftTab}},
        {"\x7f", {kbBack}},
        {"\x08", {kbBack}},
        {" ", {kbSpace}},
        {"a", {0x1E61}},
        {"A", {0x1E41}},
        {"1", {0x0231}},
        {"\x0b", {kbCtrlK}},
        {"\x03", {kbCtrlC}},
        {"\x01", {0x1E01}},
        {"\x1a", {0x2C1A}},
        {"\x1bx", {kbAltX}},
        {"\x1bX", {kbAltX}},
        {"\x1b" "a", {0x1E00}},
        {"\x1b" "1", {0x7800}},
        {"\x1bOP", {kbF1}}, {"\x1bOQ", {kbF2}}, {"\x1bOR", {kbF3}}, {"\x1bOS", {kbF4}},
        {"\x1b[11~", {kbF1}}, {"\x1b[15~", {kbF5}}, {"\x1b[17~", {kbF6}}, {"\x1b[21~", {kbF10}},
        {"\x1b[23~", {kbF11}}, {"\x1b[24~", {kbF12}},
        {"\x1b[[A", {kbF1}}, {"\x1b[[E", {kbF5}},
        {"\x1b[A", {kbUp}}, {"\x1b[B", {kbDown}}, {"\x1b[C", {kbRight}}, {"\x1b[D", {kbLeft}},
        {"\x1bOA", {kbUp}}, {"\x1bOD", {kbLeft}},
        {"\x1b[H", {kbHome}}, {"\x1b[F", {kbEnd}}, {"\x1b[1~", {kbHome}}, {"\x1b[4~", {kbEnd}},
        {"\x1b[7~", {kbHome}}, {"\x1b[8~", {kbEnd}},
        {"\x1b[2~", {kbIns}}, {"\x1b[3~", {kbDel}}, {"\x1b[5~", {kbPgUp}}, {"\x1b[6~", {kbPgDn}},
        {"\x1b[1;5D", {0x7300}}, {"\x1b[1;5C", {0x7400}}, {"\x1b[1;2A", {kbUp}},
        {"\x1b[21;2~", {0x5D00}},  // Shift-F10
        {"\x1bOM", {kbEnter}},
        // UTF-8 text becomes code page 866; Cyrillic has no scan code.
        {"\xd0\x90", {0x0080}},          // А
        {"\xd1\x8f", {0x00EF}},          // я
        {"\xd0\x81", {0x00F0}},          // Ё
        {"\xe2\x96\x91", {0x00B0}},      // ░
        // Alt with any key is the key's Alt code, never a lone Esc (which cancels a dialog):
        // punctuation, shifted symbols, control keys, and letters of a Cyrillic layout by
        // the key they are on, so Alt-X in the Russian layout still quits.
        {"\x1b,", {0x3300}}, {"\x1b/", {0x3500}}, {"\x1b!", {0x7800}}, {"\x1b ", {0x3900}},
        {"\x1b\r", {0x1C00}}, {"\x1b\t", {0xA500}}, {"\x1b\x7f", {0x0E00}},
        {"\x1b\xd1\x87", {kbAltX}},         // ч
        {"\x1b\xd0\xa7", {kbAltX}},         // Ч
        {"\x1b\xd1\x84", {AltKey('A')}},    // ф
        {"\x1b\xd1\x85", {0x1A00}},         // х, on the '[' key
        {"\x1b\xd1\x91", {0x2900}},         // ё, on the '`' key
        {"\x1b\xc3\xa9", {}},               // é: no PC code, and no Esc either
        // Two keys at once, and an Esc before a sequence.
        {"\x1b\x1b[A", {kbEsc, kbUp}},
        {"ab", {0x1E61, 0x3062}},
    };
    for (const auto& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
}

TEST(InputDecoder, TextThatWouldReadAsAControlCharacterIsDropped) {
    // U+263A is the code page's glyph for byte 1: typed, it must not become word 0x0001.
    EXPECT_EQ(Keys("\xe2\x98\xba"), K{});
    EXPECT_EQ(Keys("\xe2\x99\xaa"), K{});  // byte 13's glyph
    EXPECT_EQ(Keys("\xe4\xb8\xad"), K{});  // no such character in the code page
    EXPECT_EQ(Keys("\xff\x80q"), K{0x1071}) << "stray bytes are skipped, the rest decodes";
}

TEST(InputDecoder, SgrMouseReports) {
    const struct {
        const char* bytes;
        std::uint16_t what;
        Point where;
        std::uint8_t buttons;
    } cases[] = {
        {"\x1b[<0;10;5M", evMouseDown, {9, 4}, mbLeftButton},
        {"\x1b[<0;10;5m", evMouseUp, {9, 4}, 0},
        {"\x1b[<2;1;1M", evMouseDown, {0, 0}, mbRightButton},
        {"\x1b[<1;3;3M", evMouseDown, {2, 2}, mbMiddleButton},
        {"\x1b[<32;40;12M", evMouseMove, {39, 11}, mbLeftButton},
        {"\x1b[<16;2;2M", evMouseDown, {1, 1}, mbLeftButton},  // with Ctrl held
        {"\x1b[<0;200;60M", evMouseDown, {199, 59}, mbLeftButton},
        {"\x1b[M *%", evMouseDown, {9, 4}, mbLeftButton},  // X10: button 0 at column 10, row 5
        {"\x1b[M#*%", evMouseUp, {9, 4}, 0},
        {"\x1b[M@+%", evMouseMove, {10, 4}, mbLeftButton},
    };
    for (const auto& c : cases) {
        std::deque<Event> out;
        EXPECT_EQ(DecodeInput(c.bytes, false, out), std::string_view(c.bytes).size());
        ASSERT_EQ(out.size(), 1u) << c.bytes + 1;
        EXPECT_EQ(out[0].what, c.what) << c.bytes + 1;
        EXPECT_EQ(out[0].mouse.where, c.where) << c.bytes + 1;
        EXPECT_EQ(out[0].mouse.buttons, c.buttons) << c.bytes + 1;
    }
    // The wheel, and reports at column or row 0, give nothing.
    for (const char* none : {"\x1b[<64;5;5M", "\x1b[<65;5;5M", "\x1b[<0;0;5M"}) {
        std::deque<Event> out;
        EXPECT_EQ(DecodeInput(none, false, out), std::string_view(none).size());
        EXPECT_TRUE(out.empty()) << none + 1;
    }
}

TEST(InputDecoder, AnIncompleteEndWaitsUnlessNothingMoreCame) {
    const struct {
        const char* bytes;
        std::size_t usedWhileWaiting;
        K keysWhenFinal;
    } cases[] = {
        {"\x1b", 0, {kbEsc}},
        {"q\x1b", 1, {0x1071, kbEsc}},
        {"\x1b[", 0, {kbEsc, 0x1A5B}},          // Esc, then '[' as typed
        {"\x1b[1", 0, {kbEsc, 0x1A5B, 0x0231}},
        {"\x1b[<0;10", 0, {kbEsc, 0x1A5B, 0x333C, 0x0B30, 0x273B, 0x0231, 0x0B30}},
        {"\x1bO", 0, {kbEsc, 0x184F}},
        {"\xd0", 0, {}},                       // half a Cyrillic letter
        {"\x1b\xd1", 0, {kbEsc}},              // Alt and half of one: Esc, the half dropped
    };
    for (const auto& c : cases) {
        std::deque<Event> out;
        EXPECT_EQ(DecodeInput(c.bytes, false, out), c.usedWhileWaiting) << c.bytes;
        EXPECT_EQ(Keys(c.bytes, true), c.keysWhenFinal) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(InputDecoder, ASequenceSplitAcrossReadsDecodesAsAWhole) {
    const std::string whole = "x\x1b[<0;10;5M\x1b[21~\xd0\x96\x1bx\x1b\xd1\x87";
    std::deque<Event> once;
    DecodeInput(whole, false, once);
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        std::deque<Event> out;
        std::string buffer = whole.substr(0, cut);
        buffer.erase(0, DecodeInput(buffer, false, out));
        buffer += whole.substr(cut);
        buffer.erase(0, DecodeInput(buffer, false, out));
        EXPECT_TRUE(buffer.empty()) << cut;
        ASSERT_EQ(out.size(), once.size()) << cut;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].what, once[i].what) << cut;
            EXPECT_EQ(out[i].code, once[i].code) << cut;
        }
    }
}

TEST(InputDecoder, RandomBytesNeverGiveAKeyWordBelow0x20) {
    std::mt19937 rng(866);
    // Bytes biased towards the ones that start and end sequences.
    const std::string interesting = "\x1b[O<;~Mm0123456789\xd0\xd1\xe2\x80\x96";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            bytes += (rng() % 2) ? interesting[rng() % interesting.size()] : static_cast<char>(rng() % 256);
        }
        std::deque<Event> out;
        const std::size_t used = DecodeInput(bytes, round % 2 == 0, out);
        ASSERT_LE(used, bytes.size());
        if (round % 2 == 0) {
            EXPECT_EQ(used, bytes.size()) << "final input is used up";
        }
        for (const Event& e : out) {
            if (e.what == evKeyDown) {
                EXPECT_GE(e.code, 0x20) << testing::PrintToString(bytes);
            } else {
                EXPECT_TRUE(e.what & evMouse);
                EXPECT_GE(e.mouse.where.x, 0);
                EXPECT_GE(e.mouse.where.y, 0);
            }
        }
    }
}
