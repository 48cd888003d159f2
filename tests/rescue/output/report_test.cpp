/*
 * Checks the text a recording's report is made of, from single cells such as times, checksums and
 * status up to the whole table and JSON, and the naming of files and folders. Many tests are lists
 * of inputs with the exact text expected. Those for whole reports fill a RecordingReport by hand
 * and search the result for fragments. Control characters and broken UTF-8 recur in the input,
 * because names and paths end up on a terminal, in JSON or on disk.
 */
#include "rescue/output/report.h"

#include <gtest/gtest.h>

#include "console/terminal_text.h"
#include "engine/checksum.h"
#include "engine/file_access.h"
#include "files/test_files.h"
#include "rescue/output/file_naming.h"

namespace korvel::rescue {
namespace {

using testfiles::Bytes;
using testfiles::TempDir;

// The array reference takes exactly seven characters, six of the name and the literal's
// terminator, so shorter names are padded with \0 by hand. Complete starts true; tests of a cut
// file clear it.
TapeFile File(std::uint8_t type, const char (&name)[7], Bytes body) {
    TapeFile file;
    file.Type = type;
    for (int i = 0; i < 6; ++i) file.Name[i] = static_cast<std::uint8_t>(name[i]);
    file.Body = std::move(body);
    file.Complete = true;
    return file;
}

// Half a tenth rounds up: 2205 / 44100 is 0.05 s and gives 00:00.1, one sample less gives 00:00.0.
// Rounding carries into the minutes, so one sample short of 60 s prints 01:00.0, not 00:60.0.
// Minutes may take more than two digits, as in 125:00.0.
TEST(PositionText, MinutesSecondsAndTenthsRounded) {
    const struct {
        std::uint64_t position;
        // Zero is accepted and gives 00:00.0, so the rate cannot be a divisor unchecked.
        int rate;
        const char* text;
    } cases[] = {
        {0, 44100, "00:00.0"},         {2204, 44100, "00:00.0"},
        {2205, 44100, "00:00.1"},      {4410, 44100, "00:00.1"},
        {88196, 44100, "00:02.0"},     {44100 * 60 - 1, 44100, "01:00.0"},
        {48000 * 61 + 24000, 48000, "01:01.5"},
        {48000ull * 45 * 60, 48000, "45:00.0"}, {96000ull * 60 * 125, 96000, "125:00.0"},
        // Far past any tape: no product of the position overflows.
        {UINT64_MAX, 1, "307445734561825860:15.0"},
        {0, 0, "00:00.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(PositionText(c.position, c.rate), c.text) << c.position;
}

// The checksum text is the one korvel shows for the same LVT file: held against the engine's
// own, which reads the file written to disk back.
TEST(ChecksumText, IsTheEnginesChecksumOfTheFileWritten) {
    Bytes big(3000);
    // Steps of 7 pass through all 256 byte values, and the plain sum of the 3000 bytes overflows
    // 16 bits several times.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + 200);
    Bytes binary_body = {0x00, 0x40, 0x09, 0x40, 0x00, 0x40};
    for (int i = 0; i < 12; ++i) binary_body.push_back(0xF0);  // two more than announced
    // Announces 4000 to 4FFF, which is 4096 bytes, but holds only three.
    Bytes cut_binary = {0x00, 0x40, 0xFF, 0x4F, 0x00, 0x40, 1, 2, 3};
    const std::vector<TapeFile> files = {
        File(0xD3, "BIG\0\0\0", big), File(0xD0, "BIN\0\0\0", binary_body),
        File(0xD0, "CUT\0\0\0", cut_binary), File(0xD3, "TINY\0\0", {1, 2, 3}),
        File(0xD0, "HDR\0\0\0", {}),
    };
    TempDir dir;
    FileAccess& files_on_disk = SystemFiles();
    for (const TapeFile& file : files) {
        const auto path = dir / "f.lvt";
        testfiles::WriteBytes(path, file.LvtImage());
        const FileAccess::Handle handle = files_on_disk.OpenExisting(path.string());
        ASSERT_NE(handle, FileAccess::NoFile);
        // The run hands the checksum the count its addresses announce, less one.
        std::uint16_t last_index = 0xFFFF;
        // For BIN this is 4009 - 4000 = 9, the index of the tenth byte. A file without address
        // words, such as the empty HDR, keeps 0xFFFF, which is beyond the end of every body here.
        if (const auto words = file.Addresses())
            last_index = static_cast<std::uint16_t>(words->End - words->Start);
        EXPECT_EQ(ChecksumText(file), DataChecksum(files_on_disk, handle, last_index).view())
            << SafeTapeName(file.Name);
        files_on_disk.Close(handle);
    }
}

TEST(ReportTexts, TypeAddressesAndStatus) {
    // Three little-endian words: 00 40 reads as 4000, FF 47 as 47FF and 34 12 as 1234.
    TapeFile binary = File(0xD0, "B\0\0\0\0\0", {0x00, 0x40, 0xFF, 0x47, 0x34, 0x12});
    EXPECT_EQ(TypeLetter(0xD0), 'B');
    EXPECT_EQ(TypeLetter(0xD3), 'C');
    EXPECT_EQ(TypeLetter(0xEA), '?');
    EXPECT_EQ(AddressesText(binary), "4000,47FF,1234");
    // Type 0xD3 shows the body's length in decimal, and so does 0xD0 while its body is shorter
    // than the six bytes of three words.
    EXPECT_EQ(AddressesText(File(0xD3, "C\0\0\0\0\0", Bytes(77))), "77");
    EXPECT_EQ(AddressesText(File(0xD0, "C\0\0\0\0\0", Bytes(5))), "5") << "no words yet";

    EXPECT_EQ(StatusText(binary), "полный");
    binary.Complete = false;
    EXPECT_EQ(StatusText(binary), "неполный");
    binary.FramingErrors = {16, 40};
    EXPECT_EQ(StatusText(binary), "неполный, ошибки кадра: 2 (16, 40)");
    binary.Complete = true;
    // Four errors give the full count but only the first three positions; framing errors do not
    // turn полный into неполный.
    binary.FramingErrors = {11, 16, 17, 300};
    EXPECT_EQ(StatusText(binary), "полный, ошибки кадра: 4 (11, 16, 17, ...)");
}

// No tape byte reaches the terminal as a control character, in the table or in the JSON,
// and the JSON stays valid whatever the name holds.
TEST(Report, NamesAreEscapedInTheTableAndTheJson) {
    RecordingReport report;
    report.Path = "side\x1b[2J.wav";
    report.Result.Info.Rate = 44100;
    report.Result.Info.Channels = 1;
    // The name's own backslash is doubled, so it cannot be taken for the start of an escape. That
    // puts three backslashes before x07 in the table, and the JSON doubles them to six.
    report.Result.Files.push_back(File(0xD3, "A\"\\\x07Z\0", {1, 2, 3}));
    // Counted in sixteenths of a sample: 248 / 16 is the 15.50 expected below.
    report.Result.Files[0].ShortHalf16 = 15 * 16 + 8;
    report.LvtNames = {"out/01-A___Z.lvt"};
    report.WriteErrors = {""};
    report.FolderErrors = {"out\x1b]0;t\x07/report.txt: exists"};
    const std::string table = ReportTable(report);
    const std::string json = ReportJson(std::span(&report, 1));
    // The cast matters where char is signed: the bytes of Cyrillic letters would be negative and
    // count as below 0x20.
    for (const std::string* text : {&table, &json})
        for (char c : *text) EXPECT_FALSE(c != '\n' && static_cast<unsigned char>(c) < 0x20);
    EXPECT_NE(table.find("A\"\\\\\\x07Z"), std::string::npos) << table;
    EXPECT_NE(table.find("side\\x1B[2J.wav"), std::string::npos) << table;
    EXPECT_NE(json.find("\"name\": \"A\\\"\\\\\\\\\\\\x07Z\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"status\": \"complete\""), std::string::npos);
    EXPECT_NE(json.find("\"short_half\": 15.50"), std::string::npos) << "the speed learnt, in samples";
    EXPECT_NE(json.find("\"file\": \"out/01-A___Z.lvt\""), std::string::npos);
}

TEST(FileNaming, SafeNamesAndIndexes) {
    // A name ends at its first zero byte, so AB\0CD gives AB and a name that starts with zero
    // gives NONAME. The dot, 0x80, 0xFF and the exclamation mark each become one underscore, while
    // _ and - stay.
    const struct {
        const char name[7];
        const char* safe;
    } cases[] = {
        {"GAME1\0", "GAME1"}, {"a b/c\0", "a_b_c"}, {"\0XYZ\0\0", "NONAME"},
        {"AB\0CD\0", "AB"},   {"_-.\x80\xff!", "_-____"}, {"ABCDEF", "ABCDEF"},
    };
    for (const auto& c : cases) {
        std::uint8_t name[6];
        for (int i = 0; i < 6; ++i) name[i] = static_cast<std::uint8_t>(c.name[i]);
        EXPECT_EQ(SafeTapeName(name), c.safe);
    }
    EXPECT_EQ(LvtFileName(1, File(0xD0, "GAME\0\0", {})), "01-GAME.lvt");
    EXPECT_EQ(LvtFileName(123, File(0xD0, "\0\0\0\0\0\0", {})), "123-NONAME.lvt");
    // Directories and extensions drop out, so three recordings meet at side1; the first keeps the
    // plain name and the later ones get -2 and -3, even with side2 in between.
    const std::vector<std::string> recordings = {"a/side1.wav", "b/side1.flac", "side2.wav",
                                                 "c/side1.wav", "/"};
    EXPECT_EQ(RecordingFolders(recordings),
              (std::vector<std::string>{"side1", "side1-2", "side2", "side1-3", "recording"}));
}

// Recordings' folders are cleaned as tape names are: nothing hidden, option-like or home-like,
// no control character or broken UTF-8, while the letters of other scripts stay.
TEST(FileNaming, RecordingFoldersAreSafeNames) {
    // Valid text is cleaned by character, not by byte: C2 9B and E2 80 AE give one underscore
    // each, while the invalid FF FE gives two. A hyphen is replaced only at the front, so --force
    // becomes _-force. The extension goes first, which leaves a lone dot of ..wav.
    const struct {
        const char* recording;
        const char* folder;
    } cases[] = {
        {"side1.wav", "side1"},
        {"dir/.hidden.wav", "_hidden"},
        {"-rf.wav", "_rf"},
        {"--force.flac", "_-force"},
        {"~", "_"},
        {"~user.wav", "_user"},
        {"a b\nc.wav", "a_b_c"},
        {"esc\x1b[31mred.wav", "esc__31mred"},  // the escape and its '[' alike
        {"del\x7f.wav", "del_"},
        {"c1\xc2\x9b.wav", "c1_"},
        {"bad\xff\xfe.wav", "bad__"},
        {"cut\xd0.wav", "cut_"},
        {"сторона А.wav", "сторона_А"},
        {"rtl\xe2\x80\xaeorder.wav", "rtl_order"},
        {"..wav", "_"},
        {"/", "recording"},
        {"-", "stdin"},
        {"/dev/fd/63", "63"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> one = {c.recording};
        EXPECT_EQ(RecordingFolders(one).front(), c.folder) << console::EscapeUtf8(c.recording);
    }
    EXPECT_EQ(SafeFolderName(""), "recording");
    // Cleaned names that meet get a number, as any others do.
    const std::vector<std::string> clash = {"a\x01.wav", "a\x02.wav", "a_.flac", "-", "stdin.wav"};
    EXPECT_EQ(RecordingFolders(clash),
              (std::vector<std::string>{"a_", "a_-2", "a_-3", "stdin", "stdin-2"}));
}

// JSON strings stay valid whatever bytes a path holds: escaped once, broken UTF-8 as U+FFFD,
// and no control character (C0, DEL, C1) raw.
TEST(JsonString, AnyBytesGiveAValidString) {
    const struct {
        // A std::string, because the last case holds a zero byte at which a C string would end.
        std::string bytes;
        const char* json;
    } cases[] = {
        {"plain.wav", "\"plain.wav\""},
        {"back\\slash.wav", "\"back\\\\slash.wav\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\nb\tc\x1b", "\"a\\u000Ab\\u0009c\\u001B\""},
        {"del\x7f", "\"del\\u007F\""},
        {"csi\xc2\x9b", "\"csi\\u009B\""},
        {"сторона", "\"сторона\""},
        {"bad\xff", "\"bad\\uFFFD\""},
        {"cut\xd0", "\"cut\\uFFFD\""},
        {"over\xc0\xaf", "\"over\\uFFFD\\uFFFD\""},
        {"sur\xed\xa0\x80", "\"sur\\uFFFD\\uFFFD\\uFFFD\""},
        {std::string("nul\0z", 5), "\"nul\\u0000z\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.bytes), c.json) << console::EscapeUtf8(c.bytes);
}

TEST(ReportJson, AnUnopenedRecordingAndAListedOne) {
    RecordingReport unopened;
    unopened.Path = "missing.wav";
    unopened.Result.Result = Extraction::Outcome::CannotOpen;
    unopened.Result.Error = "System error : No such file or directory.";
    const std::string json = ReportJson(std::span(&unopened, 1));
    EXPECT_NE(json.find("\"outcome\": \"cannot_open\""), std::string::npos) << json;
    EXPECT_NE(json.find("No such file"), std::string::npos) << json;
    // The searched keys include both quotes, so "channel" does not match inside "channels".
    for (const char* absent : {"\"rate\"", "\"channels\"", "\"channel\""})
        EXPECT_EQ(json.find(absent), std::string::npos) << absent << " for a recording never opened";

    // Under --list no file is written, so none is named.
    RecordingReport listed;
    listed.Path = "side.wav";
    listed.Result.Info = {100000, true, 44100, 1, false};
    listed.Result.Files.push_back(File(0xD3, "P\0\0\0\0\0", {1, 2}));
    // LvtNames is left empty while WriteErrors has its entry for the file: an empty error alone
    // must not make the JSON name a file.
    listed.WriteErrors = {""};
    EXPECT_EQ(ReportJson(std::span(&listed, 1)).find("\"file\""), std::string::npos);
    EXPECT_NE(ReportJson(std::span(&listed, 1)).find("\"rate\": 44100"), std::string::npos);
}

// The columns follow the widest cell, so a name that escapes long does not push its row out
// of line; with ordinary names the table keeps its usual widths.
TEST(ReportTable, ColumnsFollowTheWidestEscapedName) {
    RecordingReport report;
    report.Path = "side.wav";
    report.Result.Info = {1000000, true, 44100, 1, false};
    // Once escaped, the first name takes nine characters, \x1B[31mX, against two for OK.
    report.Result.Files = {File(0x01, "\x1b[31mX", {1, 2, 3}), File(0x01, "OK\0\0\0\0", {1, 2, 3})};
    report.Result.Files[1].Position = 88196;
    report.WriteErrors = {"", ""};
    const std::string table = ReportTable(report);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(table.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << table;
    // The type letter "?" of both rows, and the heading "Т" above them, in one column.
    const auto column = [](const std::string& line, const std::string& what) {
        // The byte offset is turned into a count of characters: Cyrillic letters take two bytes
        // each in UTF-8, so byte offsets in the heading and in the rows would not agree.
        const std::size_t at = line.find(what);
        return at == std::string::npos ? std::string::npos : console::Utf8Length(line.substr(0, at));
    };
    // Two spaces on either side pick out a one-letter cell, and the + 2 steps over the leading
    // pair to the letter itself.
    const std::size_t type_column = column(lines[1], "  Т  ") + 2;
    EXPECT_EQ(column(lines[2], "  ?  ") + 2, type_column) << table;
    EXPECT_EQ(column(lines[3], "  ?  ") + 2, type_column) << table;
    EXPECT_NE(lines[3].find("00:02.0"), std::string::npos) << "rounded, not cut: " << table;

    // Files and WriteErrors are shortened together to stay in step; OK, now alone, is numbered 01.
    report.Result.Files.erase(report.Result.Files.begin());
    report.WriteErrors.pop_back();
    // The length 3 is the body alone, while 19 under Байт is those 3 bytes and 16 more.
    EXPECT_NE(ReportTable(report).find(
                  " N  Место     Пилот П  Имя     Текст   Т  Адреса/длина    Байт    KC      Строки          "
                  "Состояние\n"
                  "01  00:02.0   -     +  OK      OK      ?  3               19      0000    -               "
                  "полный\n"),
              std::string::npos)
        << ReportTable(report);
}

}  // namespace
}  // namespace korvel::rescue
