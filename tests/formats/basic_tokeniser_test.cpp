#include "formats/basic_tokeniser.h"

#include <gtest/gtest.h>

#include "files/test_files.h"
#include "formats/basic_program.h"
#include "formats/listing.h"
#include "formats/lvt.h"
#include "formats/support/basic_bodies.h"
#include "tools/test_signal_basic.h"

namespace korvel::formats {
namespace {

using testing::Bytes;
using testing::CorpusBody;
using testing::Text;

// The machine's own SAVE text and LIST output, loaded again, give the program it saved.
TEST(ProgramFromText, TheCorpusTextsLoadAsTheSavedProgram) {
    const Bytes program = CorpusBody("lvt", "bstect.lvt");
    const Bytes saved = CorpusBody("ea", "bstect-save.lvt");
    const Bytes list = testfiles::ReadBytes(testing::CorpusFile("listing", "bstect.list"));
    if (program.empty() || saved.empty() || list.empty()) GTEST_SKIP() << "the corpus is missing";
    EXPECT_EQ(ProgramFromText(saved), program);
    EXPECT_EQ(ProgramFromText(list), program);
    EXPECT_EQ(KcText(BasicKc(*ProgramFromText(saved))), "02EBB0");
}

// Programs of every length from the test-signal writer, listed and loaded again, give the
// same program: what the listing shows is what is stored, and the writer's programs are
// ones the machine's tokeniser could have stored.
TEST(ProgramFromText, GeneratedProgramsListAndLoadBackAsStored) {
    for (std::size_t length : {9u, 15u, 40u, 200u, 1000u, 5000u}) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            const Bytes image = testsignal::BasicImageOfLength("GEN", length, seed);
            Bytes body(image.begin() + kBodyOffset, image.end());
            body.resize(body.size() - kBasicPadZeros);  // LOAD stores no pad
            const Listing listing = BasicListing(body, ListingForm::Raw);
            ASSERT_TRUE(listing.Marked.empty()) << length << "/" << seed << ":\n" << listing.Text;
            const auto loaded = ProgramFromText(Bytes(listing.Text.begin(), listing.Text.end()));
            ASSERT_TRUE(loaded) << length << "/" << seed;
            EXPECT_EQ(*loaded, body) << length << "/" << seed << ":\n" << listing.Text;
        }
    }
}

TEST(TokeniseLine, AsTyped) {
    const struct {
        const char* typed;
        Bytes stored;
    } cases[] = {
        {"PRINT A", {0x95, ' ', 'A'}},
        {"?A", {0x95, 'A'}},
        {"IF A<>B THEN 10", {0x8A, ' ', 'A', 0xCC, 0xCA, 'B', ' ', 0xC0, ' ', '1', '0'}},
        {"INPUT X:X=INP(1)", {0x84, ' ', 'X', ':', 'X', 0xCB, 0xD5, '(', '1', ')'}},
        {"PRINT\"FOR ?\"", {0x95, '"', 'F', 'O', 'R', ' ', '?', '"'}},
        {"REM GOTO ? \"", {0x8E, ' ', 'G', 'O', 'T', 'O', ' ', '?', ' ', '"'}},
        {"DATA TO,\"A:B\",ON:PRINT", {0x83, ' ', 'T', 'O', ',', '"', 'A', ':', 'B', '"', ',', 'O', 'N', ':', 0x95}},
        {"A$=LEFT$(B$,2)", {'A', '$', 0xCB, 0xE5, '(', 'B', '$', ',', '2', ')'}},
        {"@ @@", {0xBB, ' ', 0xB5}},
        {"TAB(3)", {0xBC, '3', ')'}},
    };
    for (const auto& c : cases) EXPECT_EQ(TokeniseLine(Text(c.typed)), c.stored) << c.typed;
}

TEST(ProgramFromText, LinesAsLoadTakesThem) {
    // Out of order, replaced, deleted, blank lines and lone line ends.
    const auto body = ProgramFromText(Text("\r\n20 B\n10 A\r\n30 C\r\n 20 D\r30\r\n\r\n\x1A" "99 X"));
    ASSERT_TRUE(body);
    const BasicProgram program = ReadBasicProgram(*body);
    EXPECT_TRUE(program.Sound());
    ASSERT_EQ(program.Lines.size(), 2u);
    EXPECT_EQ(program.Lines[0].Number, 10);
    EXPECT_EQ(program.Lines[1].Number, 20);
    EXPECT_EQ((*body)[program.Lines[1].TextOffset()], 'D');
    EXPECT_EQ(ProgramFromText(Text("\x1A")), (Bytes{0, 0}));
    EXPECT_EQ(ProgramFromText(Text("10 A\r\nPRINT 1\r\n")), std::nullopt) << "a line without a number";
    EXPECT_EQ(ProgramFromText(Text("65530 A\r\n")), std::nullopt) << "a number too large";
}

}  // namespace
}  // namespace korvel::formats
