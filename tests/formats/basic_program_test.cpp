#include "formats/basic_program.h"

#include <gtest/gtest.h>

#include "files/test_files.h"
#include "formats/lvt.h"
#include "formats/support/basic_bodies.h"

namespace korvel::formats {
namespace {

using testing::Body;
using testing::CorpusBody;
using testing::Bytes;
using testing::Text;

TEST(ReadBasicProgram, FindsLinesAndFlaws) {
    Bytes wrong_link = Body({{10, Text("A")}, {20, Text("B")}});
    wrong_link[0] = 0x99;  // the first link points elsewhere
    // The second line begins at 1800h and is numbered 256: zero bytes in the first link and
    // in the second number.
    const Bytes zero_bytes = Body({{10, Text(std::string(0xD8, 'A'))}, {256, Text("B")}});
    Bytes out_of_order = Body({{20, Text("A")}, {10, Text("B")}, {30, Text("C")}});
    Bytes no_end = Body({{10, Text("A")}});
    no_end.resize(no_end.size() - 9);
    Bytes cut_line = Body({{10, Text("A")}, {20, Text("BCD")}});
    cut_line.resize(cut_line.size() - 11);  // "BC" of the second line remain
    Bytes cut_header = Body({{10, Text("A")}});
    cut_header.resize(7 + 3);  // the next line's link and one number byte
    cut_header[7] = 0x34;
    cut_header[8] = 0x12;
    cut_header[9] = 0x05;
    Bytes after = Body({{10, Text("A")}}, 0);
    after.insert(after.end(), {0, 0, 7, 0});
    const struct {
        const char* what;
        Bytes body;
        std::size_t lines;
        bool ended, sound;
        std::size_t flawed_line;  // index of the first flawed line, or lines when none
        std::size_t non_zero_after;
    } cases[] = {
        {"empty program", Body({}), 0, true, true, 0, 0},
        {"empty body", {}, 0, false, false, 0, 0},
        {"sound", Body({{10, Text("A")}, {20, Text("B")}}), 2, true, true, 2, 0},
        {"without pad", Body({{10, Text("A")}}, 0), 1, true, true, 1, 0},
        {"wrong link", wrong_link, 2, true, false, 0, 0},
        {"zero bytes in link and number", zero_bytes, 2, true, true, 2, 0},
        {"numbers out of order", out_of_order, 3, true, false, 1, 0},
        {"no end link", no_end, 1, false, false, 1, 0},
        {"line cut", cut_line, 2, false, false, 1, 0},
        {"header cut", cut_header, 2, false, false, 1, 0},
        {"bytes after the end", after, 1, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BasicProgram program = ReadBasicProgram(c.body);
        EXPECT_EQ(program.Lines.size(), c.lines);
        EXPECT_EQ(program.Ended, c.ended);
        EXPECT_EQ(program.Sound(), c.sound);
        EXPECT_EQ(program.NonZeroAfter, c.non_zero_after);
        for (std::size_t i = 0; i < program.Lines.size(); ++i)
            EXPECT_EQ(program.Lines[i].Flawed(), i == c.flawed_line) << "line " << i;
    }
}

TEST(ReadBasicProgram, ReadsTheCorpusProgramWhole) {
    const Bytes body = CorpusBody("lvt", "bstect.lvt");
    if (body.empty()) GTEST_SKIP() << "the LVT corpus is not at " << testfiles::CorpusDir();
    const BasicProgram program = ReadBasicProgram(body);
    EXPECT_TRUE(program.Sound());
    ASSERT_EQ(program.Lines.size(), 135u);
    EXPECT_EQ(program.Lines.front().Number, 10);
    EXPECT_EQ(program.TextEnd, body.size());  // the image stops at the end link
}

TEST(Kc, IsWhatTheMachinePrints) {
    const Bytes bstect = CorpusBody("lvt", "bstect.lvt");
    const Bytes aerocobr = CorpusBody("lvt", "aerocobr.lvt");
    if (bstect.empty() || aerocobr.empty()) GTEST_SKIP() << "the LVT corpus is missing";
    EXPECT_EQ(KcText(BasicKc(bstect)), "02EBB0");
    // The pad CSAVE writes is never read, so it changes nothing.
    Bytes padded = bstect;
    padded.insert(padded.end(), 7, 0);
    padded.push_back(0x55);
    EXPECT_EQ(BasicKc(padded), BasicKc(bstect));
    EXPECT_EQ(KcText(BinaryKc(aerocobr)), "0EF660");
}

TEST(Kc, SumsAndDigits) {
    const struct {
        const char* what;
        std::uint32_t sum;
        const char* text;
    } texts[] = {
        {"zero", 0, "0000"}, {"four digits", 0xFFFF, "FFFF"}, {"six digits", 0x10000, "010000"},
        {"past six", 0x1234567, "234567"},
    };
    for (const auto& c : texts) EXPECT_EQ(KcText(c.sum), c.text) << c.what;
    // Three zeros in a row end what is summed; a body without them is summed whole.
    EXPECT_EQ(BasicKc(Bytes{5, 0, 0, 0, 9}), 5u);
    EXPECT_EQ(BasicKc(Bytes{5, 0, 0, 6, 0, 9}), 20u);
    const Bytes zero_bytes = Body({{10, Text(std::string(0xD8, 'A'))}, {256, Text("B")}});
    ASSERT_EQ(zero_bytes[0], 0x00);           // the first link's low byte
    ASSERT_EQ(zero_bytes[0xD8 + 5 + 2], 0x00);  // the second number's low byte
    std::uint32_t whole = 0;
    for (std::uint8_t byte : zero_bytes) whole += byte;
    EXPECT_EQ(BasicKc(zero_bytes), whole);
    // Binary: the data bytes from start to end only, as far as the body holds them.
    EXPECT_EQ(BinaryKc(Bytes{0x00, 0x40, 0x01, 0x40, 0x00, 0x40, 1, 2, 100}), 3u);
    EXPECT_EQ(BinaryKc(Bytes{0x00, 0x40, 0x09, 0x40, 0x00, 0x40, 1, 2}), 3u);
    EXPECT_EQ(BinaryKc(Bytes{0x00, 0x40, 0x09}), 0u);
}

}  // namespace
}  // namespace korvel::formats
