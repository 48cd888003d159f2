/*
 * Pins down how an LVT image is described to the user: header in words and as JSON, body as
 * listing or hex dump. Corpus reads real images for the first test, while View builds small ones
 * in memory so that the others run without files. Many expectations are exact strings, so changed
 * spacing or field order fails here.
 */
#include "list/list_text.h"

#include <gtest/gtest.h>

#include "files/test_files.h"

namespace korvel::list {
namespace {

using testfiles::Bytes;

// At most six bytes of the name are kept; a longer one is cut silently.
LvtView View(std::uint8_t type, const std::string& name, Bytes body) {
    LvtView view;
    view.Type = type;
    for (std::size_t i = 0; i < name.size() && i < 6; ++i) view.Name[i] = static_cast<std::uint8_t>(name[i]);
    view.Body = std::move(body);
    return view;
}

// The reader's error text is dropped here, so the caller sees only that there is no image.
std::optional<LvtView> Corpus(const std::string& kind, const std::string& name) {
    LvtRead read = ReadLvt((testfiles::CorpusDir() / ".." / kind / name).string());
    return read.File;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HeaderText, TheCorpusImages) {
    const auto bstect = Corpus("lvt", "bstect.lvt");
    const auto aerocobr = Corpus("lvt", "aerocobr.lvt");
    const auto saved = Corpus("ea", "bstect-save.lvt");
    if (!bstect || !aerocobr || !saved) GTEST_SKIP() << "the corpus is not at " << testfiles::CorpusDir();
    const struct {
        // A reference, so the optionals above must outlive the table.
        const LvtView& file;
        std::vector<std::string> lines;
    } cases[] = {
        {*bstect, {"Тип: D3, программа на Бейсике", "Имя: BSTECT (на экране машины: BSTECT)\n",
                   "Длина тела: 2676\n", "Байт: 2692\n", "KC: 02EBB0\n", "Строк: 135 (10-11380)\n",
                   "Полный: да\n"}},
        {*aerocobr, {"Тип: D0, машинный код", "Адреса: 7C9C-A352, запуск 9A3E\n", "Байт: 9933\n",
                     "KC: 0EF660\n", "Полный: да\n"}},
        {*saved, {"Тип: EA, текст (SAVE)", "Длина тела: 3584\n", "Байт: 3600\n", "Полный: да\n"}},
    };
    // The sizes can be checked by hand: 7C9C-A352 is 9911 bytes, and 6 bytes of addresses plus the
    // 16-byte header give 9933.
    for (const auto& c : cases) {
        const std::string header = HeaderText("x.lvt", c.file);
        for (const std::string& line : c.lines) EXPECT_TRUE(Has(header, line)) << line << "\n" << header;
    }
    EXPECT_FALSE(Has(HeaderText("x.lvt", *saved), "KC:")) << "the text holds no tokenised program";
    // The body: the listing, the text, the data from its load address.
    EXPECT_TRUE(Has(BodyText(*bstect, false), "\n34 PRINT TAB(11);\"НАБЕРИТЕ ЧИСЛО И\"\n"));
    EXPECT_EQ(BodyText(*saved, false), BodyText(*bstect, false));
    EXPECT_TRUE(BodyText(*aerocobr, false).starts_with("7C9C  FF 00 FF 00 A8 00 01 11"));
    // With true even a BASIC body is dumped; its third and fourth bytes, 0A 00, are line number
    // 10.
    EXPECT_TRUE(BodyText(*bstect, true).starts_with("1723  3C 17 0A 00 8E 20 74 65"));
}

TEST(HeaderText, NamesBothWaysAndNothingForTheTerminal) {
    const LvtView file = View(0x42, "\x1b[2Jko", {0x07, 0x1b});
    const std::string header = HeaderText("bad\x1b]0;x\x07.lvt", file);
    EXPECT_TRUE(Has(header, "Тип: 42, неизвестный\n")) << header;
    EXPECT_TRUE(Has(header, "Имя: \\x1B[2Jko (на экране машины: \\x1B[2JКО)\n")) << header;
    EXPECT_TRUE(Has(header, "Полный: правило для этого типа неизвестно\n")) << header;
    const std::string body = BodyText(file, false);
    // The dump counts from 0010, which is 16, the offset of the body in the file.
    EXPECT_EQ(body, "0010  07 1B                                            ..\n");
    // Without the cast, the bytes of Cyrillic letters would be negative where char is signed and
    // would count as control characters.
    for (const std::string* text : {&header, &body})
        for (char c : *text) EXPECT_FALSE(c != '\n' && static_cast<unsigned char>(c) < 0x20) << int{c};
}

TEST(HexDump, SixteenBytesALineWithTheMachinesCharacters) {
    Bytes bytes;
    for (int i = 0; i < 18; ++i) bytes.push_back(static_cast<std::uint8_t>(0x5E + i));
    // The second row starts at FFF8 + 10 = 10008 in hex: the address grows a digit instead of
    // wrapping at 16 bits.
    EXPECT_EQ(HexDump(bytes, 0xFFF8),
              "FFF8  5E 5F 60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D  ^_ЮАБЦДЕФГХИЙКЛМ\n"
              "10008  6E 6F                                            НО\n");
    EXPECT_EQ(HexDump({}, 0), "");
}

TEST(HeaderJson, FieldsOfAFileAndTheErrorOfOneNotListed) {
    LvtRead read;
    read.File = View(0xD3, "komp", {0x29, 0x17, 10, 0, 'A', 0, 0x99, 0x17, 20, 0, 'B', 0, 0, 0});
    EXPECT_EQ(HeaderJson("p.lvt", read),
              "{\"file\": \"p.lvt\", \"type\": \"D3\", \"name\": \"komp\", \"name_text\": \"КОМП\", "
              "\"body_length\": 14, \"bytes\": 30, \"kc\": \"0191\", \"lines\": 2, \"first_line\": 10, "
              "\"last_line\": 20, \"marked_lines\": [\"20\"], \"complete\": true}");
    LvtRead cut;
    cut.Error = "образ оборван";
    EXPECT_EQ(HeaderJson("c\".lvt", cut), "{\"file\": \"c\\\".lvt\", \"error\": \"образ оборван\"}");
    LvtRead binary;
    // Addresses 4000-4009 announce ten bytes and one is present, so fields and error appear
    // together. The KC is 0007 because the six address bytes are not summed.
    binary.File = View(0xD0, "B", {0x00, 0x40, 0x09, 0x40, 0x00, 0x50, 7});
    binary.Error = "адреса обещают 10 байт данных, а в файле 1";
    EXPECT_EQ(HeaderJson("b.lvt", binary),
              "{\"file\": \"b.lvt\", \"type\": \"D0\", \"name\": \"B\", \"name_text\": \"B\", \"start\": \"4000\", "
              "\"end\": \"4009\", \"run\": \"5000\", \"body_length\": 7, \"bytes\": 23, \"kc\": \"0007\", "
              "\"complete\": false, \"error\": \"адреса обещают 10 байт данных, а в файле 1\"}");
}

}  // namespace
}  // namespace korvel::list
