/*
 * Checks how program bodies and saved texts become listings, both in the machine's own bytes and
 * in Unicode. Corpus files supply output of the machine to compare with, hand-built bodies supply
 * known flaws, and cut or random bodies test rules that must hold whatever the input. A listing
 * carries its text and, in Marked, the names of the lines that got a note, so a flaw has to show
 * in both. Tests that need corpus files are skipped when these are missing.
 */
#include "formats/listing.h"

#include <cctype>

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

std::string Unicode(const Bytes& body, const ByteDoubts& doubts = {}) {
    return BasicListing(body, ListingForm::Unicode, doubts).Text;
}

TEST(BasicListing, RawFormIsWhatTheMachinesListPrints) {
    const Bytes body = CorpusBody("lvt", "bstect.lvt");
    const Bytes list = testfiles::ReadBytes(testing::CorpusFile("listing", "bstect.list"));
    if (body.empty() || list.empty()) GTEST_SKIP() << "the corpus is missing";
    const Listing listing = BasicListing(body, ListingForm::Raw);
    EXPECT_EQ(listing.Text, std::string(list.begin(), list.end()));
    EXPECT_TRUE(listing.Marked.empty());
}

TEST(BasicListing, UnicodeFormReadsCyrillic) {
    const Bytes body = CorpusBody("lvt", "bstect.lvt");
    if (body.empty()) GTEST_SKIP() << "the corpus is missing";
    const std::string text = Unicode(body);
    // The line ends on both sides pin the whole line, so added or lost blanks would fail the
    // search.
    EXPECT_NE(text.find("\n34 PRINT TAB(11);\"НАБЕРИТЕ ЧИСЛО И\"\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.starts_with("10 REM ТЕСТОВАЯ ПРОГРАММА\n"));
}

// Each row of the machine's token table, 16 tokens a line, separated by ":".
TEST(BasicListing, ExpandsEveryToken) {
    const char* rows[] = {
        "END:FOR:NEXT:DATA:INPUT:DIM:READ:LET:GOTO:RUN:IF:RESTORE:GOSUB:RETURN:REM:STOP",
        "CLS:ON:PLOT:DRAW:POKE:PRINT:DEF:CONT:LIST:CLEAR:CLOAD:CSAVE:NEW:LOAD:MERGE:SAVE",
        "OUT:WAIT:SLOAD:BSAVE:BLOAD:BAUD:LOCATE:COLOR:LINE:PSET:PRESET:CIRCLE:PAINT:GET:PUT:BEEP",
        "SOUND:DELETE:RENUM:EDIT:VPOKE:@@:@@:@@:@@:@@:@@:@:TAB(:TO:SPC(:FN",
        "THEN:NOT:STEP:+:-:*:/:^:AND:OR:>:=:<:@@:@@:@@",
        "SGN:INT:ABS:USR:FRE:INP:POS:SQR:RND:LOG:EXP:COS:SIN:TAN:ATN:PEEK",
        "LEN:STR$:VAL:ASC:CHR$:LEFT$:RIGHT$:MID$:INKEY$:HEX$:POINT:VARPTR:CSRLIN:VPEEK:{EE}:{EF}",
        "{F0}:{F1}:{F2}:{F3}:{F4}:{F5}:{F6}:{F7}:{F8}:{F9}:{FA}:{FB}:{FC}:{FD}:{FE}:{FF}",
    };
    std::vector<testing::Line> lines;
    std::string expected;
    for (int row = 0; row < 8; ++row) {
        Bytes text;
        for (int i = 0; i < 16; ++i) {
            if (i > 0) text.push_back(':');
            // Row and column make up the token: row 1, column 5 gives 80h + 16 + 5 = 95h, PRINT.
            // The last two rows run into codes without a keyword, which must come out as escapes.
            text.push_back(static_cast<std::uint8_t>(0x80 + row * 16 + i));
        }
        lines.push_back({static_cast<std::uint16_t>(row + 1), text});
        expected += std::to_string(row + 1) + " " + rows[row] + "\n";
    }
    const Bytes body = Body(lines);
    EXPECT_EQ(Unicode(body), expected);
    // The escapes are plain ASCII in the machine's own form as well.
    std::string raw;
    // The two forms of this listing differ in their line ends only, so each LF becomes CR LF.
    for (char c : expected) raw += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(BasicListing(body, ListingForm::Raw).Text, raw);
}

TEST(BasicListing, ListsLinesAsStored) {
    Bytes wrong_link = Body({{10, Text("A")}, {20, Text("B")}});
    wrong_link[0] = 0x99;
    Bytes no_end = Body({{10, {0x95, '1'}}});
    no_end.resize(no_end.size() - 9);
    Bytes cut = Body({{10, {0x95, '1'}}, {20, {0x95, '"', 'H', 'I', '"'}}});
    cut.resize(cut.size() - 11);
    Bytes after = Body({{10, Text("A")}}, 0);
    // With no pad, these four bytes follow the end link directly, and one of them is not zero, as
    // the note counts them.
    after.insert(after.end(), {0, 0, 7, 0});
    const struct {
        const char* what;
        Bytes body;
        const char* listing;
        std::vector<std::string> marked;
    } cases[] = {
        {"empty program", Body({}), "", {}},
        {"blanks kept, none added", Body({{5, {' ', 0x95, ' ', 'A', 0xCB, '1', 0x8A, 'B', 0xC0, '7'}}}),
         "5  PRINT A=1IFBTHEN7\n", {}},
        {"tokens inside quotes are expanded", Body({{7, {0x95, '"', 0x81, ' ', 'X', '"'}}}),
         "7 PRINT\"FOR X\"\n", {}},
        {"@ and @@ as typed", Body({{1, {0xBB, ' ', 0xB5, ' ', 0xCD}}}), "1 @ @@ @@\n", {}},
        {"the largest line number", Body({{65535, Text("A")}}), "65535 A\n", {}},
        {"controls and rub-out escaped", Body({{3, {0x8E, 0x07, 'x', 0x7F}}}), "3 REM{07}Ь{7F}\n", {}},
        {"a link that points elsewhere", wrong_link,
         "10 A\n'! ССЫЛКА 1799, А НЕ 1729\n20 B\n", {"10"}},
        {"the end link missing", no_end,
         "10 PRINT1\n'! КОНЕЦ ПРОГРАММЫ (НУЛЕВАЯ ССЫЛКА) НЕ НАЙДЕН\n", {"end"}},
        {"a line cut by the end of the file", cut,
         "10 PRINT1\n20 PRINT\"HI\n'! СТРОКА ОБОРВАНА: ФАЙЛ КОНЧИЛСЯ\n"
         "'! КОНЕЦ ПРОГРАММЫ (НУЛЕВАЯ ССЫЛКА) НЕ НАЙДЕН\n", {"20", "end"}},
        {"bytes after the end", after,
         "10 A\n'! ПОСЛЕ КОНЦА ПРОГРАММЫ 4 БАЙТ, ИЗ НИХ НЕ НУЛИ: 1\n", {"end"}},
        {"numbers out of order", Body({{20, Text("A")}, {10, Text("B")}}),
         "20 A\n10 B\n'! НОМЕР НЕ БОЛЬШЕ ПРЕДЫДУЩЕГО\n", {"10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing listing = BasicListing(c.body, ListingForm::Unicode);
        EXPECT_EQ(listing.Text, c.listing);
        EXPECT_EQ(listing.Marked, c.marked);
    }
}

// Splits at LF without keeping it. A closing LF adds no empty line at the end, while a last line
// without one is still returned.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // When no LF is left, end is npos and substr clamps the huge length to the rest of the
        // text.
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Cut anywhere, the program lists as far as it goes: every whole line as before, the cut one
// as a beginning of itself with a note, and a note that the end is missing.
TEST(BasicListing, ACutProgramListsAsFarAsItGoes) {
    const Bytes body = CorpusBody("lvt", "bstect.lvt");
    if (body.empty()) GTEST_SKIP() << "the corpus is missing";
    const std::vector<std::string> whole = Lines(Unicode(body));
    // The 2 is added on the left because sizes are unsigned: taken from a body of one byte, it
    // would wrap to a huge bound.
    for (std::size_t size = 0; size + 2 < body.size(); ++size) {
        const std::vector<std::string> cut = Lines(Unicode(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(size))));
        ASSERT_FALSE(cut.empty()) << size;
        ASSERT_EQ(cut.back(), "'! КОНЕЦ ПРОГРАММЫ (НУЛЕВАЯ ССЫЛКА) НЕ НАЙДЕН") << size;
        std::size_t line = 0;
        // The last line is left out, as it was already found to be the note on the missing end.
        for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
            if (cut[i].starts_with("'! ")) {
                // Besides the end note only the note on the cut line may appear, and it must stand
                // directly before the end note.
                EXPECT_TRUE(i + 2 == cut.size()) << size << ": a note before the end: " << cut[i];
                continue;
            }
            ASSERT_LT(line, whole.size()) << size;
            if (cut[i] != whole[line]) {
                // Only the cut line may differ from the whole listing. It is third from the end,
                // followed by its own note and the end note.
                EXPECT_TRUE(whole[line].starts_with(cut[i]) && i + 3 == cut.size())
                    << size << ": " << cut[i];
            }
            // Counts program lines only; the notes skipped above have no partner in the whole
            // listing.
            ++line;
        }
    }
}

// Whatever the bytes, every line of a Unicode listing is a numbered program line or a note,
// and none holds a control character.
TEST(BasicListing, AnyBodyListsAsNumberedLinesAndNotes) {
    // The fixed start makes each run build the same bodies, so a failing round can be repeated.
    std::uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // higher up.
        return static_cast<std::uint8_t>(state >> 16);
    };
    for (int round = 0; round < 500; ++round) {
        Bytes body(next() % 64);
        // Many zeros, so that lines end and links end programs now and then.
        for (std::uint8_t& byte : body) byte = next() % 4 == 0 ? 0 : next();
        const Listing listing = BasicListing(body, ListingForm::Unicode);
        for (const std::string& line : Lines(listing.Text)) {
            // The first character that is not a digit must be the first blank. The test for npos
            // is needed because in a line of digits alone both searches give npos and would agree.
            const bool numbered = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                                  line.find(' ') != std::string::npos &&
                                  line.find_first_not_of("0123456789") == line.find(' ');
            EXPECT_TRUE(numbered || line.starts_with("'! ")) << round << ": " << line;
            // Through a signed char the UTF-8 bytes of Cyrillic letters would be negative and fail
            // the comparison.
            for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << round << ": " << line;
        }
        // The same bytes are also read as saved text, whose lines need no number, so only control
        // characters are ruled out.
        const Listing text = SavedTextListing(body, ListingForm::Unicode);
        for (char c : text.Text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << round;
    }
}

TEST(BasicListing, NotesTheLinesOfDoubtfulBytes) {
    // Line 10 spans body offsets 0-5, line 20 6-11, the end link 12-13.
    const Bytes body = Body({{10, Text("A")}, {20, Text("B")}}, 0);
    ByteDoubts doubts;
    doubts.Framing = {7};
    doubts.Doubtful = {13, 9, 4, 10};
    const Listing listing = BasicListing(body, ListingForm::Unicode, doubts);
    EXPECT_EQ(listing.Text,
              "10 A\n'! СОМНИТЕЛЬНЫЙ БАЙТ 20\n"
              "20 B\n'! ОШИБКА КАДРА В БАЙТЕ 23; СОМНИТЕЛЬНЫЕ БАЙТЫ 25, 26\n"
              "'! СОМНИТЕЛЬНЫЙ БАЙТ 29\n");
    EXPECT_EQ(listing.Marked, (std::vector<std::string>{"10", "20", "end"}));
    // In the machine's own form the notes are in its characters and its line ends.
    EXPECT_EQ(BasicListing(body, ListingForm::Raw, doubts).Text.substr(0, 31),
              "10 A\r\n'! somnitelxnyj bajt 20\r\n");
}

TEST(SavedTextListing, ReadsLikeTheProgramsListing) {
    const Bytes basic = CorpusBody("lvt", "bstect.lvt");
    const Bytes saved = CorpusBody("ea", "bstect-save.lvt");
    if (basic.empty() || saved.empty()) GTEST_SKIP() << "the corpus is missing";
    const Listing text = SavedTextListing(saved, ListingForm::Unicode);
    EXPECT_EQ(text.Text, Unicode(basic));
    EXPECT_TRUE(text.Marked.empty());
    // Raw: the bytes up to the first 1Ah, as SAVE wrote them.
    const auto fill = std::find(saved.begin(), saved.end(), 0x1A);
    EXPECT_EQ(SavedTextListing(saved, ListingForm::Raw).Text, std::string(saved.begin(), fill));
}

TEST(SavedTextListing, LinesBreaksAndNotes) {
    // A line without a number is marked by its place. In the doubtful byte case, offset 8 is the P
    // of PRINT, and its line is "#3" because the empty line before the leading break counts as the
    // first.
    const struct {
        const char* what;
        Bytes body;
        ByteDoubts doubts;
        const char* text;
        std::vector<std::string> marked;
    } cases[] = {
        {"as SAVE writes", Text("\r\n10 A\r\n20 kot\r\n\x1A\x1A"), {}, "10 A\n20 КОТ\n", {}},
        {"lone breaks", Text("10 A\n20 B\r30 C\x1A"), {}, "10 A\n20 B\n30 C\n", {}},
        {"no fill", Text("\r\n10 A\r\n"), {}, "10 A\n'! КОНЕЦ ТЕКСТА (1A) НЕ НАЙДЕН\n", {"end"}},
        {"a doubtful byte", Text("\r\n10 A\r\nPRINT 1\r\n\x1A"), {{}, {8}},
         "10 A\nPRINT 1\n'! СОМНИТЕЛЬНЫЙ БАЙТ 24\n", {"#3"}},
        {"bytes without glyph", Text("\r\n10 \x95\x07\r\n\x1A"), {}, "10 {95}{07}\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing listing = SavedTextListing(c.body, ListingForm::Unicode, c.doubts);
        EXPECT_EQ(listing.Text, c.text);
        EXPECT_EQ(listing.Marked, c.marked);
    }
    // Raw: a note stands after its line, before the break SAVE puts before the next one.
    ByteDoubts doubt;
    doubt.Framing = {3};
    // Offset 3 is the second digit of 10, shown as byte 19. The brace in the expected note is the
    // machine's byte for Ш.
    EXPECT_EQ(SavedTextListing(Text("\r\n10 A\r\n\x1A"), ListingForm::Raw, doubt).Text,
              "\r\n10 A\r\n'! o{ibka kadra w bajte 19\r\n");
}

}  // namespace
}  // namespace korvel::formats
